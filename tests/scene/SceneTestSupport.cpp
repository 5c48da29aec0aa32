#include "SceneTestSupport.h"

#include <algorithm>

#include <kyaml/kyaml.h>
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Reflect.h"
#include "KEngine/Serialization.h"
#include "KEngine/YamlUtils.h"
#include "KEngine/SimpleFieldAttributes.h"

std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

int JournalCount(const std::string& entry)
{
    int count = 0;
    for (const std::string& line : Journal())
        count += line == entry ? 1 : 0;
    return count;
}

void EnsureTypesRegistered()
{
    static bool inited = GameLibraryStaticStorage::Get().Init();
    (void)inited;
}

// ---------------------------------------------------------------------------

ReflectedTypeBase* ScriptedComponent::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<ScriptedComponent>(staticType, "ScriptedComponent", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<ScriptedComponent, Component>(type);
        type->AddAttribute<ComponentAttribute>(true, true);
    });
}

static void RunHook(ScriptedComponent& c, const char* hook, const ScriptedComponent::Action& action)
{
    Journal().push_back(c.name + "." + hook);
    if (action)
        action(c);
}

void ScriptedComponent::Update()
{
    RunHook(*this, "Update", onUpdate);
}

void ScriptedComponent::RenderUpdate()
{
    RunHook(*this, "RenderUpdate", onRenderUpdate);
}

void ScriptedComponent::OnEnable()
{
    RunHook(*this, "OnEnable", onEnable);
}

void ScriptedComponent::OnDisable()
{
    RunHook(*this, "OnDisable", onDisable);
}

ReflectedTypeBase* OtherScriptedComponent::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<OtherScriptedComponent>(staticType, "OtherScriptedComponent", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<OtherScriptedComponent, ScriptedComponent>(type);
        type->AddAttribute<ComponentAttribute>(true, true);
        type->AddAttribute<ExecuteInEditModeAttribute>();
    });
}

ReflectedTypeBase* PlainComponent::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<PlainComponent>(staticType, "PlainComponent", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<PlainComponent, Component>(type);
        type->AddAttribute<ComponentAttribute>(false, false);
        ReflectUtils::AddVar(type, "value", &PlainComponent::value);
        ReflectUtils::AddVar(type, "link", &PlainComponent::link);
    });
}

static TypeRegistrator scriptedRegistrator(ScriptedComponent::TypeOf());
static TypeRegistrator otherScriptedRegistrator(OtherScriptedComponent::TypeOf());
static TypeRegistrator plainRegistrator(PlainComponent::TypeOf());

// ---------------------------------------------------------------------------

int CountingSceneSystem::inits = 0;
int CountingSceneSystem::updates = 0;
int CountingSceneSystem::renderUpdates = 0;
int CountingSceneSystem::terms = 0;
int CountingSceneSystem::destroyed = 0;

ReflectedTypeBase* CountingSceneSystemBase::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<CountingSceneSystemBase>(staticType, "CountingSceneSystemBase", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<CountingSceneSystemBase, SystemBase>(type);
    });
}

ReflectedTypeBase* CountingSceneSystem::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<CountingSceneSystem>(staticType, "CountingSceneSystem", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<CountingSceneSystem, CountingSceneSystemBase>(type);
    });
}

CountingSceneSystem::~CountingSceneSystem()
{
    destroyed++;
}

bool CountingSceneSystem::Init()
{
    inits++;
    return true;
}

void CountingSceneSystem::Update()
{
    updates++;
}

void CountingSceneSystem::RenderUpdate()
{
    renderUpdates++;
}

void CountingSceneSystem::Term()
{
    terms++;
}

// A system without a type of its own is never kept.
class TypelessSceneSystem : public SceneSystemBase
{
public:
    ReflectedTypeBase* GetType() override { return nullptr; }
};

static SceneSystemRegistrator<CountingSceneSystem> countingSystemRegistrator("CountingSceneSystem");
static SceneSystemRegistrator<CountingSceneSystem> duplicateSystemRegistrator("CountingSceneSystemAgain");
static SceneSystemRegistrator<TypelessSceneSystem> typelessSystemRegistrator("TypelessSceneSystem");

// ---------------------------------------------------------------------------

tinystl::shared_ptr<ScriptedComponent> MakeScripted(const std::string& name)
{
    tinystl::shared_ptr<ScriptedComponent> c = tinystl::make_shared<ScriptedComponent>();
    c->name = name;
    return c;
}

