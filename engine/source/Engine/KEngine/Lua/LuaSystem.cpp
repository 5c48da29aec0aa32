/*
 * Builds and closes the script machine, publishes engine types, functions and objects as its
 * globals, and sends the entries made here through one protected call. InitLua creates the guarded
 * state, SetUpMachine fills it, and the modules run last. The three registered lists live outside
 * the machine: a registration is stored first, published at once if a machine exists, and
 * published again by SetUpMachine into each new one, so it survives TermLua and goes only in Term.
 * RunProtectedBody turns a script error into a log line and a false result, and puts the stack
 * back.
 */
#include "KEngine/Lua/LuaSystem.h"

#include <imgui.h>
#include <imgui_lua_bindings.h>
#include <kgfx/kgfx.h>
#include <lua.hpp>
#include "KEngine/FunctionAttributes/FunctionAttributes.h"
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Input/Input.h"
#include "KEngine/Logging.h"
#include "KEngine/Lua/LuaComponent.h"
#include "KEngine/Lua/LuaGuard.h"
#include "KEngine/Lua/LuaObjectRef.h"
#include "KEngine/Lua/LuaProfiler.h"
#include "KEngine/Lua/LuaReflect.h"
#include "KEngine/Lua/LuaSandbox.h"
#include "KEngine/Lua/LuaVector.h"
#include "KEngine/Profiler.h"
#include "KEngine/Reflect.h"
#include "KEngine/ReflectEnum.h"
#include "KEngine/Resources/Resources.h"

// Reflection knows only what is added in the lambda: a new setting stays unknown to it until it
// gets its own AddVar line here.
ReflectedTypeBase* LuaSettings::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<LuaSettings>(staticType, "LuaSettings", [](ReflectedTypeBase* type) {
        ReflectUtils::AddVar(type, "optimize", &LuaSettings::optimize);
        ReflectUtils::AddVar(type, "debug", &LuaSettings::debug);
        ReflectUtils::AddVar(type, "timeBudgetMs", &LuaSettings::timeBudgetMs);
        ReflectUtils::AddVar(type, "memoryLimitMB", &LuaSettings::memoryLimitMB);
        ReflectUtils::AddMethod(type, GenerateMethodBinding("GenerateLuaBindings", types<void, LuaSettings>{}, &LuaSettings::GenerateLuaBindings))
            .AddAttribute<EditorButtonAttribute>(ke::string(""));
    });
}

void LuaSettings::GenerateLuaBindings()
{
    // With no host alive the button does nothing. The path is relative and under "temp/", as the
    // host's method demands.
    if (LuaSystem* host = LuaSystem::Get())
        host->GenerateLuaBindings(ke::string("temp/luaBindings.lua"));
}

ReflectedTypeBase* LuaSystem::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<LuaSystem>(staticType, "LuaSystem", [](ReflectedTypeBase* type) {
        ReflectUtils::AddMethod(type, GenerateMethodBinding("GenerateLuaBindings", types<bool, LuaSystem, const ke::string&>{},
                                                            &LuaSystem::GenerateLuaBindings, ""));
    });
}

// These objects are built during static initialisation, so both TypeOf functions already run then.
// Their type pointers are function-local statics set to a constant null, which makes the early
// calls independent of initialisation order.
static SystemRegistrator<LuaSystem> luaSystemRegistrator("LuaSystem");
static TypeRegistrator luaSystemTypeRegistrator(LuaSystem::TypeOf());
static TypeRegistrator luaSettingsTypeRegistrator(LuaSettings::TypeOf());

namespace
{
    // The log globals: every argument as text (through __tostring), separated by single spaces,
    // logged as a literal message.
    int LogWithLevel(lua_State* L, LogLevel level)
    {
        const int count = lua_gettop(L);
        ke::string message;
        for (int i = 1; i <= count; ++i)
        {
            if (i > 1)
                message.append(" ");
            // luaL_callmeta pushes a result only when the metamethod exists. Each path through
            // this if leaves exactly one value on the stack, which the pop at the end of the loop
            // body removes, so the argument indices stay valid.
            if (luaL_callmeta(L, i, "__tostring"))
            {
                if (!lua_isstring(L, -1))
                    return luaL_error(L, "'__tostring' must return a string");
            }
            else
            {
                // Log(1, nil, true) gives "1 nil true"; a table without __tostring gives its type
                // name and address. Numbers are pushed as a copy because lua_tolstring converts a
                // number in place and would otherwise change the argument itself.
                switch (lua_type(L, i))
                {
                case LUA_TNUMBER:
                case LUA_TSTRING: lua_pushvalue(L, i); break;
                case LUA_TBOOLEAN: lua_pushstring(L, lua_toboolean(L, i) ? "true" : "false"); break;
                case LUA_TNIL: lua_pushstring(L, "nil"); break;
                default: lua_pushfstring(L, "%s: %p", luaL_typename(L, i), lua_topointer(L, i)); break;
                }
            }
            // The explicit length keeps strings with zero bytes inside them whole.
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            message.append(text, text + length);
            lua_pop(L, 1);
        }
        LogInternal(level, message);
        return 0;
    }

