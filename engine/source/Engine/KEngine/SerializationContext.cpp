/*
 * Moves values between C++ and a kyaml tree by way of small cursors, each standing on one node. A
 * writer descends with the non-const Child, which turns the node into a map or sequence and adds
 * what is absent, and stores scalars with operator<<. A reader descends with the const Child and
 * operator>>, which leave the tree as it is. Child cursors point back to the root for the
 * resetting and merging flags, so the root has to stay in place while they are in use. The write
 * filter goes one level down with each writing child, and pending object references are forwarded
 * to the loading handle when there is one.
 */
#include "KEngine/SerializationContext.h"

#include <new>
#include <ostream>
#include <string.h>
#include <kyaml/kyaml.h>
#include "KEngine/AssetNameService.h"
#include "KEngine/Logging.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/StringConversions.h"

// The header reserves 32 bytes aligned to 8 without seeing the kyaml type, so a larger or more
// strictly aligned NodeRef has to stop the build here rather than overrun the buffer.
static_assert(sizeof(kyaml::NodeRef) <= 32 && alignof(kyaml::NodeRef) <= 8, "RymlNodeRefDummy is too small");
// The wrapper's implicit copy duplicates the raw bytes and nothing destroys the NodeRef built in
// them, which is right only for a trivially copyable type.
static_assert(std::is_trivially_copyable_v<kyaml::NodeRef>, "RymlNodeRefDummy copies node references bytewise");

using ke::string_conversions::ToKeView;
using ke::string_conversions::ToKeString;
using ke::string_conversions::ToStdView;

namespace
{
    // Compared with the whole scalar of a template node; a text that differs in one character acts
    // as an ordinary template value.
    const char* const fullSerializationMarker = "serializethisvarfullyplease";
}

// ---------------------------------------------------------------------------

RymlNodeRefDummy::RymlNodeRefDummy()
{
    // Starts the lifetime of an empty reference in the buffer, since ToNodeRef must not read
    // uninitialised bytes.
    new (bytes) kyaml::NodeRef();
}

RymlNodeRefDummy::RymlNodeRefDummy(const kyaml::NodeRef& node)
{
    new (bytes) kyaml::NodeRef(node);
}

kyaml::NodeRef& RymlNodeRefDummy::ToNodeRef()
{
    // The buffer is declared as unsigned char, so launder is needed to get a usable pointer to the
    // NodeRef created inside it.
    return *std::launder(reinterpret_cast<kyaml::NodeRef*>(bytes));
}

const kyaml::NodeRef& RymlNodeRefDummy::ToNodeRef() const
{
    return *std::launder(reinterpret_cast<const kyaml::NodeRef*>(bytes));
}

// ---------------------------------------------------------------------------

SkipSerializationHelper::SkipSerializationHelper(bool defaulted) : isDefaulted(defaulted) {}

SkipSerializationHelper::SkipSerializationHelper(bool defaulted, const kyaml::NodeRef& templateNode)
    : isDefaulted(defaulted), nodeRef(templateNode)
{
}

// Turns a template lookup into the filter for that child. With the template {pos: {x: 0}, mesh:
// serializethisvarfullyplease}, pos.x is written, pos.y is skipped because the template has no
// such key, and everything below mesh is written. The 0 is not compared with the field's value:
// the presence of the key decides.
SkipSerializationHelper SkipSerializationHelper::ForTemplateChild(const kyaml::NodeRef& templateChild) const
{
    if (!templateChild.Valid())
        return SkipSerializationHelper(true);
    if (!templateChild.HasVal())
        return SkipSerializationHelper(false, templateChild);
    // The returned helper carries no template node, which GetChild reads as "no filter", so the
    // release reaches every level below.
    if (templateChild.Val() == fullSerializationMarker)
        return SkipSerializationHelper(false);
    return SkipSerializationHelper(false, templateChild);
}

SkipSerializationHelper SkipSerializationHelper::GetChild(const ke::string_view& name) const
{
    // Skipping is inherited: nothing below a skipped field can become written again.
    if (isDefaulted)
        return SkipSerializationHelper(true);
    const kyaml::NodeRef& node = nodeRef.ToNodeRef();
    // Without a template node there is no filter, which is also the state a context starts in.
    if (!node.Valid())
        return SkipSerializationHelper(false);
    return ForTemplateChild(node.Find(ToStdView(name)));
}

