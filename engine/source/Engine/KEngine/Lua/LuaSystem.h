#pragma once
// The script host: one LuaJIT machine for the process. Init reads the script settings and builds
// the machine (InitLua): every reflected type, enum and object type becomes a script global, the
// sandboxed libraries and the host's globals are installed, registered functions, objects and the
// engine systems are published, and every module under "scripts/" runs. Each fixed update handles
// the reload request (F7), runs one collection step and sweeps the identity map.
//
// Every entry into the machine is a protected call under the machine's LuaGuard (time budget,
// memory cap); nothing a script does can end the process.

#include <TINYSTL/pair.h>
#include <TINYSTL/shared_ptr.h>
#include "KEngine/GameEvent.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/ReflectedMethod.h"
#include "KEngine/System.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/UnorderedMap.h"
#include "KEngine/Types/UnorderedSet.h"
#include "KEngine/Types/Vector.h"

struct lua_State;
class LuaGuard;
class LuaObjectRef;

class LuaSettings : public Object
{
    KE_REFLECTED_OBJECT()

    bool optimize = true;
    // Keeps line information in the converted bytecode (read by kelmir-convert).
    bool debug = false;
    // How long one call from the engine into scripts may run before it is stopped.
    float timeBudgetMs = 100.0f;
    // The machine's memory cap.
    int memoryLimitMB = 256;

    // Writes "temp/luaBindings.lua" through the host (the editor's button).
    void GenerateLuaBindings();
};

// Compile choices derived from the settings; LuaJIT has no optimisation levels, the converter
// reads the debug choice (stripped bytecode at level 0).
struct LuaCompileOptions
{
    int optimizationLevel = 0;
    int debugLevel = 0;
    const char* vectorCtor = nullptr;
};

class LuaSystem : public System<LuaSystem>
{
public:
    struct CompiledCode
    {
        ke::vector<uint8_t> code;
    };

    struct IdentityEntry
    {
        tinystl::weak_ptr<Object> object;
        tinystl::shared_ptr<LuaObjectRef> ref;
    };
    using IdentityMap = ke::unordered_map<Object*, IdentityEntry>;

    GameEvent<> onBeforeScriptsReloading;
    GameEvent<> onAfterScriptsReloading;
    lua_State* L = nullptr;
    LuaCompileOptions* compilerOptions = nullptr;
    ke::unordered_map<ke::string, CompiledCode> compiledCode;
    ke::unordered_set<ke::string> allLuaAssets;
    ke::vector<ReflectedMethod> registeredFunctions;
    ke::vector<tinystl::pair<ke::string, tinystl::shared_ptr<Object>>> registeredGlobalObjects;
    ke::vector<tinystl::pair<ke::string, tinystl::pair<ReflectedTypeBase*, void*>>> registeredRawGlobalObjects;
    IdentityMap sharedPointersInLua;
    bool needToReloadScripts = false;
    tinystl::shared_ptr<LuaSettings> settings;

    LuaSystem();
    ~LuaSystem() override;

    bool Init() override;
    void Update() override;
    void Term() override;
    ReflectedTypeBase* GetType() override { return TypeOf(); }
    PriorityInfo GetPriorityInfo() const override { return PriorityInfo{PriorityInfo::LUA_SYSTEM}; }
    static ReflectedTypeBase* TypeOf();

    bool InitLua();
    void TermLua();

    void RegisterFunction(const ReflectedMethod& method);
    void RegisterGlobalObject(const ke::string& name, const tinystl::shared_ptr<Object>& object);
    void RegisterRawGlobalObject(const ke::string& name, ReflectedTypeBase* type, void* object);
    void RegisterFunctionInternal(int index);
    void RegisterGlobalObjectInternal(int index);
    void RegisterRawGlobalObjectInternal(int index);

    // Modules (LuaModules.cpp).
    void RegisterAndRunAll();
    bool RegisterAndRun(const ke::string& moduleName);
    // Pushes "_MODULES"[name]; true when it is not nil. Raises when it is a string or a number:
    // call it inside a protected region (RunProtected).
    bool PushModule(const char* moduleName) { return PushModule(runningState ? runningState : L, moduleName); }
    bool PushModule(lua_State* state, const char* moduleName);
    bool PushModuleRootFuncDbg(const char* moduleName);
    static int LuaRequire(lua_State* L);
    void ReloadScripts();
    ke::string GetModuleFullFilePathDbg(const char* moduleName);
    ke::string GetModuleNameFromModuleFullFilePathDbg(const char* moduleFullPath);

    // Writes the script API annotation file (LuaBindingsFile.h) to a relative path under "temp/",
    // or logs it when the path is empty. False, with an Error, for any other path and when the
    // file cannot be written.
    bool GenerateLuaBindings(const ke::string& fileSystemPath);

    // Runs source text as a console would, with a module's private globals, and prints its
    // results; the load error, or empty (run errors are logged).
    ke::string ExecuteLuaString(const ke::string& text);

    // Runs body(L) as one protected entry under the time budget. On an error logs "<what>: <error>"
    // at Error (or only the error when what is null) and returns false. The stack is as before.
    template <class F>
    bool RunProtected(const char* what, F&& body)
    {
        struct Thunk : ProtectedBody
        {
            F& f;
            explicit Thunk(F& fn) : f(fn) {}
            void Run(lua_State* state) override { f(state); }
        } thunk(body);
        return RunProtectedBody(what, thunk);
    }

    // The state of the script whose call into the engine is running; null outside such calls.
    lua_State* runningState = nullptr;

    // Sets runningState for its lifetime.
    struct RunningStateScope
    {
        RunningStateScope(LuaSystem& system, lua_State* state) : host(system), previous(system.runningState) { host.runningState = state; }
        ~RunningStateScope() { host.runningState = previous; }
        LuaSystem& host;
        lua_State* previous;
    };

    // Whether the last entry was stopped by the time budget.
    bool LastEntryTimedOut() const;
    LuaGuard* GetGuard() const { return guard; }

private:
    struct ProtectedBody
    {
        virtual void Run(lua_State* state) = 0;

    protected:
        ~ProtectedBody() = default;
    };
    bool RunProtectedBody(const char* what, ProtectedBody& body);
    void SetUpMachine();
    bool RunModuleThread(lua_State* state, const ke::string& moduleName, const CompiledCode& code);

    LuaGuard* guard = nullptr;  // owned; lives from InitLua to Term
    ke::vector<ke::string> currentRequireStack;
};