    int LuaPrint(lua_State* L) { return LogWithLevel(L, LogLevel::Log); }
    int LuaLogError(lua_State* L) { return LogWithLevel(L, LogLevel::Error); }
    int LuaLogWarning(lua_State* L) { return LogWithLevel(L, LogLevel::Warning); }
    int LuaLogCritical(lua_State* L) { return LogWithLevel(L, LogLevel::Critical); }
    int LuaLogVerbose(lua_State* L) { return LogWithLevel(L, LogLevel::Verbose); }

    int LuaAssert(lua_State* L)
    {
        // A call without arguments raises an argument error, while an explicit nil counts as a
        // failed assertion.
        luaL_checkany(L, 1);
        if (!lua_toboolean(L, 1))
        {
            const char* message = luaL_optstring(L, 2, "assertion failed!");
            // lua_error raises the message exactly as given; luaL_error would put the script
            // position in front of it.
            lua_pushstring(L, message);
            return lua_error(L);
        }
        // On success all arguments are returned, so a script can write local f = assert(load())
        // and keep every result.
        return lua_gettop(L);
    }

    const luaL_Reg funcs[] = {
        {"require", LuaSystem::LuaRequire},
        {"print", LuaPrint},
        {"Log", LuaPrint},
        {"LogError", LuaLogError},
        {"LogWarning", LuaLogWarning},
        {"LogCritical", LuaLogCritical},
        {"LogVerbose", LuaLogVerbose},
        {"assert", LuaAssert},
        {"vector", LuaVectorType::Construct},
        {"length", LuaVectorType::Length},
        {nullptr, nullptr},
    };

    int CallRegisteredFunction(lua_State* L)
    {
        // The closure holds an index into registeredFunctions instead of a pointer, since the
        // vector may move its elements as it grows. The range check covers a list that was cleared
        // in the meantime.
        LuaSystem* host = LuaSystem::Get();
        const int index = int(lua_tointeger(L, lua_upvalueindex(1)));
        if (!host || index < 0 || size_t(index) >= host->registeredFunctions.size())
            return luaL_error(L, "the function is no longer registered");
        // A copy: the call may register further functions.
        const ReflectedMethod method = host->registeredFunctions[size_t(index)];
        return LuaReflect::CallFunctionFromLua(L, method);
    }

    int Panic(lua_State* L)
    {
        // Reached only by an error raised outside a protected call. Lua ends the process once a
        // panic function returns, so the log line is all that can be done here.
        Log(LogLevel::Critical, "Unprotected error in a script: %s", LuaGuard::ErrorText(L, -1).c_str());
        return 0;
    }

    bool IsObjectType(ReflectedTypeBase* type)
    {
        // The walk starts at the type itself, so Object counts as an object type too; a null type
        // gives false.
        for (ReflectedTypeBase* t = type; t; t = t->GetParentType())
            if (t == Object::TypeOf())
                return true;
        return false;
    }

    tinystl::shared_ptr<Object> InstantiateObject(tinystl::shared_ptr<Object> original)
    {
        return Object::Instantiate(original);
    }

    // Scripts are sampled while a capture asks for it.
    bool IsSamplingWanted()
    {
        return (kprof::GetMode() & kprof::AUTOSAMPLING) != 0;
    }

    // Texture ids of the debug interface's renderer: the font atlas, or a live kgfx texture in
    // the low 16 bits with only renderer flags above them.
    bool IsLiveImGuiTexture(void* id)
    {
        const uintptr_t packed = reinterpret_cast<uintptr_t>(id);
        // The atlas id is compared whole and first, because it need not follow the packed layout
        // checked below.
        if (ImGui::GetCurrentContext() && id == ImGui::GetIO().Fonts->TexID)
            return true;
        // Bits 0 to 15 hold the handle and bits 16 to 23 the flags. For example 0x00010005 is
        // looked up as handle 5, while 0x01000005 has a bit above the flags and is refused before
        // the lookup.
        if (packed == 0 || (packed >> 24) != 0)
            return false;
        return kgfx::getTextureInfo(kgfx::TextureHandle{uint16_t(packed & 0xffff)}) != nullptr;
    }
}

