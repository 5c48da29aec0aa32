#pragma once
// The cursor through which every reflected value is written to and read from
// YAML. A context stands on one node of a kyaml tree. A root context also
// carries the state of one document being written: the objects referenced so
// far (their position is their index in the document), the objects allowed to
// be written inline, and the nodes that refer to each object.
//
// Writing: SerializationContext root(object) (or a default root plus a
// description's Serialize), set database / assetFilePathForUIDLocality, then
// FlushRequiestedToSerialize() once. Reading: lay a context over a node, set
// databaseHandle, call the description's Deserialize. Reading never creates
// nodes; writing Child(name) / Child(index) creates them.

#include <stddef.h>
#include <iosfwd>
#include <TINYSTL/shared_ptr.h>
#include <TINYSTL/unique_ptr.h>
#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"
#include "KEngine/Types/Vector.h"
#include "KEngine/Types/UnorderedMap.h"

class Object;
class ReflectedTypeBase;
class AssetNameService;
class AssetLoadingHandle;

namespace kyaml
{
    class NodeRef;
    class Tree;
}

enum class SerializationContextType
{
    Sequence = 0,
    Map = 1,
};

// Holds one kyaml node reference without exposing kyaml to this header.
class RymlNodeRefDummy
{
public:
    RymlNodeRefDummy();
    RymlNodeRefDummy(const kyaml::NodeRef& node);
    kyaml::NodeRef& ToNodeRef();
    const kyaml::NodeRef& ToNodeRef() const;

private:
    alignas(8) unsigned char bytes[32];
};

// Decides which fields are written: a template node lists the keys to write;
// the scalar "serializethisvarfullyplease" releases a subtree from filtering.
struct SkipSerializationHelper
{
    bool isDefaulted = false;
    RymlNodeRefDummy nodeRef;

    explicit SkipSerializationHelper(bool defaulted);
    SkipSerializationHelper(bool defaulted, const kyaml::NodeRef& templateNode);

    bool IsDefaultedField() const { return isDefaulted; }
    SkipSerializationHelper GetChild(const ke::string_view& name) const;
    SkipSerializationHelper GetChild(int index) const;

private:
    SkipSerializationHelper ForTemplateChild(const kyaml::NodeRef& templateChild) const;
};

class SerializationContext
{
public:
    SkipSerializationHelper skipSerializationHelper{false};
    // The file the document will be stored as; references into it drop the path.
    ke::string assetFilePathForUIDLocality;
    bool isOwningField = false;
    bool isResetting = false;
    bool isMergingParent = false;
    RymlNodeRefDummy yamlNode;
    AssetNameService* database = nullptr;
    AssetLoadingHandle* databaseHandle = nullptr;
    SerializationContext* rootContext = nullptr;
    tinystl::shared_ptr<kyaml::Tree> yamlTree;
    ke::vector<tinystl::shared_ptr<Object>> objectsRequestedToSerialize;
    ke::vector<tinystl::shared_ptr<Object>> objectsAllowedToSerialize;
    ke::unordered_map<tinystl::shared_ptr<Object>, ke::vector<RymlNodeRefDummy>> objectsRequestedToSerializeRequesters;

    // A writer with a tree of its own, standing on its root.
    SerializationContext();
    // A reader (or writer) over a node of a tree owned elsewhere.
    explicit SerializationContext(const kyaml::NodeRef& node);
    // A writer whose document starts with `object` (index 0, allowed inline).
    explicit SerializationContext(const tinystl::shared_ptr<Object>& object);
    // A child on `node`; shares the parent's loading handle and root.
    SerializationContext(const kyaml::NodeRef& node, const SerializationContext& parent);
    ~SerializationContext();

    SerializationContext(SerializationContext&& other);
    SerializationContext& operator=(SerializationContext&& other);
    SerializationContext(const SerializationContext&) = delete;
    SerializationContext& operator=(const SerializationContext&) = delete;

    // Writing: make the node a map / sequence and return the child, created
    // when absent (keys keep the order of first request; an index past the end
    // appends one element).
    SerializationContext Child(const ke::string_view& name);
    SerializationContext Child(const char* name) { return Child(ke::string_view(name)); }
    SerializationContext Child(int index);
    // Reading: never creates anything; undefined when absent. The result is
    // const so that chained lookups on it read as well.
    const SerializationContext Child(const ke::string_view& name) const;
    const SerializationContext Child(const char* name) const { return Child(ke::string_view(name)); }
    const SerializationContext Child(int index) const;

