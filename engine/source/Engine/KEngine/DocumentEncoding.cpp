// The YAML object encoding: field maps, sequences, reference texts and the
// objects a document writes inline under "TypeName$index".

#include <stdio.h>
#include <kyaml/kyaml.h>
#include "KEngine/AssetNameService.h"
#include "KEngine/Logging.h"
#include "KEngine/Profiler.h"
#include "KEngine/Object.h"
#include "KEngine/RawVector.h"
#include "KEngine/Reflect.h"
#include "KEngine/StringConversions.h"
#include "KEngine/SerializationContext.h"

using ke::string_conversions::Append;
using ke::string_conversions::ToKeView;

namespace
{
    using ObjectList = ke::vector<tinystl::shared_ptr<Object>>;

    // Appends the entries added to `list` since the last call to `index`.
    void IndexNewEntries(const ObjectList& list, ke::unordered_map<const Object*, size_t>& index, size_t& indexedCount)
    {
        // indexedCount marks how far the list has been read, so repeated calls cost only the new
        // entries. This holds only while the list grows at its end; removing or reordering entries
        // would leave wrong positions in the index.
        for (; indexedCount < list.size(); ++indexedCount)
        {
            const Object* object = list[indexedCount].get();
            // A duplicate keeps its first position.
            if (index.find(object) == index.end())
                index[object] = indexedCount;
        }
    }
}

// ---------------------------------------------------------------------------
// Field maps.

void ReflectedTypeBase::SerializeFields(SerializationContext& ctx, const void* object) const
{
    // Set before the loop, so a type with no fields, or with all of them skipped, is still marked
    // as a map.
    ctx.SetType(SerializationContextType::Map);
    for (const ReflectedField& field : fields)
    {
        const ke::string_view name = ToKeView(field.name);
        if (ctx.IsSkipSerialization(name))
            continue;
        SerializationContext child = ctx.Child(name);
        field.type->Serialize(child, field.GetPtr(object));
    }
}

void ReflectedTypeBase::DeserializeFields(const SerializationContext& ctx, void* object) const
{
    if (!ctx.IsDefined())
        return;
    for (const ReflectedField& field : fields)
    {
        SerializationContext child = ctx.Child(ToKeView(field.name));
        child.isOwningField = field.isOwningObject;
        // A key absent from the document leaves the field at the value it already has, so defaults
        // set by the constructor survive.
        if (child.IsDefined())
            field.type->Deserialize(child, field.GetPtr(object));
    }
}

// ---------------------------------------------------------------------------
// Sequences.

void ReflectedTypeStdVectorBase::Serialize(SerializationContext& ctx, const void* vec) const
{
    ctx.ClearValue();
    ctx.SetType(SerializationContextType::Sequence);
    const int32_t count = int32_t(GetSize(vec));
    for (int32_t i = 0; i < count; ++i)
    {
        SerializationContext child = ctx.Child(int(i));
        // The cast only satisfies GetElement, which takes a mutable vector; the element is passed
        // on as const.
        m_elementType->Serialize(child, GetElement(const_cast<void*>(vec), size_t(i)));
    }
}

void ReflectedTypeStdVectorBase::Deserialize(const SerializationContext& ctx, void* vec) const
{
    // A missing value or one that is not a sequence leaves the vector as it was, whereas an empty
    // sequence shrinks it to nothing.
    if (!ctx.IsDefined() || !ctx.IsSequence())
        return;
    const int count = ctx.Size();
    // The full size is set before any element is read: reading a reference hands out the address
    // of its pointer, which must not move during the loop.
    ResizeKeepingRequests(ctx, vec, size_t(count));
    for (int i = 0; i < count; ++i)
    {
        SerializationContext child = ctx.Child(i);
        // Elements of an owning vector count as owning too, so the flag set in DeserializeFields
        // reaches the references inside.
        if (ctx.isOwningField)
            child.isOwningField = true;
        m_elementType->Deserialize(child, GetElement(vec, size_t(i)));
    }
}

