// Script modules of the host: registration and first run, require, reload.
#include "KEngine/Lua/LuaSystem.h"

#include <string.h>
#include <unistd.h>
#include <lua.hpp>
#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/Logging.h"
#include "KEngine/Lua/LuaComponent.h"
#include "KEngine/Lua/LuaGuard.h"
#include "KEngine/Lua/LuaSandbox.h"
#include "KEngine/Profiler.h"

namespace
{
    // Both tables are keyed by module name: this one holds what a chunk returned, the next one the
    // chunk's root function. They live in the registry and so vanish with the machine.
    const char* const kModulesKey = "_MODULES";
    const char* const kModuleRootFuncsKey = "_MODULES_ROOT_FUNC";
    const char* const kScriptsFolder = "scripts/";

    // Pushes the registry table `key`, created when missing.
    void PushRegistryTable(lua_State* L, const char* key)
    {
        lua_getfield(L, LUA_REGISTRYINDEX, key);
        if (lua_istable(L, -1))
            return;
        lua_pop(L, 1);
        lua_newtable(L);
        // lua_setfield pops one copy; the other stays on the stack as the result.
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, key);
    }

    // Stores the value on top (popped) as registry[key][name].
    void SetRegistryEntry(lua_State* L, const char* key, const ke::string& name)
    {
        PushRegistryTable(L, key);
        // The stack goes from value, table to table, value, the order lua_setfield needs; the last
        // pop then removes the table.
        lua_insert(L, -2);
        lua_setfield(L, -2, name.c_str());
        lua_pop(L, 1);
    }

    // Returns false with a nil left on the stack when the name is unknown, so the caller has one
    // value to account for either way. A stored text is raised as an error, which calls for a
    // protected call around this.
    bool PushRegistryEntry(lua_State* L, const char* key, const char* name)
    {
        PushRegistryTable(L, key);
        lua_getfield(L, -1, name);
        lua_remove(L, -2);
        const int type = lua_type(L, -1);
        if (type == LUA_TNIL)
            return false;
        // A text stored in place of a module is an error message.
        if (type == LUA_TSTRING || type == LUA_TNUMBER)
            lua_error(L);
        return true;
    }

    bool StartsWith(const ke::string& text, const ke::string& prefix)
    {
        // Testing the size first keeps memcmp inside a text shorter than the prefix.
        return text.size() >= prefix.size() && memcmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
    }

    bool EndsWith(const ke::string& text, const char* suffix)
    {
        const size_t length = strlen(suffix);
        return text.size() >= length && memcmp(text.c_str() + text.size() - length, suffix, length) == 0;
    }

    ke::string ScriptPath(const ke::string& moduleName)
    {
        // The module name "ui/menu" becomes "scripts/ui/menu.lua".
        return ke::string(kScriptsFolder) + moduleName + ke::string(".lua");
    }
}

void LuaSystem::RegisterAndRunAll()
{
    AssetDatabase* database = AssetDatabase::Get();
    if (!database)
        return;
    for (const ke::string& path : database->GetAllAssetFilePathsInAssetsFolder("scripts", false, true))
    {
        if (path.size() <= 11 || !EndsWith(path, ".lua") || !StartsWith(path, kScriptsFolder))
            continue;
        database->Load(ke::string_view(path.c_str(), path.size()), nullptr);
    }
}

bool LuaSystem::RegisterAndRun(const ke::string& moduleName)
{
    auto it = compiledCode.find(moduleName);
    if (it == compiledCode.end())
        return false;
    // Recorded before the run, so a module that fails is still among those ReloadScripts unloads.
    allLuaAssets.insert(moduleName);
    // A copy, not a reference into the map: the chunk may require other modules while it runs, and
    // a change to compiledCode could invalidate the iterator.
    const CompiledCode code = it->second;
    bool ran = false;
    RunProtected("Failed to run a module", [&](lua_State* state) { ran = RunModuleThread(state, moduleName, code); });
    return ran;
}