    bool IsDefined() const;
    // These require a defined context.
    bool IsMap() const;
    bool IsSequence() const;
    int Size() const;
    ke::vector<ke::string> GetChildrenNames() const;

    kyaml::NodeRef& GetYamlNode();
    const kyaml::NodeRef& GetYamlNode() const;
    ke::string ToYamlString() const;

    bool IsSkipSerialization(const ke::string_view& fieldName) const;
    bool IsResetting() const;
    void SetIsResetting(bool value) { isResetting = value; }
    bool IsMergeParentWhenSerializing() const;
    void SetMergeParentWhenSerializing(bool value) { isMergingParent = value; }

    void SetType(SerializationContextType type);
    // Drops children and value; the key stays, with an empty value.
    void ClearValue();
    // Removes the node from its tree; the context must not be used afterwards.
    void Clear();

    SerializationContext& operator<<(bool value);
    SerializationContext& operator<<(int value);
    SerializationContext& operator<<(unsigned int value);
    SerializationContext& operator<<(long value);
    SerializationContext& operator<<(unsigned long value);
    SerializationContext& operator<<(long long value);
    SerializationContext& operator<<(unsigned long long value);
    SerializationContext& operator<<(float value);
    SerializationContext& operator<<(double value);
    // Written up to the first NUL.
    SerializationContext& operator<<(const ke::string& value);
    // Written whole.
    SerializationContext& operator<<(const ke::string_view& value);
    SerializationContext& operator<<(const char* value);

    // Reading requires a defined context. A text that does not convert is
    // reported through kyaml's error hook and leaves the value unchanged.
    const SerializationContext& operator>>(bool& value) const;
    const SerializationContext& operator>>(int& value) const;
    const SerializationContext& operator>>(unsigned int& value) const;
    const SerializationContext& operator>>(long& value) const;
    const SerializationContext& operator>>(unsigned long& value) const;
    const SerializationContext& operator>>(long long& value) const;
    const SerializationContext& operator>>(unsigned long long& value) const;
    const SerializationContext& operator>>(float& value) const;
    const SerializationContext& operator>>(double& value) const;
    // The whole value text, NULs included; "" without value.
    const SerializationContext& operator>>(ke::string& value) const;
    // A view into the tree's storage.
    const SerializationContext& operator>>(ke::string_view& value) const;

    // Writing references: this node refers to `object`; texts come with the flush.
    void RequestSerialization(const tinystl::shared_ptr<Object>& object);
    // On a root: writes every allowed object inline and all reference texts.
    void FlushRequiestedToSerialize();
    // Reading references: asks the loading handle to fill *target later.
    void RequestDeserialization(tinystl::shared_ptr<Object>* target, ReflectedTypeBase* type, const ke::string& text) const;
    void MoveRequestedPointers(void* from, size_t size, void* to) const;
    void IgnoreRequestedPointers(void* from, size_t size) const;

private:
    SerializationContext* Root() { return rootContext ? rootContext : this; }
    // Appends object to the requested list unless it is there already.
    void AddRequested(const tinystl::shared_ptr<Object>& object);
    bool IsAllowed(const Object* object);
    ke::string NameOutsideObject(const tinystl::shared_ptr<Object>& object);
    // Positions of the requested and allowed objects by address, so that
    // membership tests stay constant-time in documents of many objects.
    struct DocumentIndex
    {
        ke::unordered_map<const Object*, size_t> requested;
        ke::unordered_map<const Object*, size_t> allowed;
        size_t requestedCount = 0;
        size_t allowedCount = 0;
    };
    DocumentIndex& Index();

    // Side indices of the two lists by address, made on a root when first used.
    tinystl::unique_ptr<DocumentIndex> documentIndex;
};

bool IsDefined(const SerializationContext& context);
void RequestSerialization(SerializationContext& context, const tinystl::shared_ptr<Object>& object);
void RequestDeserialization(const SerializationContext& context, tinystl::shared_ptr<Object>* target, ReflectedTypeBase* type,
                            const ke::string& text);

// Emits the YAML of the context's node and everything below it.
std::ostream& operator<<(std::ostream& stream, const SerializationContext& context);