tinystl::shared_ptr<GameObject> MakeObject(const char* tag)
{
    tinystl::shared_ptr<GameObject> go = tinystl::make_shared<GameObject>();
    go->tag = tag;
    return go;
}

tinystl::shared_ptr<GameObject> MakeScriptedObject(const char* tag, tinystl::shared_ptr<ScriptedComponent>* component)
{
    auto go = MakeObject(tag);
    auto c = MakeScripted(tag);
    go->AddComponent(c);
    if (component)
        *component = c;
    return go;
}

tinystl::shared_ptr<Scene> MakeInitedScene(bool editMode)
{
    tinystl::shared_ptr<Scene> scene = tinystl::make_shared<Scene>();
    scene->Init(editMode);
    return scene;
}

// ---------------------------------------------------------------------------

DocumentLoader::DocumentLoader()
{
    EnsureTypesRegistered();
    AssetNameService::Set(this);
}

DocumentLoader::~DocumentLoader()
{
    AssetNameService::Set(nullptr);
}

tinystl::shared_ptr<Object> DocumentLoader::Load(const kyaml::NodeRef& node, const std::vector<std::string>& skipKeys)
{
    kyaml::Tree document;
    YamlUtils::DuplicateSerialized(node, document.Root(), true);
    struct Loaded
    {
        std::string id;
        tinystl::shared_ptr<Object> object;
    };
    std::vector<Loaded> loaded;
    SerializationInfoStorage& registry = GameLibraryStaticStorage::Get().GetSerializationInfoStorage();
    for (kyaml::NodeRef entry : document.Root().Children())
    {
        const std::string key(entry.Key());
        if (std::find(skipKeys.begin(), skipKeys.end(), key) != skipKeys.end())
            continue;
        const size_t split = key.rfind('$');
        ReflectedTypeBase* type = split == std::string::npos ? nullptr : registry.GetTypeByName(ke::string(key.c_str(), split));
        if (!type)
            continue;
        tinystl::shared_ptr<Object> object = tinystl::reinterpret_pointer_cast<Object>(type->MakeShared());
        loaded.push_back({key.substr(split + 1), object});
        SerializationContext context(entry);
        context.databaseHandle = this;
        type->Deserialize(context, object.get());
    }
    std::vector<Request> pending;
    pending.swap(requests);
    for (const Request& request : pending)
    {
        if (!request.target || request.text.empty() || request.text[0] != '$')
            continue;
        for (const Loaded& candidate : loaded)
        {
            if (candidate.id == request.text.substr(1) && ReflectedTypeBase::IsAssignable(request.type, candidate.object->GetType()))
                *request.target = candidate.object;
        }
    }
    for (int scenesPass = 0; scenesPass < 2; ++scenesPass)
    {
        for (const Loaded& entry : loaded)
        {
            const bool isScene = ReflectedTypeBase::IsAssignable(Scene::TypeOf(), entry.object->GetType());
            if (isScene == (scenesPass == 1))
                entry.object->GetType()->CallOnAfterDeserializeCallback(entry.object.get());
        }
    }
    return loaded.empty() ? tinystl::shared_ptr<Object>() : loaded[0].object;
}

tinystl::shared_ptr<Object> DocumentLoader::LoadText(const std::string& yaml)
{
    kyaml::Tree tree;
    REQUIRE(kyaml::Parse(tree, yaml, "test.asset"));
    return Load(tree.Root());
}

void DocumentLoader::RequestObjectPtr(tinystl::shared_ptr<Object>* target, ReflectedTypeBase* type, const ke::string_view& text)
{
    requests.push_back({target, type, std::string(text.data(), text.size())});
}

void DocumentLoader::MoveRequestedPointers(void* from, size_t size, void* to)
{
    MoveRecordedRequests(requests, from, size, to);
}

void DocumentLoader::IgnoreRequestedPointers(void* from, size_t size)
{
    IgnoreRecordedRequests(requests, from, size);
}

std::string WriteDocument(const tinystl::shared_ptr<Object>& object)
{
    SerializationContext context(object);
    context.database = AssetNameService::Get();
    context.FlushRequiestedToSerialize();
    const ke::string text = context.ToYamlString();
    return std::string(text.c_str(), text.size());
}