SkipSerializationHelper SkipSerializationHelper::GetChild(int index) const
{
    if (isDefaulted)
        return SkipSerializationHelper(true);
    const kyaml::NodeRef& node = nodeRef.ToNodeRef();
    if (!node.Valid())
        return SkipSerializationHelper(false);
    // A negative index cast to size_t would become a huge position; the empty reference makes
    // ForTemplateChild answer "skipped" instead.
    return ForTemplateChild(index < 0 ? kyaml::NodeRef() : node.Child(size_t(index)));
}

// ---------------------------------------------------------------------------

SerializationContext::SerializationContext() : yamlTree(tinystl::make_shared<kyaml::Tree>())
{
    // The member yamlTree keeps the tree alive; the node reference owns nothing, so it must not be
    // used after the last owner of the tree is gone.
    yamlNode = RymlNodeRefDummy(yamlTree->Root());
}

SerializationContext::SerializationContext(const kyaml::NodeRef& node) : yamlNode(node) {}

SerializationContext::SerializationContext(const tinystl::shared_ptr<Object>& object) : SerializationContext()
{
    objectsAllowedToSerialize.push_back(object);
    objectsRequestedToSerialize.push_back(object);
}

// rootContext leads straight to the root however deep the child is, so shared state is one step
// away. The loading handle is copied at this moment: setting it on the parent later does not reach
// children made before. isOwningField and database are not taken over and start at their defaults.
SerializationContext::SerializationContext(const kyaml::NodeRef& node, const SerializationContext& parent)
    : yamlNode(node), databaseHandle(parent.databaseHandle),
      rootContext(parent.rootContext ? parent.rootContext : const_cast<SerializationContext*>(&parent))
{
}


// Delegates to the node constructor so that no tree is allocated only to be replaced by the moved
// one.
SerializationContext::SerializationContext(SerializationContext&& other) : SerializationContext(kyaml::NodeRef())
{
    *this = static_cast<SerializationContext&&>(other);
}

// Children already made from `other` keep pointing at `other`, not at this object, so move a root
// before deriving children from it.
SerializationContext& SerializationContext::operator=(SerializationContext&& other)
{
    if (this == &other)
        return *this;
    skipSerializationHelper = other.skipSerializationHelper;
    assetFilePathForUIDLocality = static_cast<ke::string&&>(other.assetFilePathForUIDLocality);
    isOwningField = other.isOwningField;
    isResetting = other.isResetting;
    isMergingParent = other.isMergingParent;
    yamlNode = other.yamlNode;
    database = other.database;
    databaseHandle = other.databaseHandle;
    rootContext = other.rootContext;
    // Only the ownership moves. The Tree object stays at its address, which keeps yamlNode and the
    // stored requester nodes valid.
    yamlTree = static_cast<tinystl::shared_ptr<kyaml::Tree>&&>(other.yamlTree);
    objectsRequestedToSerialize = static_cast<ke::vector<tinystl::shared_ptr<Object>>&&>(other.objectsRequestedToSerialize);
    objectsAllowedToSerialize = static_cast<ke::vector<tinystl::shared_ptr<Object>>&&>(other.objectsAllowedToSerialize);
    objectsRequestedToSerializeRequesters.swap(other.objectsRequestedToSerializeRequesters);
    documentIndex = static_cast<tinystl::unique_ptr<DocumentIndex>&&>(other.documentIndex);
    return *this;
}

// ---------------------------------------------------------------------------
// Child access.

SerializationContext SerializationContext::Child(const ke::string_view& name)
{
    kyaml::NodeRef& node = GetYamlNode();
    // A node that held a scalar loses its value marks before it becomes a map, so it is not marked
    // as both.
    node.RemoveType(kyaml::VAL | kyaml::VAL_STR);
    node.AddType(kyaml::MAP);
    kyaml::NodeRef child = node.Find(ToStdView(name));
    if (!child.Valid())
        child = node.AppendChild(ToStdView(name));
    SerializationContext result(child, *this);
    // The key has been appended by now even if the filter marks it as skipped, so a writer has to
    // ask IsSkipSerialization before calling Child.
    result.skipSerializationHelper = skipSerializationHelper.GetChild(name);
    return result;
}

