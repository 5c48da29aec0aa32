/*
 * Compiles Lua source to LuaJIT bytecode behind a header, and later decides whether such an entry
 * may be used. Compile writes the library version, mode, payload length and two hashes, and
 * Validate compares each with the running library, the source and the payload. The byte offsets in
 * Compile and ReadHeader describe one layout, so they and kHeaderSize must change together.
 * Compile and LibraryMode each work in a temporary Lua state of their own.
 */
#include "KEngine/Lua/LuaBytecode.h"

#include <string.h>
#include <lua.hpp>
#include <luajit.h>

namespace
{
    // Writes the low byte first on any host, so 0x01020304 is stored as 04 03 02 01. out must
    // already reach at + 4.
    void PutU32(ke::vector<uint8_t>& out, size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out[at + i] = uint8_t(value >> (8 * i));
    }

    void PutU64(ke::vector<uint8_t>& out, size_t at, uint64_t value)
    {
        for (int i = 0; i < 8; ++i)
            out[at + i] = uint8_t(value >> (8 * i));
    }

    uint32_t GetU32(const uint8_t* p)
    {
        // Each byte is widened before the shift, since a plain int could overflow in the top byte.
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }

    uint64_t GetU64(const uint8_t* p)
    {
        return uint64_t(GetU32(p)) | uint64_t(GetU32(p + 4)) << 32;
    }

    int AppendChunk(lua_State*, const void* data, size_t size, void* user)
    {
        ke::vector<uint8_t>& out = *static_cast<ke::vector<uint8_t>*>(user);
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        out.insert(out.end(), bytes, bytes + size);
        // Zero tells lua_dump to continue; it may deliver the dump in several pieces.
        return 0;
    }

    // LuaJIT 2.1's dump starts "\x1bLJ", version, flags; flag 2 is "stripped".
    constexpr uint32_t kDumpFlagStrip = 2;

    struct Header
    {
        uint32_t version = 0;
        uint32_t mode = 0;
        uint32_t length = 0;
        uint64_t sourceHash = 0;
        uint64_t payloadHash = 0;
    };

    bool ReadHeader(const ke::vector<uint8_t>& entry, Header& header)
    {
        // The size is tested first, so that the comparison and the reads below stay inside the
        // entry.
        if (entry.size() < LuaBytecode::kHeaderSize || memcmp(entry.data(), LuaBytecode::kMagic, 4) != 0)
            return false;
        // p starts after the magic, so offsets here are 4 lower than in Compile: p + 12 is byte
        // 16, the source hash.
        const uint8_t* p = entry.data() + 4;
        header.version = GetU32(p);
        header.mode = GetU32(p + 4);
        header.length = GetU32(p + 8);
        header.sourceHash = GetU64(p + 12);
        header.payloadHash = GetU64(p + 20);
        return true;
    }

    uint32_t ModeFor(bool keepDebugInfo)
    {
        // The stripped bit is 256, above the library's one-byte flags, so the two cannot collide:
        // flags of 8 give 264 when stripped.
        return LuaBytecode::LibraryMode() | (keepDebugInfo ? 0u : LuaBytecode::kModeStripped);
    }
}

namespace LuaBytecode
{
    uint64_t Hash(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        uint64_t hash = 14695981039346656037ull;
        // Stored entries depend on this exact order of XOR and multiply; a change would make
        // Validate reject them.
        for (size_t i = 0; i < size; ++i)
        {
            hash ^= bytes[i];
            hash *= 1099511628211ull;
        }
        return hash;
    }

    uint32_t LibraryMode()
    {
        static const uint32_t mode = [] {
            // Stays in place if the probe fails. It has the kModeStripped bit set, which Validate
            // clears from the entry's mode, so no entry can match and all are rejected.
            uint32_t flags = 0xFFFFFFFFu;
            lua_State* L = luaL_newstate();
            if (L && luaL_loadbuffer(L, "return", 6, "=probe") == 0)
            {
                ke::vector<uint8_t> dump;
                lua_dump(L, AppendChunk, &dump);
                if (dump.size() > 4)
                    flags = dump[4] & ~kDumpFlagStrip;
            }
            if (L)
                lua_close(L);
            return flags;
        }();
        return mode;
    }

