#pragma once
// Buffer compression: one LZ4 block followed by the uncompressed size as an
// unsigned 64-bit little-endian value; nothing else (no magic, no checksum).
// Buffers are limited to sizes below 2 GiB. The whole byte vector is the
// input; cursors of the input are ignored. On failure the output (or the
// buffer of the in-place forms) is left unchanged and the error is logged.

#include "KEngine/BinaryBuffer.h"
#include "KEngine/Types/StringView.h"
#include "KEngine/Types/Vector.h"

namespace Compression
{
    bool Compress(const BinaryBuffer& from, BinaryBuffer& to);
    bool Decompress(const BinaryBuffer& from, BinaryBuffer& to);
    bool Compress(BinaryBuffer& buffer);
    bool Decompress(BinaryBuffer& buffer);

    // The "compress" and "decompress" commands: transform the file named by
    // the first argument into the file named by the second. "decompress"
    // decompresses, any other name compresses. The output is replaced only
    // after the whole result is written; the input is never changed. Returns
    // true on success; every failure is logged.
    bool RunFileCommand(ke::string_view commandName, const ke::vector<ke::string_view>& arguments);
}
