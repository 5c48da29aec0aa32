#pragma once
// A script module instance on a game object. Enabling builds the instance with the module's
// `new(module, existing)`, hands it the stored editor-field values and calls its "OnEnable";
// each scene callback is forwarded by name to the instance's method of the same name, trigger
// events of the object's rigid body to "OnTriggerEnter". A script reload tears the instance down
// and builds it again. Every call into the script is one protected entry: an error is logged
// and the component keeps running, while a call stopped by the time budget disables the
// component with an Error.

#include "KEngine/Component.h"
#include "KEngine/GameEvent.h"
#include "KEngine/GenericObject.h"

struct lua_State;
class LuaObjectRef;
class LuaScript;
class RigidBody;
struct OnTriggerEnterEvent;

class LuaComponent : public Component, public IOnAfterDeserializeCallback
{
    KE_REFLECTED_OBJECT()

    tinystl::shared_ptr<LuaScript> script;
    GenericObject genericObject;
    GameEventHandle onBeforeScriptsReloadingHandler;
    GameEventHandle onAfterScriptsReloadingHandler;
    bool onBeforeReloadingCalled = false;
    tinystl::shared_ptr<LuaObjectRef> ref;

    ~LuaComponent() override;

    ke::string GetDbgName() const override;
    void RenderUpdate() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnValidate() override;
    void OnDrawGizmos() override;
    void OnAfterDeserializeCallback() override;

    void InitLua();
    void TermLua();
    // Calls the instance's method funcName with the arguments pushArguments pushes (inside the
    // protected entry); nothing without an instance or without such a method.
    template <class PushArguments>
    void Call(const char* funcName, PushArguments&& pushArguments);
    void Call(const char* funcName);
    bool HasMethod(const char* funcName);
    void OnTriggerEnter(const OnTriggerEnterEvent& event);

private:
    bool CallWithArguments(const char* funcName, int (*pushArguments)(lua_State*, void*), void* user);
    void UnsubscribeTrigger();

    // The trigger subscription of the last enable: removed on disable and destruction, so a gone
    // or re-enabled component is never called twice or after its end.
    tinystl::weak_ptr<RigidBody> triggerBody;
    GameEventHandle triggerHandler;
};

// Hooks for a script debugger; none is built, so they do nothing.
class LuaDebugger
{
public:
    static bool Init(lua_State* L);
    static void OnNewModuleLoaded(const char* moduleName);
    static void Update();
    static void Term();
};

template <class PushArguments>
void LuaComponent::Call(const char* funcName, PushArguments&& pushArguments)
{
    struct Adapter
    {
        static int Push(lua_State* L, void* user) { return (*static_cast<PushArguments*>(user))(L); }
    };
    CallWithArguments(funcName, &Adapter::Push, &pushArguments);
}
