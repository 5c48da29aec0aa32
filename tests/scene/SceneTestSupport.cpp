/*
 * Supplies what the scene tests share: reflected component and system types with their
 * registration, factories for objects and scenes, and a writer that turns an object into YAML
 * text. The hooks of scripted components go through RunHook, which writes to the one journal and
 * then runs the action a test has set. CountingSceneSystem counts its calls in static members
 * instead. Both the journal and the counters outlive a test, so tests clear the journal or compare
 * counter differences.
 */
#include "SceneTestSupport.h"

#include "KEngine/AssetNameService.h"
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Reflect.h"
#include "KEngine/SimpleFieldAttributes.h"

std::vector<std::string>& Journal()
{
    // A local static is built on the first call, so the journal exists whenever a hook writes to
    // it.
    static std::vector<std::string> journal;
    return journal;
}

int JournalCount(const std::string& entry)
{
    int count = 0;
    // Whole entries are compared, so "child.OnEnable" is never counted for "child.OnDisable" or
    // for another name.
    for (const std::string& line : Journal())
        count += line == entry ? 1 : 0;
    return count;
}

void EnsureTypesRegistered()
{
    // The static initializer runs Init on the first call only; later calls do nothing.
    static bool inited = GameLibraryStaticStorage::Get().Init();
    (void)inited;
}

// ---------------------------------------------------------------------------

ReflectedTypeBase* ScriptedComponent::TypeOf()
{
    // The pointer lives inside the function, so TypeOf also works while the registrators below are
    // being constructed, whatever the order of other static objects.
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<ScriptedComponent>(staticType, "ScriptedComponent", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<ScriptedComponent, Component>(type);
        type->AddAttribute<ComponentAttribute>(true, true);
    });
}

static void RunHook(ScriptedComponent& c, const char* hook, const ScriptedComponent::Action& action)
{
    // The entry is written before the action runs. Hooks that the action sets off therefore appear
    // after it, which keeps the journal in call order.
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
        // Deriving from ScriptedComponent brings in the four hooks and the journal; the attributes
        // are still set for this type itself.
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
        // These names are the keys in the documents: "value: 1" in a test's YAML fills this field.
        ReflectUtils::AddVar(type, "value", &PlainComponent::value);
        ReflectUtils::AddVar(type, "link", &PlainComponent::link);
    });
}

// Constructing these objects calls TypeOf, so the descriptions are built without a test asking for
// them.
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
        // Naming the base as parent is what lets a scene find this system by
        // CountingSceneSystemBase.
        ReflectUtils::SetParentType<CountingSceneSystem, CountingSceneSystemBase>(type);
    });
}

CountingSceneSystem::~CountingSceneSystem()
{
    // Counts duplicates that never got an Init too, so this counter can run ahead of terms.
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
// The same type under a second name, so the scene has to recognize the duplicate by its type.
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
    // One text serves as object tag and component name, so the object tagged "root" writes
    // "root.OnEnable".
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

std::string WriteDocument(const tinystl::shared_ptr<Object>& object)
{
    SerializationContext context(object);
    context.database = AssetNameService::Get();
    // The object given to the constructor is written by this flush, so the text can be taken only
    // afterwards.
    context.FlushRequiestedToSerialize();
    const ke::string text = context.ToYamlString();
    return std::string(text.c_str(), text.size());
}