// Reference requests made by an earlier reading of this vector in the same
// load follow the kept elements when the storage moves; those into removed
// elements are dropped.
void ReflectedTypeStdVectorBase::ResizeKeepingRequests(const SerializationContext& ctx, void* vec, size_t n) const
{
    const size_t elementSize = m_elementType->SizeOf();
    const size_t oldCount = GetSize(vec);
    // Views the vector through RawVector to get its first element's address, which relies on both
    // having the same layout.
    char* const oldFirst = static_cast<RawVector*>(vec)->first;
    const size_t kept = n < oldCount ? n : oldCount;
    // Must run before Resize, while the removed range still belongs to this vector. Going from 5
    // elements of 16 bytes to 3 drops the requests in the 32 bytes that start at offset 48.
    if (kept < oldCount)
        ctx.IgnoreRequestedPointers(oldFirst + kept * elementSize, (oldCount - kept) * elementSize);
    Resize(vec, n);
    char* const newFirst = static_cast<RawVector*>(vec)->first;
    // After a reallocation oldFirst is only an address to compare requests with; nothing may be
    // read through it.
    if (kept > 0 && newFirst != oldFirst)
        ctx.MoveRequestedPointers(oldFirst, kept * elementSize, newFirst);
}

// ---------------------------------------------------------------------------
// References.

void ReflectedTypeSharedPtrBase::Serialize(SerializationContext& ctx, const void* p) const
{
    // Writes no text yet. The node is remembered, and FlushRequiestedToSerialize fills it in once
    // the object's name in the document is known.
    RequestSerialization(ctx, *static_cast<const tinystl::shared_ptr<Object>*>(p));
}

void ReflectedTypeSharedPtrBase::Deserialize(const SerializationContext& ctx, void* p) const
{
    if (!ctx.IsDefined())
        return;
    auto* pointer = static_cast<tinystl::shared_ptr<Object>*>(p);
    ke::string text;
    ctx >> text;
    // Empty text stands for a null reference and is settled at once; any other text becomes a
    // request that holds the address of this pointer.
    if (text.empty())
    {
        *pointer = nullptr;
        return;
    }
    RequestDeserialization(ctx, pointer, m_elementType, text);
}

// ---------------------------------------------------------------------------
// The document's objects.

SerializationContext::~SerializationContext() = default;

SerializationContext::DocumentIndex& SerializationContext::Index()
{
    if (!documentIndex)
        documentIndex = tinystl::make_unique<DocumentIndex>();
    return *documentIndex;
}

void SerializationContext::AddRequested(const tinystl::shared_ptr<Object>& object)
{
    DocumentIndex& index = Index();
    IndexNewEntries(objectsRequestedToSerialize, index.requested, index.requestedCount);
    // The position stored is the one the object takes in the push_back below. An object already
    // requested keeps its old position and is not added again.
    if (!index.requested.insert(tinystl::pair<const Object*, size_t>(object.get(), objectsRequestedToSerialize.size())).second)
        return;
    objectsRequestedToSerialize.push_back(object);
    // Tells IndexNewEntries that the entry just pushed is already indexed.
    index.requestedCount = objectsRequestedToSerialize.size();
}

bool SerializationContext::IsAllowed(const Object* object)
{
    DocumentIndex& index = Index();
    // The allowed list also grows during the flush, when an inlined object adds its children, so
    // the index is brought up to date before each lookup.
    IndexNewEntries(objectsAllowedToSerialize, index.allowed, index.allowedCount);
    return index.allowed.find(object) != index.allowed.end();
}

void SerializationContext::RequestSerialization(const tinystl::shared_ptr<Object>& object)
{
    SerializationContext* root = Root();
    root->AddRequested(object);
    // The lists live in the root context, but the node is this context's own. An object referenced
    // from three places has one position and three nodes, which all receive the same text.
    root->objectsRequestedToSerializeRequesters[object].push_back(yamlNode);
}

// The asset database's name of an object outside the document; "$id" when it
// belongs to the file the document is stored as.
ke::string SerializationContext::NameOutsideObject(const tinystl::shared_ptr<Object>& object)
{
    const ke::string_view uid = database->GetAssetUID(object);
    size_t split = uid.size();
    // Looks for the last '$'. Counting from size down to 1 and reading at i - 1 keeps the unsigned
    // index from wrapping, also for an empty name.
    for (size_t i = uid.size(); i > 0; --i)
    {
        if (uid.data()[i - 1] == '$')
        {
            split = i - 1;
            break;
        }
    }
    const ke::string_view path(uid.data(), split);
    const ke::string_view id = split < uid.size() ? ke::string_view(uid.data() + split + 1, uid.size() - split - 1) : ke::string_view();
    // For "a/b$12" the path is "a/b" and the id "12": the result is "$12" inside that same file
    // and "a/b$12" elsewhere. The same file without an id gives empty text, which the caller
    // reports as not found.
    const bool sameFile = path == ToKeView(assetFilePathForUIDLocality);
    ke::string text;
    if (!sameFile)
        Append(text, path);
    if (!id.empty())
    {
        text.append('$');
        Append(text, id);
    }
    return text;
}

