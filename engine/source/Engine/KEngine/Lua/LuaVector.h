#pragma once
// The scripts' vector: an immutable userdata of three floats sharing one metatable, built with the
// global vector(x, y, z). Fields x, y, z; + and - with vectors; * and / with vectors (per
// component) or numbers; unary -; == by value; tostring "x, y, z". Messages call its type
// "vector". Every result is a new userdata (16 bytes plus the collector's header).

#include "KEngine/Math/Vector.h"
#include "KEngine/Lua/LuaUserData.h"

struct lua_State;

struct LuaVector
{
    LuaUserDataKind kind = LuaUserDataKind::Vector;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

namespace LuaVectorType
{
    // Creates the shared metatable in the machine's registry.
    void Register(lua_State* L);
    void Push(lua_State* L, const ke::Vector3& value);
    // The vector at idx, or null when it is not one.
    const LuaVector* To(lua_State* L, int idx);
    // Script globals `vector` and `length`.
    int Construct(lua_State* L);
    int Length(lua_State* L);
}
