/*
 * Tells the host's userdata apart by the kind tag in their first bytes and hands out typed
 * pointers, or null when the slot holds something else.
 */
#include "KEngine/Lua/LuaUserData.h"

#include <string.h>
#include <lua.hpp>

bool LuaGetUserDataKind(lua_State* L, int idx, LuaUserDataKind& kind)
{
    // The size check comes first, so the tag is never read past the end of a smaller block.
    if (lua_type(L, idx) != LUA_TUSERDATA || lua_objlen(L, idx) < sizeof(LuaUserDataKind))
        return false;
    memcpy(&kind, lua_touserdata(L, idx), sizeof(kind));
    return kind == LuaUserDataKind::Value || kind == LuaUserDataKind::Holder || kind == LuaUserDataKind::Vector;
}

SimpleUserData* LuaToSimpleUserData(lua_State* L, int idx)
{
    LuaUserDataKind kind;
    // Only a lower bound, since inline storage may follow the header; a holder must match its size
    // exactly.
    if (!LuaGetUserDataKind(L, idx, kind) || kind != LuaUserDataKind::Value || lua_objlen(L, idx) < sizeof(SimpleUserData))
        return nullptr;
    return static_cast<SimpleUserData*>(lua_touserdata(L, idx));
}

ObjectHolder* LuaToObjectHolder(lua_State* L, int idx)
{
    LuaUserDataKind kind;
    if (!LuaGetUserDataKind(L, idx, kind) || kind != LuaUserDataKind::Holder || lua_objlen(L, idx) != sizeof(ObjectHolder))
        return nullptr;
    return static_cast<ObjectHolder*>(lua_touserdata(L, idx));
}
