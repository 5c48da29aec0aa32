#include "KEngine/GenericObject.h"

#include <string.h>
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Logging.h"
#include "KEngine/StringConversions.h"
#include "KEngine/SerializationContext.h"

namespace
{
    size_t FieldAlignment(const ReflectedTypeBase* type)
    {
        const size_t size = type->SizeOf();
        size_t alignment = 1;
        while (alignment * 2 <= size && alignment * 2 <= 16)
            alignment *= 2;
        return alignment;
    }

    // The field's name up to its terminating NUL.
    ke::string_view FieldKey(const ReflectedField& field)
    {
        return ke::string_view(field.name.c_str(), strlen(field.name.c_str()));
    }
}

// ---------------------------------------------------------------------------

ReflectedGenericObject::ReflectedGenericObject() : ReflectedTypeBase("GenericObject", 0, false) {}

ReflectedField& ReflectedGenericObject::AddGenericField(ReflectedTypeBase* fieldType, const ke::string& fieldName)
{
    const size_t alignment = FieldAlignment(fieldType);
    const size_t offset = (m_size + alignment - 1) / alignment * alignment;
    fields.emplace_back(ReflectedField(fieldType, fieldName, offset));
    m_size = offset + fieldType->SizeOf();
    return fields.back();
}

void ReflectedGenericObject::Construct(void* p) const
{
    for (const ReflectedField& field : fields)
        field.type->Construct(field.GetPtr(p));
}

void ReflectedGenericObject::Destruct(void* p) const
{
    for (const ReflectedField& field : fields)
        field.type->Destruct(field.GetPtr(p));
}

void ReflectedGenericObject::CopyAssign(void* dst, void* src) const
{
    for (const ReflectedField& field : fields)
        field.type->CopyAssign(field.GetPtr(dst), field.GetPtr(src));
}

void ReflectedGenericObject::Serialize(SerializationContext& ctx, const void* p) const
{
    for (const ReflectedField& field : fields)
    {
        SerializationContext child = ctx.Child(FieldKey(field));
        field.type->Serialize(child, field.GetPtr(p));
    }
}

void ReflectedGenericObject::Deserialize(const SerializationContext& ctx, void* p) const
{
    for (const ReflectedField& field : fields)
    {
        const SerializationContext child = ctx.Child(FieldKey(field));
        field.type->Deserialize(child, field.GetPtr(p));
    }
}

// ---------------------------------------------------------------------------

GenericObject::GenericObject(tinystl::shared_ptr<ReflectedGenericObject> classType) : type(static_cast<tinystl::shared_ptr<ReflectedGenericObject>&&>(classType))
{
    if (type)
        data = type->New();
}

GenericObject::GenericObject(const GenericObject& other)
{
    CopyFrom(other);
}

GenericObject::GenericObject(GenericObject&& other) : type(static_cast<tinystl::shared_ptr<ReflectedGenericObject>&&>(other.type)), data(other.data)
{
    other.data = nullptr;
}

GenericObject::~GenericObject()
{
    Release();
}

GenericObject& GenericObject::operator=(const GenericObject& other)
{
    if (this != &other)
    {
        Release();
        CopyFrom(other);
    }
    return *this;
}

GenericObject& GenericObject::operator=(GenericObject&& other)
{
    if (this != &other)
    {
        Release();
        type = static_cast<tinystl::shared_ptr<ReflectedGenericObject>&&>(other.type);
        data = other.data;
        other.data = nullptr;
    }
    return *this;
}

void GenericObject::Release()
{
    if (type)
        type->Delete(data);
    data = nullptr;
    type = nullptr;
}

void GenericObject::CopyFrom(const GenericObject& other)
{
    type = other.type;
    if (!type)
        return;
    data = type->New();
    type->CopyAssign(data, other.data);
}

ReflectedTypeBase* GenericObject::TypeOf()
{
    static GenericGenericObjectType description;
    ReflectUtils::EnsureInited(&description);
    return &description;
}