LuaSystem::LuaSystem() = default;

LuaSystem::~LuaSystem()
{
    // TermLua closes the state through the guard, so the guard must go after it. After Term both
    // steps find nothing left to do.
    TermLua();
    delete guard;
}

bool LuaSystem::Init()
{
    // A settings file without script settings means the defaults, silently.
    if (Resources* resources = Resources::GetInternal())
    {
        // Only the first settings object found is used. The static cast relies on LoadAll having
        // been asked for this type.
        const ke::vector<tinystl::shared_ptr<Object>> found = resources->LoadAll("settings.asset", LuaSettings::TypeOf());
        if (!found.empty())
            settings = tinystl::static_pointer_cast<LuaSettings>(found[0]);
    }
    if (!settings)
        settings = tinystl::make_shared<LuaSettings>();
    return InitLua();
}

bool LuaSystem::InitLua()
{
    KPROFILE_FUNCTION();
    // The old machine has to be closed before the guard that owns its closing is replaced below.
    if (L)
        TermLua();
    compilerOptions = new LuaCompileOptions();
    // Optimize alone gives level 2, optimize with debug gives 1, and without optimize the level is
    // 0 whatever debug says.
    compilerOptions->optimizationLevel = settings && settings->optimize ? (settings->debug ? 1 : 2) : 0;
    compilerOptions->debugLevel = settings && settings->debug ? 2 : 0;
    compilerOptions->vectorCtor = "vector";

    LuaGuard::Limits limits;
    if (settings)
    {
        // Zero or negative settings keep the guard's own defaults, so they cannot switch a limit
        // off. Megabytes become bytes by the shift: 256 gives 268435456.
        limits.timeBudgetMs = settings->timeBudgetMs > 0.0f ? settings->timeBudgetMs : limits.timeBudgetMs;
        limits.memoryLimitBytes = settings->memoryLimitMB > 0 ? size_t(settings->memoryLimitMB) << 20 : limits.memoryLimitBytes;
    }
    delete guard;
    guard = new LuaGuard(limits);
    L = guard->NewState();
    if (!L)
    {
        Log(LogLevel::Error, "Failed to create the script machine");
        return false;
    }
    lua_atpanic(L, Panic);
    if (IsSamplingWanted())
        luaProfilerStart(L, 1000);
    if (!LuaDebugger::Init(L))
        return false;

    // Setup allocates and registers through calls that can raise Lua errors; outside a protected
    // call these would end in Panic.
    if (!RunProtected("Failed to set up the script machine", [this](lua_State*) { SetUpMachine(); }))
        return false;
    // The modules come last, since their top-level code may already use any of the globals
    // published above.
    RegisterAndRunAll();
    return true;
}