    bool Compile(const char* source, size_t size, const char* moduleName, bool keepDebugInfo,
                 ke::vector<uint8_t>& out, ke::string& error)
    {
        lua_State* L = luaL_newstate();
        if (!L)
        {
            error = "out of memory";
            return false;
        }
        const ke::string chunkName = ke::string("=") + ke::string(moduleName);
        // Mode "t" admits text only, so input that is already bytecode fails here.
        bool compiled = luaL_loadbufferx(L, source, size, chunkName.c_str(), "t") == 0;
        ke::vector<uint8_t> payload;
        if (compiled)
        {
            // Debian's LuaJIT has no lua_dump strip argument: stripping goes through the
            // library's string.dump with its strip flag.
            luaopen_string(L);
            lua_getfield(L, -1, "dump");
            // The stack now holds the chunk, the string table and dump, so index -3 is the chunk.
            lua_pushvalue(L, -3);
            lua_pushboolean(L, !keepDebugInfo);
            compiled = lua_pcall(L, 2, 1, 0) == 0 && lua_type(L, -1) == LUA_TSTRING;
            if (compiled)
            {
                size_t length = 0;
                const char* bytes = lua_tolstring(L, -1, &length);
                // Copied now because the bytes belong to a Lua string that lua_close frees.
                payload.assign(reinterpret_cast<const uint8_t*>(bytes), reinterpret_cast<const uint8_t*>(bytes) + length);
            }
        }
        if (!compiled)
        {
            const char* message = lua_tostring(L, -1);
            error = message ? message : "compilation failed";
            lua_close(L);
            return false;
        }
        lua_close(L);

        // PutU32 and PutU64 overwrite existing bytes, so the header space must exist before they
        // run. Longer old content is cut off.
        out.resize(kHeaderSize);
        memcpy(out.data(), kMagic, 4);
        PutU32(out, 4, LUAJIT_VERSION_NUM);
        PutU32(out, 8, ModeFor(keepDebugInfo));
        PutU32(out, 12, uint32_t(payload.size()));
        PutU64(out, 16, Hash(source, size));
        PutU64(out, 24, Hash(payload.data(), payload.size()));
        out.insert(out.end(), payload.begin(), payload.end());
        return true;
    }

    bool Validate(const ke::vector<uint8_t>& entry, const void* source, size_t sourceSize,
                  const uint8_t*& payload, size_t& payloadSize, ke::string& error)
    {
        Header header;
        // The order matters. ReadHeader ensures the size subtraction cannot wrap, and the length
        // test must precede the payload hash, which reads header.length bytes. An entry of 132
        // bytes must state a length of 100.
        if (!ReadHeader(entry, header))
            error = "not a bytecode entry (bad magic or too short)";
        else if (header.version != LUAJIT_VERSION_NUM)
            error = "written by another LuaJIT version";
        else if ((header.mode & ~kModeStripped) != LibraryMode())
            error = "written by a LuaJIT build of another mode";
        else if (header.length != entry.size() - kHeaderSize)
            error = "its length does not match the header (truncated or padded)";
        else if (header.sourceHash != Hash(source, sourceSize))
            error = "the source changed since it was converted (run kelmir-convert)";
        else if (header.payloadHash != Hash(entry.data() + kHeaderSize, header.length))
            error = "the bytecode does not match its checksum";
        else
        {
            // Points into entry's own buffer, so it is valid only while entry lives and is not
            // resized.
            payload = entry.data() + kHeaderSize;
            payloadSize = header.length;
            return true;
        }
        return false;
    }

    bool Matches(const ke::vector<uint8_t>& entry, const void* source, size_t sourceSize, bool keepDebugInfo)
    {
        Header header;
        const uint8_t* payload = nullptr;
        size_t payloadSize = 0;
        ke::string error;
        // Compares the whole mode, including the stripped bit that Validate ignores, so a stripped
        // entry can pass Validate yet not match a request for debug information.
        return ReadHeader(entry, header) && header.mode == ModeFor(keepDebugInfo) &&
               Validate(entry, source, sourceSize, payload, payloadSize, error);
    }
}
