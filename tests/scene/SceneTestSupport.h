#pragma once
// Fixtures of the scene tests: components whose hooks run scripted actions and write a shared
// journal, test scene systems, and a small document loader standing in for the asset database.

#include <functional>
#include <string>
#include <vector>
#include "RecordedRequests.h"
#include "TestSupport.h"
#include "KEngine/AssetNameService.h"
#include "KEngine/Component.h"
#include "KEngine/GameObject.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneSystem.h"
#include "KEngine/SerializationContext.h"

// "<name>.<hook>" for every hook call of the scripted components, in call order.
std::vector<std::string>& Journal();
int JournalCount(const std::string& entry);

// Registers every statically recorded type by name (once per process).
void EnsureTypesRegistered();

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

// Reads documents written by SerializationContext: "$id" references resolve inside the document;
// every object's after-load callback runs once the references are set, scenes last.
class DocumentLoader final : public AssetNameService, public AssetLoadingHandle
{
public:
    DocumentLoader();
    ~DocumentLoader();

    // Makes and reads every entry of the document except `skipKeys`, then resolves every pending
    // reference (also those requested before the call) and runs the callbacks. The first object.
    tinystl::shared_ptr<Object> Load(const kyaml::NodeRef& document, const std::vector<std::string>& skipKeys = {});
    // Loads a document given as YAML text.
    tinystl::shared_ptr<Object> LoadText(const std::string& yaml);

    ke::string_view GetAssetUID(tinystl::shared_ptr<Object>) const override { return ke::string_view(); }
    tinystl::shared_ptr<Object> FindSharedPtrFromRaw(const Object*) override { return tinystl::shared_ptr<Object>(); }
    ke::string_view GetAssetFilePath(tinystl::shared_ptr<Object>) override { return ke::string_view(); }
    tinystl::shared_ptr<Object> DeserializeFromYAMLInternal(const kyaml::NodeRef& node) override { return Load(node); }

    void RequestObjectPtr(tinystl::shared_ptr<Object>* target, ReflectedTypeBase* type, const ke::string_view& text) override;
    void MarkObjectAsOwned(const ke::string_view&) override {}
    void MoveRequestedPointers(void* from, size_t size, void* to) override;
    void IgnoreRequestedPointers(void* from, size_t size) override;

private:
    using Request = RecordedRequest;
    std::vector<Request> requests;
};

// The YAML text of `object`'s document as it is stored (not in the merging mode of copies).
std::string WriteDocument(const tinystl::shared_ptr<Object>& object);