void SerializationContext::FlushRequiestedToSerialize()
{
    // Requests are collected in the root, so a child context has nothing to flush.
    if (rootContext)
        return;
    KPROFILE_FUNCTION();

    // One text per index; the list grows while it is walked.
    ke::vector<ke::string> texts;
    auto coverRequested = [&]() {
        while (texts.size() < objectsRequestedToSerialize.size())
            texts.emplace_back();
    };
    for (size_t i = 0; i < objectsRequestedToSerialize.size(); ++i)
    {
        coverRequested();
        // A copy, not a reference: serializing the object can add requests and reallocate the
        // list.
        const tinystl::shared_ptr<Object> object = objectsRequestedToSerialize[i];
        // The text stays empty, which Deserialize reads back as null.
        if (!object)
            continue;

        const bool noneAllowed = objectsAllowedToSerialize.empty();
        if (!noneAllowed && IsAllowed(object.get()))
        {
            ReflectedTypeBase* type = object->GetType();
            char index[16];
            snprintf(index, sizeof(index), "%d", int(i));
            ke::string key(type->GetName());
            key.append("$");
            key.append(index);
            // The key holds the object's unique index: append without a search.
            kyaml::NodeRef& node = GetYamlNode();
            // The node has to stop being a plain value and become a map before a child can be
            // appended.
            node.RemoveType(kyaml::VAL | kyaml::VAL_STR);
            node.AddType(kyaml::MAP);
            SerializationContext child(node.AppendChild(std::string_view(key.c_str(), key.size())), *this);
            // References met here join the end of the list and are reached by this same loop. If
            // object 0 refers to one not yet requested, that one gets index 1 and is handled next.
            type->Serialize(child, object.get());
            // Makes the object's children allowed from here on, so requests for them visited later
            // are written inline instead of being looked up in the database.
            ReflectUtils::GetChildObjects(object, objectsAllowedToSerialize);
            // Matches the end of the key above: the object under "TypeName$3" is referred to as
            // "$3".
            texts[i] = ke::string("$");
            texts[i].append(index);
            continue;
        }

        // Without a database an outside object cannot be named; its references are written empty
        // and load as null.
        if (!database)
        {
            const ke::string name = object->GetDbgName();
            if (noneAllowed)
                Log(LogLevel::Warning, "SerializationContext: Asset '%s' is not allowed to be serialized and database is null", name.c_str());
            else
                Log(LogLevel::Warning, "SerializationContext: Asset '%s' is not allowed to be serialized and database is null while deserializing '%s'",
                    name.c_str(), Object::GetDbgName(objectsAllowedToSerialize[0], nullptr).c_str());
            continue;
        }

        texts[i] = NameOutsideObject(object);
        if (texts[i].empty())
        {
            const ke::string name = object->GetDbgName();
            if (noneAllowed)
                Log(LogLevel::Warning, "SerializationContext: Asset '%s' not found in database", name.c_str());
            else
                Log(LogLevel::Warning, "SerializationContext: Asset '%s' not found in database while deserializing '%s'", name.c_str(),
                    Object::GetDbgName(objectsAllowedToSerialize[0], nullptr).c_str());
        }
    }
    coverRequested();
    DocumentIndex& index = Index();
    // Covers entries that reached the list without AddRequested, which the lookup below would
    // otherwise miss.
    IndexNewEntries(objectsRequestedToSerialize, index.requested, index.requestedCount);

    // Filled in last, because a reference may have been recorded long before its object got a
    // text. From here texts no longer grows, so pointers into it stay valid.
    for (auto& entry : objectsRequestedToSerializeRequesters)
    {
        const auto found = index.requested.find(entry.first.get());
        const ke::string* text = found != index.requested.end() ? &texts[found->second] : nullptr;
        for (RymlNodeRefDummy& node : entry.second)
        {
            const char* chars = text ? text->c_str() : "";
            node.ToNodeRef().SetValString(std::string_view(chars, text ? text->size() : 0));
        }
    }
}