void LuaSystem::SetUpMachine()
{
    // Copies, because the lists are cleared here and filled again by the registrations below;
    // iterating over the lists themselves would not work.
    const ke::vector<ReflectedTypeBase*> simpleTypes = LuaReflect::registeredTypesSimpleInLua;
    const ke::vector<ReflectedTypeBase*> sharedTypes = LuaReflect::registeredTypesInLua;
    LuaReflect::registeredTypesSimpleInLua.clear();
    LuaReflect::registeredTypesInLua.clear();
    LuaReflect::registeredTypesSimpleMetaRefInLua.clear();

    // Each type once per machine: the types of the previous machine first, in their order, then
    // every registered type (re-registering every entry of the lists, duplicates included, would
    // make the lists and each reload grow with every reload).
    ke::unordered_set<ReflectedTypeBase*> done;
    // Object types are tested before enums, and the cast to the enum base is valid only behind
    // IsEnum. A type found both in an old list and among the registered types is handled at its
    // first appearance and skipped later.
    const auto registerOnce = [&](ReflectedTypeBase* type) {
        if (done.find(type) != done.end())
            return;
        done.insert(type);
        if (IsObjectType(type))
            LuaReflect::RegisterShared(L, type);
        else if (type->IsEnum())
            LuaReflect::RegisterEnum(L, static_cast<ReflectedTypeEnumBase*>(type));
        else
            LuaReflect::Register(L, type);
    };
    for (ReflectedTypeBase* type : simpleTypes)
        registerOnce(type);
    for (ReflectedTypeBase* type : sharedTypes)
        registerOnce(type);
    for (ReflectedTypeBase* type : GameLibraryStaticStorage::Get().GetRegisteredTypes())
        registerOnce(type);

    // The libraries come after the types: a type named like a library ("string") leaves the
    // library in place.
    LuaSandbox::OpenLibraries(L);
    LuaVectorType::Register(L);
    // With a null library name luaL_register writes into the table on top of the stack, here the
    // globals. Running after OpenLibraries, it lets the host's print, assert and require replace
    // any globals of those names.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    luaL_register(L, nullptr, funcs);
    lua_pop(L, 1);
    ImGuiLua::SetTextureValidator(IsLiveImGuiTexture);
    LoadImguiBindings(L);

    RegisterFunction(GenerateMethodBinding("Instantiate", types<tinystl::shared_ptr<Object>, void, tinystl::shared_ptr<Object>>{},
                                           &InstantiateObject, ""));
    // Publishes what was registered before this machine existed. The entries go in list order, so
    // for equal names the later registration wins.
    for (size_t i = 0; i < registeredFunctions.size(); ++i)
        RegisterFunctionInternal(int(i));
    for (size_t i = 0; i < registeredGlobalObjects.size(); ++i)
        RegisterGlobalObjectInternal(int(i));
    for (size_t i = 0; i < registeredRawGlobalObjects.size(); ++i)
        RegisterRawGlobalObjectInternal(int(i));
}

void LuaSystem::TermLua()
{
    // Without a machine only the compile options can be left over, as when NewState failed after
    // they were created.
    if (!L)
    {
        delete compilerOptions;
        compilerOptions = nullptr;
        return;
    }
    // Everything that refers to the state lets go of it while it is still open: profiler,
    // debugger, object references, reflection data and the identity map. Closing first would leave
    // them with a dead state.
    luaProfilerStop();
    LuaDebugger::Term();
    LuaObjectRef::HandleLuaStateDestroyed(L);
    LuaReflect::OnMachineClosing();
    sharedPointersInLua.clear();
    guard->Close(L);
    // The Register methods and RunProtectedBody test this pointer, so from here on they store or
    // refuse instead of touching the closed state.
    L = nullptr;
    allLuaAssets.clear();
    compiledCode.clear();
    currentRequireStack.clear();
    delete compilerOptions;
    compilerOptions = nullptr;
}

void LuaSystem::Update()
{
    // The reload comes first, and it may leave no machine behind, hence the check of L after it.
    if (Input::GetKeyDown(SDL_SCANCODE_F7) || needToReloadScripts)
        ReloadScripts();
    LuaDebugger::Update();
    if (!L)
        return;
    // Checked at each update, so a capture that starts or ends while the machine is running is
    // followed without a reload.
    if (IsSamplingWanted())
        luaProfilerStart(L, 1000);
    else
        luaProfilerStop();
    // A collection step can run finalizers, which may raise, so it is protected. It precedes the
    // sweep so that references it gives up already count there.
    RunProtected("Script garbage collection failed", [](lua_State* state) { lua_gc(state, LUA_GCSTEP, 65536); });
    for (auto it = sharedPointersInLua.begin(); it != sharedPointersInLua.end();)
    {
        // lock() adds a temporary owner of its own, so a count of 2 means a single other owner is
        // left. A destroyed object locks to an empty pointer with count 0 and is dropped as well.
        const bool expired = !it->second.ref || it->second.object.lock().use_count() <= 2;
        if (expired)
            it = sharedPointersInLua.erase(it);
        else
            ++it;
    }
}

void LuaSystem::Term()
{
    // The machine goes first, because its closures index into registeredFunctions and its globals
    // may point at the registered objects. Unlike TermLua alone, this also forgets the
    // registrations, so a later Init starts with empty lists.
    TermLua();
    sharedPointersInLua.clear();
    registeredGlobalObjects.clear();
    registeredRawGlobalObjects.clear();
    registeredFunctions.clear();
    LuaReflect::registeredTypesSimpleInLua.clear();
    LuaReflect::registeredTypesInLua.clear();
    delete guard;
    guard = nullptr;
}

