/*
 * Ties a component to an instance table created by its Lua module and forwards engine callbacks to
 * that table's methods. OnEnable sets the order: InitLua fills ref, HasMethod then decides which
 * updates and which trigger subscription are wanted, and the script's own OnEnable runs after
 * that. Forwarded calls go through CallWithArguments, which does nothing while ref is empty, so
 * TermLua alone silences the script side. The two reload handlers repeat this teardown and rebuild
 * around a change of Lua machine, so the component holds no ref into the old one.
 */
#include "KEngine/Lua/LuaComponent.h"

#include <string.h>
#include <lua.hpp>
#include "KEngine/GameObject.h"
#include "KEngine/Logging.h"
#include "KEngine/Lua/LuaObjectRef.h"
#include "KEngine/Lua/LuaReflect.h"
#include "KEngine/Lua/LuaScript.h"
#include "KEngine/Lua/LuaSystem.h"
#include "KEngine/Physics/PhysicsEvents.h"
#include "KEngine/Physics/RigidBody.h"
#include "KEngine/Profiler.h"
#include "KEngine/StringsStorage.h"

ReflectedTypeBase* LuaComponent::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<LuaComponent>(staticType, "LuaComponent", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<LuaComponent, Component>(type);
        type->AddAttribute<ComponentAttribute>(true, true);
        // Only the script and its editor values are reflected; ref, the event handles and the
        // trigger subscription are run-time state that OnEnable sets up again.
        ReflectUtils::AddVar(type, "script", &LuaComponent::script);
        ReflectUtils::AddVar(type, "genericObject", &LuaComponent::genericObject);
    });
}

static TypeRegistrator luaComponentRegistrator(LuaComponent::TypeOf());

namespace
{
    // The profiler scope of one call: "<debug name>:<method>", at most 255 characters, interned.
    const char* ScopeName(const ke::string& debugName, const char* funcName)
    {
        char buffer[256];
        // A 20-character name leaves room for the colon and 234 characters of the method; a
        // 300-character name is cut to 255 and leaves room for neither. Index 255 stays free for
        // the terminator in both cases.
        const size_t nameLength = debugName.size() < 255 ? debugName.size() : 255;
        memcpy(buffer, debugName.c_str(), nameLength);
        size_t length = nameLength;
        if (length < 255)
            buffer[length++] = ':';
        for (const char* c = funcName; *c && length < 255; ++c)
            buffer[length++] = *c;
        buffer[length] = '\0';
        return StringsStorage::Get(buffer);
    }

    void SetFlag(Component& component, Component::FLAGS flag, bool set)
    {
        // Read, change one bit and write back, so the component's other flags survive.
        const uint32_t flags = uint32_t(component.GetFlags());
        component.SetFlags(Component::FLAGS(set ? (flags | flag) : (flags & ~uint32_t(flag))));
    }
}

LuaComponent::~LuaComponent()
{
    // The subscribed lambdas capture a raw this, so they have to be gone before the members they
    // use are destroyed.
    UnsubscribeTrigger();
    if (LuaSystem* host = LuaSystem::Get())
    {
        host->onBeforeScriptsReloading.Unsubscribe(onBeforeScriptsReloadingHandler);
        host->onAfterScriptsReloading.Unsubscribe(onAfterScriptsReloadingHandler);
    }
    TermLua();
}

ke::string LuaComponent::GetDbgName() const
{
    return ke::string("LuaComponent '") + (script ? script->name : ke::string()) + ke::string("'");
}

