#pragma once
// Reflected fixture classes, a log capture sink, a fake name service that
// records what a read asks of its loading handle, and the engine's asset
// database for tests that load, shared by the reflection tests.

#include <string>
#include <vector>
#include "LoadingDatabase.h"
#include "RecordedRequests.h"
#include "TestSupport.h"
#include "KEngine/AssetNameService.h"
#include "KEngine/Logging.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/SerializationContext.h"
#include "KEngine/SimpleFieldAttributes.h"

// Records what is logged while it lives.
class CaptureSink : public LogHandler
{
public:
    struct Message
    {
        LogLevel level;
        std::string text;
    };
    std::vector<Message> messages;

    CaptureSink();
    ~CaptureSink();
    void Log(LogLevel level, const char* text) override;
    int Count(LogLevel level, const std::string& text) const;
};

// A plain record and a record derived from it.
struct FixtureBase
{
    int a = 1;
    float b = 2.0f;
    static ReflectedTypeBase* TypeOf();
};

struct FixtureDerived : FixtureBase
{
    ke::string c;
    static ReflectedTypeBase* TypeOf();
};

// An object graph node: owned children, a plain link, an outside asset.
class Node : public Object
{
    KE_REFLECTED_OBJECT()

    int value = 0;
    ke::vector<tinystl::shared_ptr<Node>> children;
    tinystl::shared_ptr<Node> link;
    tinystl::shared_ptr<Object> asset;
};

// Records the order of its hooks in `journal`.
class HookRecorder : public Object,
                     public IOnBeforeSerializeCallback,
                     public IOnAfterSerializeCallback,
                     public IOnBeforeDeserializeCallback,
                     public IOnAfterDeserializeCallback
{
    KE_REFLECTED_OBJECT()

    int first = 0;
    int second = 0;
    static std::vector<std::string> journal;

    void OnBeforeSerializeCallback() override;
    void OnAfterSerializeCallback() override;
    void OnBeforeDeserializeCallback() override;
    void OnAfterDeserializeCallback() override;
};

// Writes itself as {custom: value}; its fields are never walked.
class SelfSerialized : public Object, public ISerializable
{
    KE_REFLECTED_OBJECT()

    int value = 0;
    int notWritten = 5;

    void Serialize(SerializationContext& context) const override;
    void Deserialize(const SerializationContext& context) override;
};

// A subclass overriding an inherited hook.
class HookRecorderChild : public HookRecorder
{
    KE_REFLECTED_OBJECT()

    void OnAfterDeserializeCallback() override;
};

// A fake name service: outside objects are named from a table, and the
// requests a read makes of its loading handle are recorded, not resolved. It
// does not load: tests that load use LoadingDatabase.
class FakeAssetDatabase final : public AssetNameService, public AssetLoadingHandle
{
public:
    using Request = RecordedRequest;
    std::vector<Request> requests;
    std::vector<std::string> ownedTexts;

    FakeAssetDatabase();
    ~FakeAssetDatabase();

    // Names `object` as uid ("path$id").
    void Name(const tinystl::shared_ptr<Object>& object, const char* uid);

    ke::string_view GetAssetUID(tinystl::shared_ptr<Object> object) const override;
    tinystl::shared_ptr<Object> FindSharedPtrFromRaw(const Object* object) override;
    ke::string_view GetAssetFilePath(tinystl::shared_ptr<Object> object) override;
    tinystl::shared_ptr<Object> DeserializeFromYAMLInternal(const kyaml::NodeRef& node) override;

    void RequestObjectPtr(tinystl::shared_ptr<Object>* target, ReflectedTypeBase* type, const ke::string_view& text) override;
    void MarkObjectAsOwned(const ke::string_view& text) override;
    void MoveRequestedPointers(void* from, size_t size, void* to) override;
    void IgnoreRequestedPointers(void* from, size_t size) override;

private:
    struct NamedObject
    {
        tinystl::shared_ptr<Object> object;
        std::string uid;
        std::string path;
    };
    std::vector<NamedObject> names;
    const NamedObject* Find(const Object* object) const;
};

// Emits a context's node as YAML text.
std::string ToYaml(const SerializationContext& context);
