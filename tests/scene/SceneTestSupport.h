#pragma once
// Fixtures of the scene tests: components whose hooks run scripted actions and write a shared
// journal, test scene systems; documents load through the engine's asset database (LoadingDatabase).

#include <functional>
#include <string>
#include <vector>
#include "LoadingDatabase.h"
#include "TestSupport.h"
#include "KEngine/Component.h"
#include "KEngine/GameObject.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneSystem.h"
#include "KEngine/SerializationContext.h"

// "<name>.<hook>" for every hook call of the scripted components, in call order.
std::vector<std::string>& Journal();
int JournalCount(const std::string& entry);

// Has Update and RenderUpdate; each hook logs, then runs its action when one is set.
class ScriptedComponent : public Component
{
    KE_REFLECTED_OBJECT()

    using Action = std::function<void(ScriptedComponent&)>;
    std::string name;
    Action onUpdate, onRenderUpdate, onEnable, onDisable;

    void Update() override;
    void RenderUpdate() override;
    void OnEnable() override;
    void OnDisable() override;
};

// A second scripted type (own update sets), with an ExecuteInEditModeAttribute.
class OtherScriptedComponent : public ScriptedComponent
{
    KE_REFLECTED_OBJECT()
};

// Declares no per-step work and has a stored field.
class PlainComponent : public Component
{
    KE_REFLECTED_OBJECT()

    int value = 0;
    tinystl::shared_ptr<Component> link;
};

// Counts the calls of the scene's systems; the base type is what lookups by base find.
class CountingSceneSystemBase : public SceneSystemBase
{
public:
    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() override { return TypeOf(); }
};

class CountingSceneSystem : public CountingSceneSystemBase
{
public:
    static int inits, updates, renderUpdates, terms, destroyed;
    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() override { return TypeOf(); }
    ~CountingSceneSystem() override;
    bool Init() override;
    void Update() override;
    void RenderUpdate() override;
    void Term() override;
};

tinystl::shared_ptr<ScriptedComponent> MakeScripted(const std::string& name);
tinystl::shared_ptr<GameObject> MakeObject(const char* tag = "");
tinystl::shared_ptr<Scene> MakeInitedScene(bool editMode = false);
// An object tagged `tag` with one scripted component named after it.
tinystl::shared_ptr<GameObject> MakeScriptedObject(const char* tag, tinystl::shared_ptr<ScriptedComponent>* component = nullptr);

// The YAML text of `object`'s document as it is stored (not in the merging mode of copies).
std::string WriteDocument(const tinystl::shared_ptr<Object>& object);