void LuaComponent::InitLua()
{
    LuaSystem* host = LuaSystem::Get();
    // An existing ref makes a repeated call a no-op, so one component never holds two instances;
    // without a script or a machine ref simply stays empty.
    if (ref || !script || !host || !host->L)
        return;
    const tinystl::shared_ptr<Object> self = Component::ToShared(static_cast<Component*>(this));
    if (!self)
        return;
    tinystl::shared_ptr<LuaObjectRef> bound;
    const bool built = host->RunProtected(nullptr, [&](lua_State* L) {
        // The lookup reads the registry of this one machine, so after a reload the first component
        // to get here registers the type again.
        luaL_getmetatable(L, TypeOf()->GetName());
        if (!lua_istable(L, -1))
            LuaReflect::RegisterShared(L, TypeOf());
        lua_pop(L, 1);
        // Besides returning false for an unknown module, this raises when the registry holds a
        // text in the module's place. On the early return bound is still empty, so ref stays null
        // whatever RunProtected reports.
        if (!host->PushModule(L, script->name.c_str()))
        {
            Log(LogLevel::Error, "No lua module with name %s", script->name.c_str());
            return;
        }
        const int module = lua_gettop(L);
        lua_getfield(L, module, "new");
        lua_pushvalue(L, module);
        // 'new' gets two arguments in every case; the second is an explicit nil when no Lua
        // reference exists for this component yet.
        if (tinystl::shared_ptr<LuaObjectRef> existing = LuaReflect::TryGetRef(L, self))
            existing->PushToStack(L);
        else
            lua_pushnil(L);
        lua_call(L, 2, 1);
        if (!lua_istable(L, -1))
            luaL_error(L, "'new' of module '%s' returned %s instead of a table", script->name.c_str(), luaL_typename(L, -1));
        const int instance = lua_gettop(L);
        bound = LuaReflect::Bind(L, self, instance);
        // Written after 'new' has returned, so an editor value replaces a default that 'new' gave
        // the same field. lua_settable honours __newindex, so a write can run script code and
        // raise.
        if (genericObject.type)
        {
            for (const ReflectedField& field : genericObject.type->fields)
            {
                lua_pushstring(L, field.name.c_str());
                LuaReflect::PushToLua(L, field.type, field.GetPtr(genericObject.data));
                lua_settable(L, instance);
            }
        }
    });
    // A failed editor-field write leaves no half-built instance.
    if (built)
        ref = bound;
    // Disabling waits until the protected call has ended, so SetEnabled does not run inside the
    // stopped entry.
    if (!built && host->LastEntryTimedOut())
    {
        Log(LogLevel::Error, "%s: 'new' ran past its time budget; the component is disabled", GetDbgName().c_str());
        SetEnabled(false);
    }
}

void LuaComponent::TermLua()
{
    // Drops only this component's share; the Lua value stays referenced while another shared_ptr
    // to the same LuaObjectRef exists.
    ref.reset();
}

bool LuaComponent::CallWithArguments(const char* funcName, int (*pushArguments)(lua_State*, void*), void* user)
{
    KPROFILE_SCOPE_DYNAMIC(ScopeName(GetDbgName(), funcName));
    LuaSystem* host = LuaSystem::Get();
    if (!ref || !host || !host->L)
        return false;
    const bool succeeded = host->RunProtected(nullptr, [&](lua_State* L) {
        ref->PushToStack(L);
        const int instance = lua_gettop(L);
        lua_getfield(L, instance, funcName);
        // A missing method is not an error: the lambda just returns, which makes every callback
        // optional for a script.
        if (lua_isnil(L, -1))
            return;
        // The instance goes in front as self, hence arguments + 1 below: OnTriggerEnter pushes one
        // event and calls with two values, Update pushes nothing and calls with one.
        lua_pushvalue(L, instance);
        const int arguments = pushArguments ? pushArguments(L, user) : 0;
        lua_call(L, arguments + 1, 0);
    });
    // The IsEnabled test keeps a component that is already disabled from being logged and disabled
    // a second time. Ordinary script errors do not enter this branch.
    if (!succeeded && host->LastEntryTimedOut() && IsEnabled())
    {
        Log(LogLevel::Error, "%s: '%s' ran past its time budget; the component is disabled", GetDbgName().c_str(), funcName);
        SetEnabled(false);
    }
    return succeeded;
}

void LuaComponent::Call(const char* funcName)
{
    CallWithArguments(funcName, nullptr, nullptr);
}

bool LuaComponent::HasMethod(const char* funcName)
{
    LuaSystem* host = LuaSystem::Get();
    if (!ref || !host || !host->L)
        return false;
    bool found = false;
    host->RunProtected(nullptr, [&](lua_State* L) {
        ref->PushToStack(L);
        // lua_getfield follows __index, so a method inherited through a metatable counts too. The
        // test is for non-nil, not for a function, and an error during the lookup leaves found
        // false.
        lua_getfield(L, -1, funcName);
        found = !lua_isnil(L, -1);
    });
    return found;
}

void LuaComponent::OnTriggerEnter(const OnTriggerEnterEvent& event)
{
    // Capturing event by reference is enough because the adapter runs before Call returns.
    Call("OnTriggerEnter", [&event](lua_State* L) {
        LuaReflect::PushToLua(L, OnTriggerEnterEvent::TypeOf(), &event);
        return 1;
    });
}

void LuaComponent::RenderUpdate() { Call("RenderUpdate"); }
void LuaComponent::Update() { Call("Update"); }
void LuaComponent::OnValidate() { Call("OnValidate"); }
void LuaComponent::OnDrawGizmos() { Call("OnDrawGizmos"); }

