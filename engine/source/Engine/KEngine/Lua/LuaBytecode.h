#pragma once
// The cache entry "bytecode" of a script asset: a fixed header followed by LuaJIT bytecode as
// lua_dump wrote it. The converter writes it with the engine's own LuaJIT; the engine accepts it
// only when every header field agrees with the running library and the current source, so stale,
// truncated or altered bytecode never reaches the loader.

#include <stddef.h>
#include <stdint.h>
#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

struct lua_State;

namespace LuaBytecode
{
    constexpr uint8_t kMagic[4] = {'K', 'L', 'B', 'C'};
    // magic, LuaJIT version, mode, payload length, source hash, payload hash.
    constexpr size_t kHeaderSize = 4 + 4 + 4 + 4 + 8 + 8;
    // Mode bit of bytecode compiled without debug information.
    constexpr uint32_t kModeStripped = 1u << 8;

    // FNV-1a over the bytes.
    uint64_t Hash(const void* data, size_t size);

    // The running library's bytecode flags (its dump header's flag byte without the strip bit).
    uint32_t LibraryMode();

    // Compiles `source` as chunk "=<moduleName>" and writes header + bytecode into out. False with
    // the compiler's message in error on a syntax error.
    bool Compile(const char* source, size_t size, const char* moduleName, bool keepDebugInfo,
                 ke::vector<uint8_t>& out, ke::string& error);

    // Checks the header against this library and `source`; on success payload/payloadSize point
    // into `entry` at the bytecode. False with the reason in error otherwise.
    bool Validate(const ke::vector<uint8_t>& entry, const void* source, size_t sourceSize,
                  const uint8_t*& payload, size_t& payloadSize, ke::string& error);

    // Whether the entry was written for this source and debug-info choice (the converter's
    // up-to-date test).
    bool Matches(const ke::vector<uint8_t>& entry, const void* source, size_t sourceSize, bool keepDebugInfo);
}
