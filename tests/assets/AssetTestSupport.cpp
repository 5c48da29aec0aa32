/*
 * Defines two reflected test types and the fixture that runs a database over them. Static
 * registrators record both types during static initialization, EnsureTypesRegistered then runs the
 * library's Init once, and the AssetFixture constructor calls it before it opens its database.
 * Callbacks append to one journal shared by the whole process, which a new fixture clears. Shared
 * pointers between test objects can form cycles, so the fixture's destructor cuts them before it
 * terminates the database.
 */
#include "AssetTestSupport.h"

#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/SimpleFieldAttributes.h"

std::vector<std::string>& CallbackJournal()
{
    static std::vector<std::string> journal;
    return journal;
}

void EnsureTypesRegistered()
{
    static bool inited = GameLibraryStaticStorage::Get().Init();
    (void)inited;
}

ReflectedTypeBase* AssetTestObject::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<AssetTestObject>(staticType, "AssetTestObject", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<AssetTestObject, Object>(type);
        ReflectUtils::AddVar(type, "value", &AssetTestObject::value);
        ReflectUtils::AddVar(type, "name", &AssetTestObject::name);
        ReflectUtils::AddVar(type, "ref", &AssetTestObject::ref);
        ReflectUtils::AddVar(type, "refs", &AssetTestObject::refs);
        ReflectUtils::AddVar(type, "owned", &AssetTestObject::owned).AddAttribute<OwnedObjectFieldAttribute>();
        // Both callback switches are reflected, so a document can set them. What the callback
        // produces is not, so those fields show what this object's own callback did and nothing
        // read from a document.
        ReflectUtils::AddVar(type, "loadInCallback", &AssetTestObject::loadInCallback);
        ReflectUtils::AddVar(type, "instantiateRefInCallback", &AssetTestObject::instantiateRefInCallback);
    });
}

void AssetTestObject::OnAfterDeserializeCallback()
{
    ++callbacks;
    // Recorded at this moment because after the load ref looks the same whether it was resolved
    // before the callback or after it.
    refSetInCallback = ref != nullptr;
    CallbackJournal().push_back(std::string(name.c_str(), name.size()));
    if (!loadInCallback.empty())
        loadedInCallback = AssetDatabase::Get()->Load(ke::string_view(loadInCallback.c_str(), loadInCallback.size()), Object::TypeOf());
    if (instantiateRefInCallback && ref)
        instantiatedInCallback = Object::Instantiate(ref);
}

ReflectedTypeBase* AssetTestComponent::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<AssetTestComponent>(staticType, "AssetTestComponent", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<AssetTestComponent, Component>(type);
        type->AddAttribute<ComponentAttribute>(false, false);
        ReflectUtils::AddVar(type, "value", &AssetTestComponent::value);
        ReflectUtils::AddVar(type, "link", &AssetTestComponent::link);
    });
}

static TypeRegistrator assetTestObjectRegistrator(AssetTestObject::TypeOf());
static TypeRegistrator assetTestComponentRegistrator(AssetTestComponent::TypeOf());

AssetFixture::AssetFixture(std::vector<std::string> mounts)
{
    EnsureTypesRegistered();
    CallbackJournal().clear();
    REQUIRE(db.Init());
    for (const std::string& mount : mounts)
        PhysfsMount(ke::string(mount.c_str()), "assets");
}

void BreakTestCycles(const tinystl::shared_ptr<Object>& object)
{
    if (!object)
        return;
    // Compares the exact type, so objects of other types, GameObjects included, keep their
    // references.
    if (object->GetType() == AssetTestObject::TypeOf())
    {
        auto test = tinystl::static_pointer_cast<AssetTestObject>(object);
        test->ref.reset();
        test->refs.clear();
        test->owned.reset();
        test->loadedInCallback.reset();
        test->instantiatedInCallback.reset();
    }
    else if (object->GetType() == AssetTestComponent::TypeOf())
        tinystl::static_pointer_cast<AssetTestComponent>(object)->link.reset();
}

void BreakTestCycles(AssetDatabase& db)
{
    // Reaches only objects recorded in the database. A copy made by Object::Instantiate has no
    // record afterwards, so a test has to cut that copy's cycles itself.
    for (const auto& record : db.assets)
    {
        for (const auto& entry : record.second->objects)
            BreakTestCycles(entry.second.obj);
    }
}

AssetFixture::~AssetFixture()
{
    BreakTestCycles(db);
    db.Term();
}

// Counts messages whose whole text is equal, unlike HasErrorContaining, which accepts a part.
int AssetFixture::Count(LogLevel level, const std::string& text) const
{
    int count = 0;
    for (const CaptureSink::Message& message : log.messages)
    {
        if (message.level == level && message.text == text)
            ++count;
    }
    return count;
}

bool AssetFixture::HasErrorContaining(const std::string& part) const
{
    for (const CaptureSink::Message& message : log.messages)
    {
        // An empty part is found at position 0 of any text, so passing "" asks whether there was
        // any error at all.
        if (message.level == LogLevel::Error && message.text.find(part) != std::string::npos)
            return true;
    }
    return false;
}

std::string Str(const ke::string_view& text)
{
    // A view may have no data pointer; "" stands in for it, which is valid only with a size of 0.
    return std::string(text.data() ? text.data() : "", text.size());
}

std::string Str(const ke::string& text)
{
    return std::string(text.c_str(), text.size());
}
