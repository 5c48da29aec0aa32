/*
 * Supplies the default value operations on untyped storage, the lookups over fields and
 * attributes, and the overrides for object references and vectors. New and MakeShared both
 * allocate m_size bytes and call the virtual Construct, and both kinds of value end in Delete,
 * which runs Destruct before freeing. The vector operations see any ke::vector through RawVector
 * and leave the handling of each element to m_elementType, which must therefore be set before they
 * are used.
 */
#include "KEngine/ReflectedTypeBase.h"

#include <new>
#include <string.h>
#include "KEngine/Object.h"
#include "KEngine/SimpleFieldAttributes.h"
#include "KEngine/RawVector.h"

ReflectedField::ReflectedField(ReflectedTypeBase* fieldType, const char* fieldName, size_t fieldOffset)
    : type(fieldType), name(fieldName), offset(fieldOffset)
{
}

ReflectedField::ReflectedField(ReflectedTypeBase* fieldType, const ke::string& fieldName, size_t fieldOffset)
    : type(fieldType), name(fieldName), offset(fieldOffset)
{
}

ReflectedTypeBase::ReflectedTypeBase(const char* name, size_t size, bool trivallyDestructable)
    : __name__(name), m_size(size), flags(trivallyDestructable ? isTriviallyDestructable : none)
{
}

ReflectedTypeBase::~ReflectedTypeBase() = default;

void ReflectedTypeBase::Construct(void*) const {}

void ReflectedTypeBase::Destruct(void*) const {}

void ReflectedTypeBase::CopyAssign(void* dst, void* src) const
{
    // Types of size 0 have nothing to copy, and their pointers are not touched.
    if (m_size != 0)
        memcpy(dst, src, m_size);
}

void ReflectedTypeBase::CallOnAfterDeserializeCallback(void*) const {}

void ReflectedTypeBase::CallOnBeforeDeserializeCallback(void*) const {}

namespace
{
    // Ends a value made by the default MakeShared: Destruct, then free the storage.
    struct DescriptionDeleter
    {
        // A plain pointer is enough, since descriptions live until the program ends.
        const ReflectedTypeBase* type;
        void operator()(void* p) const { type->Delete(p); }
    };
}

tinystl::shared_ptr<void> ReflectedTypeBase::MakeShared() const
{
    // A type of size 0 still gets one byte, so its value has a real address. The nothrow form
    // returns null on failure, which becomes the empty result below.
    void* storage = ::operator new(m_size ? m_size : 1, std::nothrow);
    if (!storage)
        return tinystl::shared_ptr<void>();
    Construct(storage);
    return tinystl::shared_ptr<void>(storage, DescriptionDeleter{this});
}

void* ReflectedTypeBase::New() const
{
    // This form of new throws on failure, so unlike MakeShared there is no null to check.
    void* storage = ::operator new(m_size ? m_size : 1);
    // Plain-data fields without an initialiser (a generic object's int) start at zero, not at
    // whatever the allocator hands out.
    memset(storage, 0, m_size ? m_size : 1);
    Construct(storage);
    return storage;
}

void ReflectedTypeBase::Delete(void* ptr) const
{
    if (!ptr)
        return;
    Destruct(ptr);
    ::operator delete(ptr);
}

const ClassAttribute* ReflectedTypeBase::FindAttribute(const ReflectedTypeBase* attributeType) const
{
    for (const ClassAttribute* attribute : attributes)
    {
        if (attribute && attribute->GetType() == attributeType)
            return attribute;
    }
    return nullptr;
}

const ReflectedField* ReflectedTypeBase::FindField(const ke::string_view& fieldName) const
{
    for (const ReflectedField& field : fields)
    {
        // Lengths are compared first, so memcmp stays inside both texts and a mere prefix does not
        // match. Two empty names match without reading any data.
        if (field.name.size() == fieldName.size() && (fieldName.size() == 0 || memcmp(field.name.c_str(), fieldName.data(), fieldName.size()) == 0))
            return &field;
    }
    return nullptr;
}