SerializationContext SerializationContext::Child(int index)
{
    if (index < 0)
    {
        Log(LogLevel::Error, "SerializationContext: element index %d is negative", index);
        // The caller gets an undefined context that is still linked to the root, and the tree is
        // left untouched.
        return SerializationContext(kyaml::NodeRef(), *this);
    }
    kyaml::NodeRef& node = GetYamlNode();
    node.Create();
    node.AddType(kyaml::SEQ);
    const size_t count = node.NumChildren();
    kyaml::NodeRef appended = size_t(index) >= count ? node.AppendChild() : kyaml::NodeRef();
    SerializationContext result(size_t(index) == count ? appended : node[size_t(index)], *this);
    result.skipSerializationHelper = skipSerializationHelper.GetChild(index);
    return result;
}

const SerializationContext SerializationContext::Child(const ke::string_view& name) const
{
    const kyaml::NodeRef& node = GetYamlNode();
    // Definedness is tested first because IsMap needs a valid node. A lookup below an absent key
    // therefore gives another undefined context, and chained reads need one check at the end.
    if (!IsDefined() || !node.IsMap())
        return SerializationContext(kyaml::NodeRef(), *this);
    kyaml::NodeRef child = node.Find(ToStdView(name));
    if (!child.Valid())
        child = kyaml::NodeRef(node.GetTree(), kyaml::NONE);
    return SerializationContext(child, *this);
}

const SerializationContext SerializationContext::Child(int index) const
{
    const kyaml::NodeRef& node = GetYamlNode();
    // The sign is checked before the cast, as -1 would otherwise turn into the largest size_t.
    kyaml::NodeRef child = index < 0 ? kyaml::NodeRef() : node.Child(size_t(index));
    return SerializationContext(child, *this);
}

// ---------------------------------------------------------------------------
// Queries.

bool SerializationContext::IsDefined() const
{
    return GetYamlNode().Valid();
}

bool SerializationContext::IsMap() const
{
    return GetYamlNode().IsMap();
}

bool SerializationContext::IsSequence() const
{
    return GetYamlNode().IsSeq();
}

int SerializationContext::Size() const
{
    return int(GetYamlNode().NumChildren());
}

ke::vector<ke::string> SerializationContext::GetChildrenNames() const
{
    ke::vector<ke::string> names;
    for (kyaml::NodeRef child : GetYamlNode().Children())
    {
        names.push_back(ToKeString(child.Key()));
    }
    return names;
}

kyaml::NodeRef& SerializationContext::GetYamlNode()
{
    return yamlNode.ToNodeRef();
}

const kyaml::NodeRef& SerializationContext::GetYamlNode() const
{
    return yamlNode.ToNodeRef();
}

ke::string SerializationContext::ToYamlString() const
{
    // The emitted text is a temporary that lasts until the end of this statement, so the result is
    // an owning string and not a view.
    return ToKeString(std::string_view(kyaml::Emit(GetYamlNode())));
}

bool SerializationContext::IsSkipSerialization(const ke::string_view& fieldName) const
{
    // Consults the template alone and neither needs nor creates a node for the field.
    return skipSerializationHelper.GetChild(fieldName).IsDefaultedField();
}

bool SerializationContext::IsResetting() const
{
    // A child answers with the root's flag and ignores its own, so the flag takes effect only when
    // set on the root. IsMergeParentWhenSerializing follows the same rule.
    return rootContext ? rootContext->isResetting : isResetting;
}

bool SerializationContext::IsMergeParentWhenSerializing() const
{
    return rootContext ? rootContext->isMergingParent : isMergingParent;
}

// ---------------------------------------------------------------------------
// Node editing.

void SerializationContext::SetType(SerializationContextType type)
{
    kyaml::NodeRef& node = GetYamlNode();
    // The KEY marks are not in the mask, so a node inside a map keeps its name while its value and
    // tags go.
    node.RemoveType(kyaml::VAL | kyaml::VAL_STR | kyaml::KEYTAG | kyaml::VALTAG);
    node.AddType(type == SerializationContextType::Sequence ? kyaml::SEQ : kyaml::MAP);
}

void SerializationContext::ClearValue()
{
    kyaml::NodeRef& node = GetYamlNode();
    if (node.Valid())
        node.RemoveChildren();
    // SetType replaces the whole type, so the key marks are saved first; without them a map entry
    // would lose its key. Container and tag marks are dropped on purpose with the rest.
    const kyaml::NodeType keyMarks = node.Type() & (kyaml::KEY | kyaml::KEY_STR);
    node.SetType(keyMarks);
    node.SetVal(std::string_view());
}

