/*
 * Implements the script type vector: three floats in a userdata that scripts can read and combine
 * but not change. Register must run once per machine before vectors are made, because NewVector
 * fetches the shared metatable from the registry. Operators read their operands through Check or
 * Operand, which raise a script error on a wrong type, and build a new vector for the result.
 */
#include "KEngine/Lua/LuaVector.h"

#include <math.h>
#include <string.h>
#include <lua.hpp>

namespace
{
    const char* const kMetatableKey = "kelmir.vector";

    LuaVector* NewVector(lua_State* L, float x, float y, float z)
    {
        // The userdata stays on the stack as the caller's result; the metatable pushed after it is
        // popped again by lua_setmetatable.
        LuaVector* v = static_cast<LuaVector*>(lua_newuserdata(L, sizeof(LuaVector)));
        *v = LuaVector{LuaUserDataKind::Vector, x, y, z};
        lua_getfield(L, LUA_REGISTRYINDEX, kMetatableKey);
        lua_setmetatable(L, -2);
        return v;
    }

    const LuaVector& Check(lua_State* L, int idx)
    {
        const LuaVector* v = LuaVectorType::To(L, idx);
        // luaL_error does not return, so the dereference below is reached only with a valid
        // pointer.
        if (!v)
            luaL_error(L, "vector expected, got %s", luaL_typename(L, idx));
        return *v;
    }

    // Operands of * and /: a vector, or a number used for every component.
    void Operand(lua_State* L, int idx, float out[3])
    {
        // The exact type is tested, so a numeric string such as "2" is refused. vector(1, 2, 3) *
        // 2 gives 2, 4, 6, and 2 / vector(1, 2, 4) gives 2, 1, 0.5.
        if (lua_type(L, idx) == LUA_TNUMBER)
        {
            out[0] = out[1] = out[2] = float(lua_tonumber(L, idx));
            return;
        }
        const LuaVector& v = Check(L, idx);
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
    }

    int Index(lua_State* L)
    {
        const LuaVector& v = Check(L, 1);
        size_t length = 0;
        const char* key = lua_tolstring(L, 2, &length);
        // Only one-character keys match, so "xy" ends in the error below.
        if (key && length == 1)
        {
            switch (key[0])
            {
            case 'x': lua_pushnumber(L, v.x); return 1;
            case 'y': lua_pushnumber(L, v.y); return 1;
            case 'z': lua_pushnumber(L, v.z); return 1;
            default: break;
            }
        }
        return luaL_error(L, "No field with name '%s' in object of type 'vector'", key ? key : luaL_typename(L, 2));
    }

    int NewIndex(lua_State* L)
    {
        return luaL_error(L, "a vector cannot be changed: build a new one with vector(x, y, z)");
    }

    int Add(lua_State* L)
    {
        const LuaVector& a = Check(L, 1);
        const LuaVector& b = Check(L, 2);
        NewVector(L, a.x + b.x, a.y + b.y, a.z + b.z);
        return 1;
    }

    int Sub(lua_State* L)
    {
        const LuaVector& a = Check(L, 1);
        const LuaVector& b = Check(L, 2);
        NewVector(L, a.x - b.x, a.y - b.y, a.z - b.z);
        return 1;
    }

    int Mul(lua_State* L)
    {
        float a[3], b[3];
        Operand(L, 1, a);
        Operand(L, 2, b);
        NewVector(L, a[0] * b[0], a[1] * b[1], a[2] * b[2]);
        return 1;
    }

    int Div(lua_State* L)
    {
        float a[3], b[3];
        Operand(L, 1, a);
        Operand(L, 2, b);
        NewVector(L, a[0] / b[0], a[1] / b[1], a[2] / b[2]);
        return 1;
    }

    int Unm(lua_State* L)
    {
        const LuaVector& v = Check(L, 1);
        NewVector(L, -v.x, -v.y, -v.z);
        return 1;
    }

    int Eq(lua_State* L)
    {
        // To is used instead of Check, so a foreign operand compares as unequal without raising.
        // The comparison is exact, and a NaN component makes a vector unequal even to itself.
        const LuaVector* a = LuaVectorType::To(L, 1);
        const LuaVector* b = LuaVectorType::To(L, 2);
        lua_pushboolean(L, a && b && a->x == b->x && a->y == b->y && a->z == b->z);
        return 1;
    }

    int ToString(lua_State* L)
    {
        const LuaVector& v = Check(L, 1);
        lua_pushfstring(L, "%f, %f, %f", double(v.x), double(v.y), double(v.z));
        return 1;
    }
}

namespace LuaVectorType
{
    void Register(lua_State* L)
    {
        static const luaL_Reg metamethods[] = {
            {"__index", Index}, {"__newindex", NewIndex}, {"__add", Add}, {"__sub", Sub}, {"__mul", Mul},
            {"__div", Div}, {"__unm", Unm}, {"__eq", Eq}, {"__tostring", ToString}, {nullptr, nullptr},
        };
        luaL_newmetatable(L, kMetatableKey);
        luaL_register(L, nullptr, metamethods);
        // With this field set, getmetatable in a script returns the string "vector" and
        // setmetatable raises an error, so the shared metatable stays out of reach through them.
        lua_pushstring(L, "vector");
        lua_setfield(L, -2, "__metatable");
        lua_pop(L, 1);
    }

    void Push(lua_State* L, const ke::Vector3& value)
    {
        NewVector(L, value.x, value.y, value.z);
    }

    const LuaVector* To(lua_State* L, int idx)
    {
        LuaUserDataKind kind;
        if (!LuaGetUserDataKind(L, idx, kind) || kind != LuaUserDataKind::Vector || lua_objlen(L, idx) != sizeof(LuaVector))
            return nullptr;
        return static_cast<const LuaVector*>(lua_touserdata(L, idx));
    }

    int Construct(lua_State* L)
    {
        // lua_tonumber gives 0 for a missing or non-numeric argument, so vector(1) is 1, 0, 0.
        NewVector(L, float(lua_tonumber(L, 1)), float(lua_tonumber(L, 2)), float(lua_tonumber(L, 3)));
        return 1;
    }

    int Length(lua_State* L)
    {
        // The last argument is measured, whatever precedes it. Without arguments index 1 is empty
        // and Check raises the usual error.
        const LuaVector& v = Check(L, lua_gettop(L) > 0 ? lua_gettop(L) : 1);
        lua_pushnumber(L, ke::Vector3(v.x, v.y, v.z).Length());
        return 1;
    }
}