bool ReflectedTypeBase::IsAssignable(const ReflectedTypeBase* to, const ReflectedTypeBase* from)
{
    // Strips the pointer wrappers from both sides in step, then walks up the parents of what is
    // left. A reference to Camera fits one to Component: one round leaves Camera and Component,
    // and Camera's parent is the match. If only one side is a pointer, the pointer description
    // itself is compared. A null `from` gives false.
    while (to && to->IsSharedPtr())
    {
        if (!from || !from->IsSharedPtr())
            break;
        to = static_cast<const ReflectedTypeSharedPtrBase*>(to)->m_elementType;
        from = static_cast<const ReflectedTypeSharedPtrBase*>(from)->m_elementType;
    }
    for (const ReflectedTypeBase* type = from; type; type = type->__parentType__)
    {
        if (type == to)
            return true;
    }
    return false;
}

void ReflectedTypeVoid::Serialize(SerializationContext&, const void*) const {}

void ReflectedTypeVoid::Deserialize(const SerializationContext&, void*) const {}

ReflectedTypeSharedPtrBase::ReflectedTypeSharedPtrBase(const char* name, size_t size)
    : ReflectedTypeBase(name, size, false)
{
    SetFlag(isSharedPtr);
}

void ReflectedTypeSharedPtrBase::Construct(void* p) const
{
    // The one Object instantiation stands in for each element class, which relies on shared_ptr
    // having the same layout for all of them.
    new (p) tinystl::shared_ptr<Object>();
}

void ReflectedTypeSharedPtrBase::Destruct(void* p) const
{
    // Gives up the reference only; the memory still belongs to the caller.
    static_cast<tinystl::shared_ptr<Object>*>(p)->~shared_ptr();
}

void ReflectedTypeSharedPtrBase::CopyAssign(void* dst, void* src) const
{
    *static_cast<tinystl::shared_ptr<Object>*>(dst) = *static_cast<const tinystl::shared_ptr<Object>*>(src);
}

ReflectedTypeStdVectorBase::ReflectedTypeStdVectorBase(const char* name, size_t size)
    : ReflectedTypeBase(name, size, false)
{
    SetFlag(isKeVector);
}

void ReflectedTypeStdVectorBase::Construct(void* p) const
{
    // Three null pointers are the empty vector, so RawVector must match the layout of ke::vector.
    new (p) RawVector{nullptr, nullptr, nullptr};
}

void ReflectedTypeStdVectorBase::CopyAssign(void* dst, void* src) const
{
    const int32_t count = int32_t(GetSize(src));
    Resize(dst, size_t(count));
    // Elements are assigned one by one because a byte copy would bypass the counting of
    // references. Addresses are taken after Resize, which may move the storage.
    for (int32_t i = 0; i < count; ++i)
        m_elementType->CopyAssign(GetElement(dst, size_t(i)), GetElement(src, size_t(i)));
}

size_t ReflectedTypeStdVectorBase::GetSize(const void* vec) const
{
    const RawVector* raw = static_cast<const RawVector*>(vec);
    const size_t elementSize = m_elementType->SizeOf();
    // first and last are a byte range: 24 bytes of 8-byte elements give 3. An element type of size
    // 0 counts as an empty vector instead of dividing by zero.
    return elementSize ? size_t(raw->last - raw->first) / elementSize : 0;
}

void* ReflectedTypeStdVectorBase::GetElement(void* vec, size_t i) const
{
    // There is no range check, and the address holds only until the storage moves.
    return static_cast<RawVector*>(vec)->first + i * m_elementType->SizeOf();
}

void ReflectedTypeStdVectorBase::SetElement(void* vec, size_t i, void* value) const
{
    m_elementType->CopyAssign(GetElement(vec, i), value);
}