void SerializationContext::Clear()
{
    kyaml::NodeRef& node = GetYamlNode();
    if (!node.Valid())
        return;
    node.RemoveChildren();
    node.Remove();
}

// ---------------------------------------------------------------------------
// Scalars.

#define KE_CONTEXT_NUMBER_IO(T)                                               \
    SerializationContext& SerializationContext::operator<<(T value)           \
    {                                                                         \
        GetYamlNode() << value;                                               \
        return *this;                                                         \
    }                                                                         \
    const SerializationContext& SerializationContext::operator>>(T& value) const \
    {                                                                         \
        GetYamlNode().Read(value);                                            \
        return *this;                                                         \
    }

// long and long long are distinct types even where both have 64 bits, so each has its own
// overload; otherwise a call with the one left out would be ambiguous.
KE_CONTEXT_NUMBER_IO(bool)
KE_CONTEXT_NUMBER_IO(int)
KE_CONTEXT_NUMBER_IO(unsigned int)
KE_CONTEXT_NUMBER_IO(long)
KE_CONTEXT_NUMBER_IO(unsigned long)
KE_CONTEXT_NUMBER_IO(long long)
KE_CONTEXT_NUMBER_IO(unsigned long long)
KE_CONTEXT_NUMBER_IO(float)
KE_CONTEXT_NUMBER_IO(double)

#undef KE_CONTEXT_NUMBER_IO

SerializationContext& SerializationContext::operator<<(const ke::string& value)
{
    // Whole, NUL characters included: the string keeps its length, and so does the text.
    GetYamlNode().SetValString(std::string_view(value.c_str(), value.size()));
    return *this;
}

SerializationContext& SerializationContext::operator<<(const ke::string_view& value)
{
    GetYamlNode().SetValString(ToStdView(value));
    return *this;
}

SerializationContext& SerializationContext::operator<<(const char* value)
{
    // Building a string_view from a null pointer is undefined behaviour, so null is written as an
    // empty string.
    GetYamlNode().SetValString(value ? std::string_view(value) : std::string_view());
    return *this;
}

const SerializationContext& SerializationContext::operator>>(ke::string& value) const
{
    value = ToKeString(GetYamlNode().Val());
    return *this;
}

const SerializationContext& SerializationContext::operator>>(ke::string_view& value) const
{
    value = ToKeView(GetYamlNode().Val());
    return *this;
}

// ---------------------------------------------------------------------------
// Pending-reference forwarding.

void SerializationContext::RequestDeserialization(tinystl::shared_ptr<Object>* target, ReflectedTypeBase* type,
                                                  const ke::string& text) const
{
    // Without a loading handle the reference is dropped and *target keeps its value.
    if (!databaseHandle)
        return;
    const ke::string_view view(text.c_str(), text.size());
    databaseHandle->RequestObjectPtr(target, type, view);
    // The flag is read from this very context, not from the root, so it has to be set on the
    // context that stands on the reference.
    if (isOwningField)
        databaseHandle->MarkObjectAsOwned(view);
}

void SerializationContext::MoveRequestedPointers(void* from, size_t size, void* to) const
{
    // The handle was given the addresses of targets to fill later. When storage holding such
    // targets is relocated, it has to learn the new place, or it would write through the old
    // addresses.
    if (databaseHandle)
        databaseHandle->MoveRequestedPointers(from, size, to);
}

void SerializationContext::IgnoreRequestedPointers(void* from, size_t size) const
{
    // The counterpart for storage that goes away: call it before the memory is released, while
    // requests into the range may still be pending.
    if (databaseHandle)
        databaseHandle->IgnoreRequestedPointers(from, size);
}

// ---------------------------------------------------------------------------

bool IsDefined(const SerializationContext& context)
{
    return context.IsDefined();
}

void RequestSerialization(SerializationContext& context, const tinystl::shared_ptr<Object>& object)
{
    context.RequestSerialization(object);
}

void RequestDeserialization(const SerializationContext& context, tinystl::shared_ptr<Object>* target, ReflectedTypeBase* type,
                            const ke::string& text)
{
    context.RequestDeserialization(target, type, text);
}

std::ostream& operator<<(std::ostream& stream, const SerializationContext& context)
{
    return stream << context.GetYamlNode();
}
