#pragma once
// Reads the stored form of a converted model back, decoding the
// meshoptimizer streams. Every count, length, index and decoder result is
// checked against the data: a truncated or malformed file gives false with
// error set, never a read past the end.

#include "MeshAssetContent.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kconvert
{
    // data is the uncompressed content.
    bool ReadMeshAssetContent(const uint8_t* data, size_t size, MeshAssetContent& content, std::string& error);
    // data is the "MeshAsset" cache file (the LZ4 envelope).
    bool ReadMeshAssetFile(const uint8_t* data, size_t size, MeshAssetContent& content, std::string& error);
}