ReflectedTypeBase* GenericObject::GetType() const
{
    return type ? type.get() : TypeOf();
}

// ---------------------------------------------------------------------------

GenericGenericObjectType::GenericGenericObjectType() : ReflectedTypeBase("GenericObject", 0, false) {}

void GenericGenericObjectType::Construct(void*) const {}

void GenericGenericObjectType::Destruct(void* p) const
{
    static_cast<GenericObject*>(p)->~GenericObject();
}

void GenericGenericObjectType::CopyAssign(void* dst, void* src) const
{
    *static_cast<GenericObject*>(dst) = *static_cast<const GenericObject*>(src);
}

void GenericGenericObjectType::Serialize(SerializationContext& ctx, const void* p) const
{
    const GenericObject& value = *static_cast<const GenericObject*>(p);
    if (!value.type)
        return;
    SerializationContext data = ctx.Child("data");
    value.type->Serialize(data, value.data);
    SerializationContext types = ctx.Child("type");
    for (const ReflectedField& field : value.type->fields)
    {
        SerializationContext typeName = types.Child(FieldKey(field));
        typeName << field.type->GetName();
    }
}

namespace
{
    // The class named by a "type" map; fields of unknown or unconstructible
    // types are dropped with a warning.
    tinystl::shared_ptr<ReflectedGenericObject> ReadGenericClass(const SerializationContext& types)
    {
        auto genericClass = tinystl::make_shared<ReflectedGenericObject>();
        SerializationInfoStorage& registry = GameLibraryStaticStorage::Get().GetSerializationInfoStorage();
        for (const ke::string& fieldName : types.GetChildrenNames())
        {
            ke::string typeName;
            types.Child(ke::string_conversions::ToKeView(fieldName)) >> typeName;
            ReflectedTypeBase* fieldType = registry.GetTypeByName(typeName);
            if (!fieldType)
            {
                Log(LogLevel::Warning, "GenericObject: field '%s' dropped: unknown type '%s'", fieldName.c_str(), typeName.c_str());
                continue;
            }
            if (!fieldType->CanConstruct())
            {
                Log(LogLevel::Warning, "GenericObject: field '%s' dropped: type '%s' cannot be constructed", fieldName.c_str(),
                    typeName.c_str());
                continue;
            }
            genericClass->AddGenericField(fieldType, fieldName);
        }
        return genericClass;
    }

    // Reference requests aimed into the old storage follow the fields that the
    // new class keeps under the same name and type; the others are dropped.
    void CarryOverRequests(const SerializationContext& ctx, const ReflectedGenericObject& oldClass, void* oldData, const GenericObject& value)
    {
        if (!value.type)
        {
            ctx.IgnoreRequestedPointers(oldData, oldClass.SizeOf());
            return;
        }
        for (const ReflectedField& oldField : oldClass.fields)
        {
            void* oldAddress = oldField.GetPtr(oldData);
            const ReflectedField* newField = value.type->FindField(ke::string_conversions::ToKeView(oldField.name));
            if (newField && newField->type == oldField.type)
                ctx.MoveRequestedPointers(oldAddress, oldField.type->SizeOf(), newField->GetPtr(value.data));
            else
                ctx.IgnoreRequestedPointers(oldAddress, oldField.type->SizeOf());
        }
    }
}

void GenericGenericObjectType::Deserialize(const SerializationContext& ctx, void* p) const
{
    GenericObject& value = *static_cast<GenericObject*>(p);
    // The old storage is freed only after the requests into it are handed on:
    // new storage at the same address would have its own requests taken.
    const GenericObject old(static_cast<GenericObject&&>(value));

    const SerializationContext types = ctx.Child("type");
    if (types.IsDefined())
    {
        value = GenericObject(ReadGenericClass(types));
        value.type->Deserialize(ctx.Child("data"), value.data);
    }
    if (old.type)
        CarryOverRequests(ctx, *old.type, old.data, value);
}