void LuaComponent::UnsubscribeTrigger()
{
    // The body is held weakly, so it may be gone before this component; then there is nothing to
    // unsubscribe from and only the stored handle is reset.
    if (tinystl::shared_ptr<RigidBody> body = triggerBody.lock())
        body->onTriggerEnter.Unsubscribe(triggerHandler);
    triggerBody = tinystl::weak_ptr<RigidBody>();
    triggerHandler = GameEventHandle();
}

void LuaComponent::OnEnable()
{
    InitLua();
    const bool bound = ref != nullptr;
    // The ignore flag is the inverse of having the method: a script without RenderUpdate, or a
    // component without an instance, is marked to be skipped. It is worked out anew on each
    // enable, since the script may have changed.
    SetFlag(*this, IGNORE_RENDER_UPDATE, !(bound && HasMethod("RenderUpdate")));
    SetFlag(*this, IGNORE_UPDATE, !(bound && HasMethod("Update")));

    // Removing the previous subscription first keeps a repeated enable from delivering each
    // trigger event twice.
    UnsubscribeTrigger();
    if (bound && HasMethod("OnTriggerEnter"))
    {
        if (tinystl::shared_ptr<GameObject> owner = gameObject())
        {
            tinystl::shared_ptr<RigidBody> body = tinystl::static_pointer_cast<RigidBody>(owner->GetComponent(RigidBody::TypeOf()));
            if (body)
            {
                triggerHandler = body->onTriggerEnter.Subscribe([this](const OnTriggerEnterEvent& event) { OnTriggerEnter(event); });
                triggerBody = body;
            }
        }
    }

    Call("OnEnable");
    LuaSystem* host = LuaSystem::Get();
    // The script's OnEnable may have disabled this component, for example by running out of time.
    // Subscribing then would leave reload handlers on a disabled component, which the next reload
    // would bring back to life.
    if (IsEnabled() && host)
    {
        onBeforeScriptsReloadingHandler = host->onBeforeScriptsReloading.Subscribe([this]() {
            // OnDisable needs the old instance, so it is called before TermLua drops it.
            Call("OnDisable");
            TermLua();
            onBeforeReloadingCalled = true;
        });
        onAfterScriptsReloadingHandler = host->onAfterScriptsReloading.Subscribe([this]() {
            // A component enabled between the two reload events has already built its instance and
            // called OnEnable; without this test it would get a second OnEnable.
            if (!onBeforeReloadingCalled)
                return;
            InitLua();
            Call("OnEnable");
            onBeforeReloadingCalled = false;
        });
    }
}

void LuaComponent::OnDisable()
{
    // The script hears of the disable while ref still exists; after TermLua the call would do
    // nothing.
    Call("OnDisable");
    if (LuaSystem* host = LuaSystem::Get())
    {
        host->onBeforeScriptsReloading.Unsubscribe(onBeforeScriptsReloadingHandler);
        host->onAfterScriptsReloading.Unsubscribe(onAfterScriptsReloadingHandler);
    }
    UnsubscribeTrigger();
    TermLua();
}

void LuaComponent::OnAfterDeserializeCallback()
{
    if (!script)
    {
        genericObject = GenericObject();
        return;
    }
    tinystl::shared_ptr<ReflectedGenericObject> editorType = tinystl::static_pointer_cast<ReflectedGenericObject>(script->luaEditorType);
    // The stored values already have the layout of the script's current editor type, so they are
    // kept as they are.
    if (genericObject.type.get() == editorType.get())
        return;
    // The old values are moved aside because genericObject is about to be rebuilt with the new
    // layout and still needs them as a source.
    GenericObject previous = static_cast<GenericObject&&>(genericObject);
    genericObject = editorType ? GenericObject(editorType) : GenericObject();
    if (!editorType || !previous.type)
        return;
    for (const ReflectedField& field : genericObject.type->fields)
    {
        for (const ReflectedField& old : previous.type->fields)
        {
            // A value carries over only if both name and type match. If speed stays a float but hp
            // changes from int to float, speed is copied and hp keeps what the new object was
            // constructed with. Comparing sizes first keeps memcmp within both names.
            if (old.type == field.type && old.name.size() == field.name.size() &&
                memcmp(old.name.c_str(), field.name.c_str(), field.name.size()) == 0)
                field.type->CopyAssign(field.GetPtr(genericObject.data), old.GetPtr(previous.data));
        }
    }
}

bool LuaDebugger::Init(lua_State* L)
{
    (void)L;
    return true;
}

void LuaDebugger::OnNewModuleLoaded(const char* moduleName)
{
    (void)moduleName;
}

void LuaDebugger::Update() {}
void LuaDebugger::Term() {}
