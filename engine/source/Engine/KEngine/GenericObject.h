#pragma once
// Values whose class is decided at run time (the fields a script declares).
// The class is a ReflectedGenericObject built field by field; a GenericObject
// value owns storage laid out by it. In YAML a value is a map of "data" (the
// field values) and "type" (each field's type name), so it can be read back
// without knowing the class beforehand.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Reflect.h"

// A class built at run time. Fields are aligned to their type's natural
// alignment (the largest power of two not above min(size, 16)).
class ReflectedGenericObject : public ReflectedTypeBase
{
public:
    ReflectedGenericObject();

    // Appends a field after the last one and grows the class.
    ReflectedField& AddGenericField(ReflectedTypeBase* fieldType, const ke::string& fieldName);

    void Construct(void* p) const override;
    void Destruct(void* p) const override;
    void CopyAssign(void* dst, void* src) const override;
    void Serialize(SerializationContext& ctx, const void* p) const override;
    void Deserialize(const SerializationContext& ctx, void* p) const override;
};

class GenericObject
{
public:
    tinystl::shared_ptr<ReflectedGenericObject> type;
    void* data = nullptr;  // null whenever type is empty

    GenericObject() = default;
    // Storage for `classType`, every field constructed.
    explicit GenericObject(tinystl::shared_ptr<ReflectedGenericObject> classType);
    GenericObject(const GenericObject& other);
    GenericObject(GenericObject&& other);
    ~GenericObject();
    GenericObject& operator=(const GenericObject& other);
    GenericObject& operator=(GenericObject&& other);

    // The description of GenericObject values (the "data"/"type" encoding).
    static ReflectedTypeBase* TypeOf();
    // The value's own class, or TypeOf() for an empty value.
    ReflectedTypeBase* GetType() const;

private:
    void Release();
    void CopyFrom(const GenericObject& other);
};

// The description of GenericObject values themselves; size 0.
class GenericGenericObjectType : public ReflectedTypeBase
{
public:
    GenericGenericObjectType();

    // Values are constructed by their holder; storage of size 0 holds none.
    bool CanConstruct() const override { return false; }
    void Construct(void* p) const override;
    void Destruct(void* p) const override;
    void CopyAssign(void* dst, void* src) const override;
    void Serialize(SerializationContext& ctx, const void* p) const override;
    void Deserialize(const SerializationContext& ctx, void* p) const override;
};
