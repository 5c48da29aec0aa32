#include "KEngine/Lua/LuaSandbox.h"

#include <string.h>
#include <lua.hpp>
#include "KEngine/Lua/LuaGuard.h"

namespace
{
    void Open(lua_State* L, lua_CFunction opener, const char* name)
    {
        lua_pushcfunction(L, opener);
        lua_pushstring(L, name);
        lua_call(L, 1, 0);
    }

    void RemoveGlobals(lua_State* L, const char* const* names)
    {
        for (; *names; ++names)
        {
            lua_pushnil(L);
            lua_setglobal(L, *names);
        }
    }

    // Keeps only `keep` of the global table `name`.
    void KeepOnly(lua_State* L, const char* name, const char* const* keep)
    {
        lua_getglobal(L, name);
        const int library = lua_gettop(L);
        lua_newtable(L);
        const int kept = lua_gettop(L);
        for (; *keep; ++keep)
        {
            lua_getfield(L, library, *keep);
            lua_setfield(L, kept, *keep);
        }
        lua_setglobal(L, name);
        lua_pop(L, 1);
    }

    // The source-text-only chunk loaders: a chunk starting with the bytecode mark is refused.
    int LoadString(lua_State* L)
    {
        size_t length = 0;
        const char* text = luaL_checklstring(L, 1, &length);
        const char* chunkName = luaL_optstring(L, 2, text);
        if (luaL_loadbufferx(L, text, length, chunkName, "t") != 0)
        {
            lua_pushnil(L);
            lua_insert(L, -2);
            return 2;
        }
        return 1;
    }

    int Load(lua_State* L)
    {
        if (lua_type(L, 1) == LUA_TSTRING)
            return LoadString(L);
        // Reader functions are not accepted: they could hand over bytecode piece by piece.
        lua_pushnil(L);
        lua_pushstring(L, "load accepts source text only");
        return 2;
    }

    // The message handler of xpcall: the script's handler, unless the error is the stop of a
    // spent budget. That error is raised from a hook, where LuaJIT runs no further hooks, so a
    // script handler running then could loop for ever.
    int GuardedMessageHandler(lua_State* L)
    {
        LuaGuard* guard = LuaGuard::Of(L);
        if (guard && guard->IsStopping())
            return 1;
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 1);
        lua_call(L, lua_gettop(L) - 1, 1);
        return 1;
    }

    int XPCall(lua_State* L)
    {
        luaL_checkany(L, 2);
        lua_pushvalue(L, 2);
        lua_pushcclosure(L, GuardedMessageHandler, 1);
        lua_replace(L, 2);
        // Stack: function, handler, arguments...
        const int arguments = lua_gettop(L) - 2;
        lua_pushvalue(L, 1);
        lua_insert(L, 3);
        const int status = lua_pcall(L, arguments, LUA_MULTRET, 2);
        lua_pushboolean(L, status == 0);
        lua_replace(L, 1);
        lua_remove(L, 2);
        return lua_gettop(L);
    }

    int CollectGarbage(lua_State* L)
    {
        const char* option = luaL_optstring(L, 1, "collect");
        if (strcmp(option, "count") == 0)
        {
            lua_pushnumber(L, lua_gc(L, LUA_GCCOUNT, 0) + lua_gc(L, LUA_GCCOUNTB, 0) / 1024.0);
            return 1;
        }
        if (strcmp(option, "step") == 0)
        {
            lua_pushboolean(L, lua_gc(L, LUA_GCSTEP, int(luaL_optinteger(L, 2, 0))));
            return 1;
        }
        if (strcmp(option, "collect") == 0)
        {
            lua_gc(L, LUA_GCCOLLECT, 0);
            lua_pushinteger(L, 0);
            return 1;
        }
        return luaL_error(L, "collectgarbage option '%s' is not available to scripts", option);
    }
}

namespace LuaSandbox
{
    void OpenLibraries(lua_State* L)
    {
        Open(L, luaopen_base, "");
        Open(L, luaopen_table, LUA_TABLIBNAME);
        Open(L, luaopen_string, LUA_STRLIBNAME);
        Open(L, luaopen_math, LUA_MATHLIBNAME);
        Open(L, luaopen_bit, LUA_BITLIBNAME);
        Open(L, luaopen_os, LUA_OSLIBNAME);
        Open(L, luaopen_debug, LUA_DBLIBNAME);
        // Opening the jit library is what turns LuaJIT's compiler on; scripts never see it.
        Open(L, luaopen_jit, LUA_JITLIBNAME);

        static const char* const removed[] = {"dofile", "loadfile", "getfenv", "setfenv", "newproxy", "module", "gcinfo", LUA_JITLIBNAME, nullptr};
        RemoveGlobals(L, removed);
        lua_register(L, "load", Load);
        lua_register(L, "loadstring", LoadString);
        lua_register(L, "collectgarbage", CollectGarbage);
        lua_register(L, "xpcall", XPCall);

        static const char* const osKept[] = {"clock", "time", "date", "difftime", nullptr};
        KeepOnly(L, LUA_OSLIBNAME, osKept);
        static const char* const debugKept[] = {"traceback", nullptr};
        KeepOnly(L, LUA_DBLIBNAME, debugKept);

        lua_getglobal(L, LUA_STRLIBNAME);
        lua_pushnil(L);
        lua_setfield(L, -2, "dump");
        lua_pop(L, 1);

        // The libraries' registry entries would hand the full tables to nobody, but keep the
        // registry free of them all the same.
        lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
        if (lua_istable(L, -1))
        {
            static const char* const unloaded[] = {LUA_OSLIBNAME, LUA_DBLIBNAME, nullptr};
            for (const char* const* name = unloaded; *name; ++name)
            {
                lua_getglobal(L, *name);
                lua_setfield(L, -2, *name);
            }
        }
        lua_pop(L, 1);
    }

    void PushModuleEnvironment(lua_State* L)
    {
        lua_newtable(L);
        lua_newtable(L);
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
    }
}