bool LuaSystem::RunModuleThread(lua_State* state, const ke::string& moduleName, const CompiledCode& code)
{
    // The new thread stays on the stack of state until the final lua_settop, which keeps it from
    // being collected while it runs.
    lua_State* thread = lua_newthread(state);
    const int threadIdx = lua_gettop(state);
    // With a leading "=" Lua uses the rest of the chunk name as it is, so error messages show the
    // plain module name.
    const ke::string chunkName = ke::string("=") + ke::string(moduleName);
    // Mode "b" accepts precompiled chunks only; source text is refused with an error status.
    int status = luaL_loadbufferx(thread, reinterpret_cast<const char*>(code.code.data()), code.code.size(), chunkName.c_str(), "b");
    if (status == 0)
    {
        // The environment is pushed on state and moved over, since lua_setfenv needs it on top of
        // the thread with the loaded function just below.
        LuaSandbox::PushModuleEnvironment(state);
        lua_xmove(state, thread, 1);
        lua_setfenv(thread, -2);
        // One copy goes to the registry as the root function, the other stays on the thread for
        // Resume to run. Storing it first keeps it available even if the run fails.
        lua_pushvalue(thread, -1);
        lua_xmove(thread, state, 1);
        SetRegistryEntry(state, kModuleRootFuncsKey, moduleName);
        LuaDebugger::OnNewModuleLoaded(moduleName.c_str());
        status = guard->Resume(thread, 0);
    }
    if (status != 0)
    {
        // The error value moves to the running state: a dead thread takes no further calls.
        lua_xmove(thread, state, 1);
        // LUA_YIELD is not an error status, but a module chunk has to run to its end, so it is
        // reported as a failure with its own text.
        const ke::string error = status == LUA_YIELD ? ke::string("the chunk yielded") : LuaGuard::ErrorText(state, -1);
        LogInternal(LogLevel::Error, ke::string("Failed to load module '") + moduleName + ke::string("' : ") + error);
        lua_settop(state, threadIdx - 1);
        return false;
    }
    // After the run the thread's stack holds only the chunk's results. "return M" leaves one and
    // is stored; no result, or two as in "return M, 1", stores nothing and still counts as a
    // successful run.
    if (lua_gettop(thread) == 1)
    {
        lua_xmove(thread, state, 1);
        SetRegistryEntry(state, kModulesKey, moduleName);
    }
    lua_settop(state, threadIdx - 1);
    return true;
}

bool LuaSystem::PushModule(lua_State* state, const char* moduleName)
{
    return PushRegistryEntry(state, kModulesKey, moduleName);
}

bool LuaSystem::PushModuleRootFuncDbg(const char* moduleName)
{
    // Pushes onto the stack of the running state if there is one, else onto the main one; the
    // caller has to read the result from that same stack.
    return PushRegistryEntry(runningState ? runningState : L, kModuleRootFuncsKey, moduleName);
}

int LuaSystem::LuaRequire(lua_State* L)
{
    const ke::string name(luaL_checkstring(L, 1));
    LuaSystem* host = LuaSystem::Get();
    if (!host)
        return luaL_error(L, "there is no script host");
    ke::vector<ke::string>& stack = host->currentRequireStack;
    for (const ke::string& entry : stack)
    {
        // If a requires b and b requires a, the stack holds a, b when a comes up again, and the
        // error lists a, b, a.
        if (entry == name)
        {
            ke::string chain;
            for (const ke::string& outer : stack)
                chain.append("\t").append(outer).append("\n");
            chain.append("\t").append(name);
            return luaL_error(L, "Circular module require: \n%s", chain.c_str());
        }
    }
    // Pushed before the load, because loading can run the module, and its own requires must see
    // this name to detect a cycle.
    stack.push_back(name);
    // A module that is already compiled is not loaded again; its stored result is looked up
    // directly.
    if (host->compiledCode.find(name) == host->compiledCode.end())
    {
        if (AssetDatabase* database = AssetDatabase::Get())
        {
            // While the load runs, L is the running state, so work done on the host's behalf uses
            // the coroutine that called require. The scope ends before the result is read.
            const LuaSystem::RunningStateScope running(*host, L);
            const ke::string path = ScriptPath(name);
            database->Load(ke::string_view(path.c_str(), path.size()), nullptr);
        }
    }
    stack.pop_back();
    PushRegistryTable(L, kModulesKey);
    lua_getfield(L, -1, name.c_str());
    // Only a table counts as a module. One that failed, or that did not return exactly one value,
    // shows up here as nil and raises in the requiring script.
    if (lua_istable(L, -1))
        return 1;
    return luaL_error(L, "Module '%s' returned '%s' as a result", name.c_str(), luaL_typename(L, -1));
}

