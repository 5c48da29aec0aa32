/*
 * Provides the reflected fixture types and the test doubles that the reflection tests run on. A
 * fixture's TypeOf hands DescribeType a function-local pointer and a lambda that adds the fields,
 * and the registrators at file scope call TypeOf during static initialisation, before a test
 * starts. CaptureSink and FakeAssetDatabase work by lifetime: their constructors hook them into
 * the engine's log list and name service, and their destructors unhook them. What they record
 * stays in plain vectors for the test to inspect.
 */
#include "ReflectionFixtures.h"

#include <algorithm>
#include <kyaml/kyaml.h>
#include "KEngine/GameLibraryStaticStorage.h"

void EnsureTypesRegistered()
{
    // The static makes Init run on the first call only, so any test may call this in any order.
    static bool inited = GameLibraryStaticStorage::Get().Init();
    (void)inited;
}

CaptureSink::CaptureSink()
{
    // The list holds a bare pointer to this object, so the destructor has to take it out before
    // the memory goes.
    logHandlers.push_back(this);
}

CaptureSink::~CaptureSink()
{
    // Searches for its own entry instead of popping the last one, so sinks may end in any order.
    // The erase invalidates the iterator, so the loop has to stop right after it.
    for (auto it = logHandlers.begin(); it != logHandlers.end(); ++it)
    {
        if (*it == this)
        {
            logHandlers.erase(it);
            break;
        }
    }
}

void CaptureSink::Log(LogLevel level, const char* text)
{
    messages.push_back({level, text});
}

int CaptureSink::Count(LogLevel level, const std::string& text) const
{
    // Both the level and the whole text must match; a message that merely contains the text is not
    // counted.
    return int(std::count_if(messages.begin(), messages.end(),
                             [&](const Message& m) { return m.level == level && m.text == text; }));
}

// ---------------------------------------------------------------------------

ReflectedTypeBase* FixtureBase::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<FixtureBase>(staticType, "FixtureBase", [](ReflectedTypeBase* type) {
        ReflectUtils::AddVar(type, "a", &FixtureBase::a);
        ReflectUtils::AddVar(type, "b", &FixtureBase::b);
    });
}

ReflectedTypeBase* FixtureDerived::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<FixtureDerived>(staticType, "FixtureDerived", [](ReflectedTypeBase* type) {
        // Only c is added below, since a and b are described by the parent type.
        ReflectUtils::SetParentType<FixtureDerived, FixtureBase>(type);
        ReflectUtils::AddVar(type, "c", &FixtureDerived::c);
    });
}

ReflectedTypeBase* Node::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Node>(staticType, "Node", [](ReflectedTypeBase* type) {
        ReflectUtils::AddVar(type, "value", &Node::value);
        // Only children carries the owned attribute; link and asset are described as plain
        // references.
        ReflectUtils::AddVar(type, "children", &Node::children).AddAttribute<OwnedObjectFieldAttribute>();
        ReflectUtils::AddVar(type, "link", &Node::link);
        ReflectUtils::AddVar(type, "asset", &Node::asset);
    });
}

// Shared by all recorders, including the child class. The hooks only append, so entries pile up
// across objects until a test clears it.
std::vector<std::string> HookRecorder::journal;

ReflectedTypeBase* HookRecorder::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<HookRecorder>(staticType, "HookRecorder", [](ReflectedTypeBase* type) {
        ReflectUtils::AddVar(type, "first", &HookRecorder::first);
        ReflectUtils::AddVar(type, "second", &HookRecorder::second);
    });
}

void HookRecorder::OnBeforeSerializeCallback()
{
    journal.push_back("beforeSerialize");
    // Changes a field just before writing, so the output shows 42 only if the hook ran before the
    // fields were read.
    second = 42;
}

void HookRecorder::OnAfterSerializeCallback()
{
    journal.push_back("afterSerialize");
}

void HookRecorder::OnBeforeDeserializeCallback()
{
    journal.push_back("beforeDeserialize");
}

void HookRecorder::OnAfterDeserializeCallback()
{
    journal.push_back("afterDeserialize");
}

ReflectedTypeBase* HookRecorderChild::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<HookRecorderChild>(staticType, "HookRecorderChild", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<HookRecorderChild, HookRecorder>(type);
    });
}

void HookRecorderChild::OnAfterDeserializeCallback()
{
    // Does not call the inherited hook, so reading a child leaves this entry and no
    // "afterDeserialize".
    journal.push_back("childAfterDeserialize");
}

