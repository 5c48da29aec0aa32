/*
 * Keeps Lua values alive for C++ through registry references, and records the live ones so that
 * those of a destroyed machine can be notified.
 */
#include "KEngine/Lua/LuaObjectRef.h"

#include <lua.hpp>
#include "KEngine/Types/UnorderedSet.h"

namespace
{
    ke::unordered_set<LuaObjectRef*>& LiveRefs()
    {
        static ke::unordered_set<LuaObjectRef*> refs;
        return refs;
    }
}

LuaObjectRef::LuaObjectRef(lua_State* state, int stackIdx) : L(state)
{
    lua_pushvalue(L, stackIdx);
    refId = luaL_ref(L, LUA_REGISTRYINDEX);
    LiveRefs().insert(this);
}

LuaObjectRef::~LuaObjectRef()
{
    LiveRefs().erase(this);
    // A null L means there is no machine left to release the reference in.
    if (L)
        luaL_unref(L, LUA_REGISTRYINDEX, refId);
}

void LuaObjectRef::HandleLuaStateDestroyed(lua_State* state)
{
    for (const auto& entry : LiveRefs())
    {
        if (entry.first->L == state)
            entry.first->HandleLuaStateDestroyed();
    }
}

void LuaObjectRef::PushToStack(lua_State* state) const
{
    // Any thread of the same machine will do, since its threads share one registry.
    lua_rawgeti(state, LUA_REGISTRYINDEX, refId);
}
