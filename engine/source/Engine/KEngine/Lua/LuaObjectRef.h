#pragma once
// A registry reference to one script value. Released with its machine: the host marks every
// reference whose machine closes, so dropping it later touches nothing.

struct lua_State;

class LuaObjectRef
{
public:
    lua_State* L = nullptr;
    int refId = -2;  // LUA_NOREF

    // References the value at stackIdx; the stack is unchanged.
    LuaObjectRef(lua_State* state, int stackIdx);
    ~LuaObjectRef();
    LuaObjectRef(const LuaObjectRef&) = delete;
    LuaObjectRef& operator=(const LuaObjectRef&) = delete;

    void PushToStack(lua_State* state) const;
    void HandleLuaStateDestroyed() { L = nullptr; }
};
