// Script bytecode entries: the header check, and the hand-over of checked bytecode to LuaJIT in
// binary mode. Byte 0 chooses the layout of the rest:
//   bit 0 clear: an entry as stored, checked against an empty source;
//   bit 0 set:   bytes 1-4 are an edit (offset low, offset high, xor value, cut) applied to the
//                entry compiled from the source that follows; bit 1 keeps debug information.
// Whatever passes the check must load; a source text must never load in binary mode.
#include <lua.hpp>

#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "KEngine/Lua/LuaBytecode.h"

namespace
{
    struct LuaState
    {
        lua_State* L = luaL_newstate();
        ~LuaState() { lua_close(L); }
    };

    bool LoadsAsBinary(const void* bytes, size_t size)
    {
        LuaState state;
        return luaL_loadbufferx(state.L, static_cast<const char*>(bytes), size, "=fuzz", "b") == 0;
    }

    void CheckThenLoad(const ke::vector<uint8_t>& entry, const void* source, size_t sourceSize)
    {
        const uint8_t* payload = nullptr;
        size_t payloadSize = 0;
        ke::string reason;
        if (LuaBytecode::Validate(entry, source, sourceSize, payload, payloadSize, reason) &&
            !LoadsAsBinary(payload, payloadSize))
            abort();  // checked bytecode that LuaJIT refuses
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if ((data[0] & 1) == 0)
    {
        CheckThenLoad(ke::vector<uint8_t>(data + 1, data + size), "", 0);
        return 0;
    }
    if (size < 5)
        return 0;
    const std::string_view source = fuzz::Text(data + 5, size - 5);
    if (!source.empty() && source[0] != '\x1b' && LoadsAsBinary(source.data(), source.size()))
        abort();  // text accepted as bytecode
    ke::vector<uint8_t> entry;
    ke::string error;
    if (!LuaBytecode::Compile(source.data(), source.size(), "fuzz", (data[0] & 2) != 0, entry, error))
        return 0;
    const size_t offset = (size_t(data[1]) | size_t(data[2]) << 8) % entry.size();
    entry[offset] ^= data[3];
    entry.resize(entry.size() - data[4] % (entry.size() + 1));
    CheckThenLoad(entry, source.data(), source.size());
    return 0;
}