void LuaSystem::RegisterFunction(const ReflectedMethod& method)
{
    // Stored before it is published, as the publishing step finds the method by its index, the
    // last one. If publishing fails the error is logged and the entry stays for the next machine.
    registeredFunctions.push_back(method);
    if (L)
        RunProtected("Failed to publish a function", [this](lua_State*) { RegisterFunctionInternal(int(registeredFunctions.size()) - 1); });
}

void LuaSystem::RegisterGlobalObject(const ke::string& name, const tinystl::shared_ptr<Object>& object)
{
    // The stored pointer keeps the object alive until Term, even when scripts no longer use it.
    registeredGlobalObjects.push_back(tinystl::pair<ke::string, tinystl::shared_ptr<Object>>(name, object));
    if (L)
        RunProtected("Failed to publish an object", [this](lua_State*) { RegisterGlobalObjectInternal(int(registeredGlobalObjects.size()) - 1); });
}

void LuaSystem::RegisterRawGlobalObject(const ke::string& name, ReflectedTypeBase* type, void* object)
{
    // The address is stored without ownership and pushed again into each new machine, so the
    // object must stay valid until Term clears the list.
    registeredRawGlobalObjects.push_back(tinystl::pair<ke::string, tinystl::pair<ReflectedTypeBase*, void*>>(name, tinystl::pair<ReflectedTypeBase*, void*>(type, object)));
    if (L)
        RunProtected("Failed to publish a system", [this](lua_State*) { RegisterRawGlobalObjectInternal(int(registeredRawGlobalObjects.size()) - 1); });
}

void LuaSystem::RegisterFunctionInternal(int index)
{
    if (index < 0 || size_t(index) >= registeredFunctions.size())
        return;
    // The index becomes the closure's only upvalue, which CallRegisteredFunction reads back to
    // find the method.
    lua_pushinteger(L, index);
    lua_pushcclosure(L, CallRegisteredFunction, 1);
    lua_setglobal(L, registeredFunctions[size_t(index)].name);
}

void LuaSystem::RegisterGlobalObjectInternal(int index)
{
    if (index < 0 || size_t(index) >= registeredGlobalObjects.size())
        return;
    LuaReflect::Push(L, registeredGlobalObjects[size_t(index)].second);
    lua_setglobal(L, registeredGlobalObjects[size_t(index)].first.c_str());
}

void LuaSystem::RegisterRawGlobalObjectInternal(int index)
{
    if (index < 0 || size_t(index) >= registeredRawGlobalObjects.size())
        return;
    const auto& entry = registeredRawGlobalObjects[size_t(index)];
    LuaReflect::PushRawPointer(L, entry.second.first, entry.second.second);
    lua_setglobal(L, entry.first.c_str());
}

// The template RunProtected wraps any callable in a ProtectedBody, so this one function serves
// them all. Without a machine the body is not run and the result is false.
bool LuaSystem::RunProtectedBody(const char* what, ProtectedBody& body)
{
    if (!L)
        return false;
    struct Call
    {
        static int Run(lua_State* state)
        {
            ProtectedBody* protectedBody = static_cast<ProtectedBody*>(lua_touserdata(state, 1));
            // The pointer is popped so that the body starts with an empty stack of its own.
            lua_pop(state, 1);
            protectedBody->Run(state);
            return 0;
        }
    };
    // Inside a call from a script the script's own state runs; the main state may be suspended
    // in a resume.
    lua_State* state = runningState ? runningState : L;
    const int top = lua_gettop(state);
    // An error can cut a script off between a Begin and its End. This mark lets EndScriptCall
    // below close what was opened since, on failure and on success alike.
    const ImGuiLua::ScriptCall imguiCall = ImGuiLua::BeginScriptCall();
    const int status = guard->CallC(state, &Call::Run, &body);
    if (status != 0)
    {
        // The text must be taken before lua_settop below drops the error value from the stack.
        const ke::string error = LuaGuard::ErrorText(state, -1);
        if (what)
            LogInternal(LogLevel::Error, ke::string(what) + ke::string(": ") + error);
        else
            LogInternal(LogLevel::Error, error);
    }
    lua_settop(state, top);
    const std::string leftOpen = ImGuiLua::EndScriptCall(imguiCall);
    if (!leftOpen.empty())
        LogInternal(LogLevel::Error, ke::string("A script left Dear ImGui scopes open; closed: ") + ke::string(leftOpen.c_str()));
    return status == 0;
}

bool LuaSystem::LastEntryTimedOut() const
{
    return guard && guard->StoppedByBudget();
}
