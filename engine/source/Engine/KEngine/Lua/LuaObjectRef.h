#pragma once
// A registry reference to one script value. Every live reference is known per machine: closing a
// machine marks all of its references, so dropping one later (even from a collected object's
// destructor while the machine closes) touches nothing.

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

    // Marks every live reference into `state`; call before closing it.
    static void HandleLuaStateDestroyed(lua_State* state);
};