void LuaSystem::ReloadScripts()
{
    KPROFILE_FUNCTION();
    Log(LogLevel::Log, "Reloading Lua scripts");
    // Cleared at the start, so a request made while the handlers run is not overwritten at the
    // end.
    needToReloadScripts = false;
    {
        KPROFILE_SCOPE("onBeforeScriptsReloading");
        // Runs while the old machine still exists: LuaComponent uses it to call the script's
        // OnDisable and drop its ref.
        onBeforeScriptsReloading.Invoke();
    }
    // Every script file is imported again, also those whose last import was refused and those
    // in sub-folders.
    if (AssetDatabase* database = AssetDatabase::Get())
    {
        for (const auto& entry : allLuaAssets)
        {
            const ke::string path = ScriptPath(entry.first);
            database->Unload(ke::string_view(path.c_str(), path.size()));
        }
        for (const ke::string& path : database->GetAllAssetFilePathsInAssetsFolder("scripts", false, true))
            if (EndsWith(path, ".lua"))
                database->Unload(ke::string_view(path.c_str(), path.size()));
    }
    // The machine is replaced only after the assets are unloaded, so the new one does not start
    // from the old imports.
    TermLua();
    InitLua();
    {
        KPROFILE_SCOPE("onAfterScriptsReloading");
        // The new machine is in place by now, so each LuaComponent handler can build its instance
        // and call OnEnable.
        onAfterScriptsReloading.InvokeReversedOrder();
    }
}

ke::string LuaSystem::GetModuleFullFilePathDbg(const char* moduleName)
{
    AssetDatabase* database = AssetDatabase::Get();
    if (!database)
        return ke::string();
    const ke::string assetPath = ScriptPath(ke::string(moduleName));
    const ke::string systemPath = database->AssetFilePathToSystemPath(ke::string_view(assetPath.c_str(), assetPath.size()));
    // An absolute path is returned unchanged; a relative one gets the working directory in front,
    // so "assets/scripts/a.lua" under "/work" becomes "/work/assets/scripts/a.lua". If getcwd
    // fails, the relative path is returned.
    if (!systemPath.empty() && systemPath[0] == '/')
        return systemPath;
    char cwd[4096];
    if (!getcwd(cwd, sizeof(cwd)))
        return systemPath;
    return ke::string(cwd) + ke::string("/") + systemPath;
}

ke::string LuaSystem::GetModuleNameFromModuleFullFilePathDbg(const char* moduleFullPath)
{
    ke::string path(moduleFullPath);
    char cwd[4096];
    if (getcwd(cwd, sizeof(cwd)))
    {
        const ke::string prefix = ke::string(cwd) + ke::string("/");
        // Stripping the working directory first keeps a "/scripts/" inside it from being taken for
        // the scripts folder, since strstr finds the first match.
        if (StartsWith(path, prefix))
            path = ke::string(path.c_str() + prefix.size());
    }
    const ke::string marker = ke::string("/") + ke::string(kScriptsFolder);
    // With "/work" as working directory, "/work/assets/scripts/ui/menu.lua" is now
    // "assets/scripts/ui/menu.lua"; the text after the marker is "ui/menu.lua" and the result
    // "ui/menu". A path without the marker gives an empty string.
    const char* found = strstr(path.c_str(), marker.c_str());
    if (!found)
        return ke::string();
    ke::string rest(found + marker.size());
    if (EndsWith(rest, ".lua"))
        rest = ke::string(rest.c_str(), rest.size() - 4);
    return rest;
}

ke::string LuaSystem::ExecuteLuaString(const ke::string& text)
{
    ke::string error;
    RunProtected(nullptr, [&](lua_State* state) {
        // Mode "t" takes source text only. A syntax error is returned to the caller, whereas an
        // error while running is logged and the returned string stays empty.
        if (luaL_loadbufferx(state, text.c_str(), text.size(), "=stdin", "t") != 0)
        {
            error = LuaGuard::ErrorText(state, -1);
            return;
        }
        LuaSandbox::PushModuleEnvironment(state);
        lua_setfenv(state, -2);
        // The stack height below the chunk. The call replaces the chunk with its results, so with
        // base 0 and three results the top is 3 and the difference is the count.
        const int base = lua_gettop(state) - 1;
        if (lua_pcall(state, 0, LUA_MULTRET, 0) != 0)
        {
            LogInternal(LogLevel::Error, LuaGuard::ErrorText(state, -1));
            return;
        }
        const int results = lua_gettop(state) - base;
        if (results > 0)
        {
            lua_getglobal(state, "print");
            // print has to sit below its arguments, so it is moved under the first result.
            lua_insert(state, base + 1);
            lua_pcall(state, results, 0, 0);
        }
    });
    return error;
}