ReflectedTypeBase* SelfSerialized::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<SelfSerialized>(staticType, "SelfSerialized", [](ReflectedTypeBase* type) {
        ReflectUtils::AddVar(type, "value", &SelfSerialized::value);
        // Described although Serialize leaves it out, so a walk over the fields would show up as
        // an extra key.
        ReflectUtils::AddVar(type, "notWritten", &SelfSerialized::notWritten);
    });
}

void SelfSerialized::Serialize(SerializationContext& context) const
{
    context.Child("custom") << value;
}

void SelfSerialized::Deserialize(const SerializationContext& context)
{
    // The context is const, so looking up a missing key creates nothing; value then keeps what it
    // had.
    const SerializationContext custom = context.Child("custom");
    if (custom.IsDefined())
        custom >> value;
}

// Objects at file scope are initialised from top to bottom, so these lines set the order of
// registration among the fixtures. FixtureDerived has no registrator here.
static TypeRegistrator nodeRegistrator(Node::TypeOf());
static TypeRegistrator hookRecorderRegistrator(HookRecorder::TypeOf());
static TypeRegistrator hookRecorderChildRegistrator(HookRecorderChild::TypeOf());
static TypeRegistrator selfSerializedRegistrator(SelfSerialized::TypeOf());
static TypeRegistrator fixtureBaseRegistrator(FixtureBase::TypeOf());

// ---------------------------------------------------------------------------

FakeAssetDatabase::FakeAssetDatabase()
{
    AssetNameService::Set(this);
}

FakeAssetDatabase::~FakeAssetDatabase()
{
    // Clears the service and does not bring back an earlier one, so two of these must not overlap.
    AssetNameService::Set(nullptr);
}

void FakeAssetDatabase::Name(const tinystl::shared_ptr<Object>& object, const char* uid)
{
    const std::string full(uid);
    // The last '$' splits path from id: "dir/a.asset$3" gives the path "dir/a.asset". Without a
    // '$' the whole text serves as both uid and path.
    const size_t split = full.rfind('$');
    names.push_back({object, full, split == std::string::npos ? full : full.substr(0, split)});
}

// Compares addresses from the front, so the first name given to an object wins. The result points
// into names and is valid only until the next call to Name, which may reallocate.
const FakeAssetDatabase::NamedObject* FakeAssetDatabase::Find(const Object* object) const
{
    for (const NamedObject& named : names)
    {
        if (named.object.get() == object)
            return &named;
    }
    return nullptr;
}

ke::string_view FakeAssetDatabase::GetAssetUID(tinystl::shared_ptr<Object> object) const
{
    const NamedObject* named = Find(object.get());
    // The view points into the stored string and owns nothing; an object without a name gives an
    // empty view.
    return named ? ke::string_view(named->uid.data(), named->uid.size()) : ke::string_view();
}

tinystl::shared_ptr<Object> FakeAssetDatabase::FindSharedPtrFromRaw(const Object* object)
{
    const NamedObject* named = Find(object);
    return named ? named->object : tinystl::shared_ptr<Object>();
}

ke::string_view FakeAssetDatabase::GetAssetFilePath(tinystl::shared_ptr<Object> object)
{
    const NamedObject* named = Find(object.get());
    return named ? ke::string_view(named->path.data(), named->path.size()) : ke::string_view();
}

tinystl::shared_ptr<Object> FakeAssetDatabase::DeserializeFromYAMLInternal(const kyaml::NodeRef&)
{
    FAIL("FakeAssetDatabase does not load documents: use LoadingDatabase");
    return tinystl::shared_ptr<Object>();
}

void FakeAssetDatabase::RequestObjectPtr(tinystl::shared_ptr<Object>* target, ReflectedTypeBase* type, const ke::string_view& text)
{
    // Only notes the request: the target is not written, and the text is copied because the view
    // does not own it.
    requests.push_back({target, type, std::string(text.data(), text.size())});
}

void FakeAssetDatabase::MarkObjectAsOwned(const ke::string_view& text)
{
    ownedTexts.push_back(std::string(text.data(), text.size()));
}

void FakeAssetDatabase::MoveRequestedPointers(void* from, size_t size, void* to)
{
    MoveRecordedRequests(requests, from, size, to);
}

void FakeAssetDatabase::IgnoreRequestedPointers(void* from, size_t size)
{
    IgnoreRecordedRequests(requests, from, size);
}

std::string ToYaml(const SerializationContext& context)
{
    const ke::string text = context.ToYamlString();
    // Passes the size along so that a zero byte inside the text does not cut it short.
    return std::string(text.c_str(), text.size());
}
