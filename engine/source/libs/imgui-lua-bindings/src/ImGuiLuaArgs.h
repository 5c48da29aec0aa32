#pragma once
// Reads a wrapper's arguments in order. Required reads check their kind (a script error naming
// the position); optional reads take their position only when it exists (a vector when its first
// two positions exist, then all of its components are required) and convert (non-numbers read 0).
// Numbers become integers toward zero, saturated to the target's range (NaN reads 0).

#include <imgui.h>
#include <lua.hpp>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ImGuiLua
{
    template <class T>
    T SaturatingCast(lua_Number value)
    {
        if (std::isnan(value))
            return T(0);
        const lua_Number low = lua_Number(std::numeric_limits<T>::lowest());
        const lua_Number high = lua_Number(std::numeric_limits<T>::max());
        if (value <= low)
            return std::numeric_limits<T>::lowest();
        if (value >= high)
            return std::numeric_limits<T>::max();
        return T(value);
    }

    class Args
    {
    public:
        explicit Args(lua_State* state) : L(state), count(lua_gettop(state)) {}

        int Count() const { return count; }
        bool Has(int positions = 1) const { return next + positions - 1 <= count; }
        int Position() const { return next; }

        const char* String(size_t* length = nullptr) { return luaL_checklstring(L, next++, length); }
        float Float() { return float(luaL_checknumber(L, next++)); }
        int Int() { return SaturatingCast<int>(luaL_checknumber(L, next++)); }
        unsigned int UInt() { return SaturatingCast<unsigned int>(luaL_checknumber(L, next++)); }
        void* TextureId() { return reinterpret_cast<void*>(uintptr_t(SaturatingCast<uint64_t>(luaL_checknumber(L, next++)))); }
        bool Bool() { return lua_toboolean(L, next++) != 0; }
        ImVec2 Vec2()
        {
            const float x = Float();
            return ImVec2(x, Float());
        }
        ImVec4 Vec4()
        {
            const float x = Float();
            const float y = Float();
            const float z = Float();
            return ImVec4(x, y, z, Float());
        }

        const char* OptString(size_t* length = nullptr)
        {
            if (!Has())
            {
                if (length)
                    *length = 0;
                return nullptr;
            }
            return lua_tolstring(L, next++, length);
        }
        float OptFloat(float fallback) { return Has() ? float(lua_tonumber(L, next++)) : fallback; }
        int OptInt(int fallback) { return Has() ? SaturatingCast<int>(lua_tonumber(L, next++)) : fallback; }
        bool OptBool(bool fallback) { return Has() ? lua_toboolean(L, next++) != 0 : fallback; }
        ImVec2 OptVec2(const ImVec2& fallback) { return Has(2) ? Vec2() : fallback; }
        ImVec4 OptVec4(const ImVec4& fallback) { return Has(2) ? Vec4() : fallback; }

    private:
        lua_State* L;
        int count;
        int next = 1;
    };
}
