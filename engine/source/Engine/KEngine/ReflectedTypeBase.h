#pragma once
// Run-time description of a stored type: name, size, flags, parent, fields,
// methods and class attributes, plus the value operations on untyped storage.
// Descriptions are built once on first request (Reflect.h), never copied, and
// live until the program ends.

#include <stddef.h>
#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include "KEngine/Types/Vector.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"
#include "KEngine/ReflectedMethod.h"

class ReflectedTypeBase;
class SerializationContext;
class ClassAttribute;
class FieldAttribute;

// One reflected data member. GetPtr adds the offset to the owner's address.
class ReflectedField
{
public:
    ReflectedTypeBase* type = nullptr;
    ke::string name;
    size_t offset = 0;
    bool isOwningObject = false;
    bool isDependOnObject = false;
    ke::vector<FieldAttribute*> attributes;

    ReflectedField(ReflectedTypeBase* fieldType, const char* fieldName, size_t fieldOffset);
    ReflectedField(ReflectedTypeBase* fieldType, const ke::string& fieldName, size_t fieldOffset);
    ReflectedField(const ReflectedField& other) = default;
    ReflectedField& operator=(const ReflectedField& other) = default;
    virtual ~ReflectedField() = default;

    virtual void* GetPtr(void* object) const { return static_cast<char*>(object) + offset; }
    virtual const void* GetPtr(const void* object) const { return static_cast<const char*>(object) + offset; }

    // Allocates the attribute, appends it and lets it act on this field.
    template <class A, class... Args>
    A* AddAttribute(Args&&... args)
    {
        A* attribute = NewRetained<A>(static_cast<Args&&>(args)...);
        attributes.push_back(attribute);
        attribute->OnAssignedTo(this);
        return attribute;
    }
};

class ReflectedTypeBase
{
public:
    enum FLAGS : uint8_t
    {
        none = 0,
        isSharedPtr = 1,
        isKeVector = 2,
        isEnum = 4,
        isTriviallyDestructable = 8,
        isInitialized = 16,
    };

    ke::vector<ClassAttribute*> attributes;
    ke::vector<ReflectedField> fields;
    ke::vector<ReflectedMethod> methods;
    ReflectedTypeBase* __parentType__ = nullptr;
    const char* __name__ = "";
    size_t m_size = 0;
    FLAGS flags = none;

    // The name is not copied: it must live as long as the description.
    ReflectedTypeBase(const char* name, size_t size, bool isTriviallyDestructable);
    ReflectedTypeBase(const ReflectedTypeBase&) = delete;
    ReflectedTypeBase& operator=(const ReflectedTypeBase&) = delete;
    virtual ~ReflectedTypeBase();

    virtual void Construct(void* p) const;
    virtual void Destruct(void* p) const;
    // Default: copies m_size bytes (right for enums only; others override).
    virtual void CopyAssign(void* dst, void* src) const;
    virtual void Serialize(SerializationContext& ctx, const void* p) const = 0;
    virtual void Deserialize(const SerializationContext& ctx, void* p) const = 0;
    // Default: raw storage + Construct, released through Destruct. Empty on
    // allocation failure.
    virtual tinystl::shared_ptr<void> MakeShared() const;
    virtual void CallOnAfterDeserializeCallback(void* p) const;
    virtual void CallOnBeforeDeserializeCallback(void* p) const;
    // False when Construct cannot make a value (abstract classes, classes
    // without a default constructor): such storage must never be destructed.
    virtual bool CanConstruct() const { return true; }

    // Raw storage of m_size bytes with Construct run; Delete undoes both.
    void* New() const;
    void Delete(void* ptr) const;

    size_t SizeOf() const { return m_size; }
    const char* GetName() const { return __name__; }
    ReflectedTypeBase* GetParentType() const { return __parentType__; }
    const ke::vector<ReflectedMethod>& GetMethods() const { return methods; }
    bool HasFlag(FLAGS flag) const { return (flags & flag) != 0; }
    void SetFlag(FLAGS flag) { flags = FLAGS(flags | flag); }
    bool IsSharedPtr() const { return HasFlag(isSharedPtr); }
    bool IsKeVector() const { return HasFlag(isKeVector); }
    bool IsEnum() const { return HasFlag(isEnum); }
    bool IsTriviallyDestructable() const { return HasFlag(isTriviallyDestructable); }
    bool IsInitialized() const { return HasFlag(isInitialized); }

    // First attribute whose GetType() is exactly attributeType; null when none.
    const ClassAttribute* FindAttribute(const ReflectedTypeBase* attributeType) const;

    // Field lookup by name, first match (own fields come before inherited ones).
    const ReflectedField* FindField(const ke::string_view& fieldName) const;

    // Whether a value described by `from` may be stored where `to` is expected.
    static bool IsAssignable(const ReflectedTypeBase* to, const ReflectedTypeBase* from);

    // The map of fields (Serialization.cpp).
    void SerializeFields(SerializationContext& ctx, const void* object) const;
    void DeserializeFields(const SerializationContext& ctx, void* object) const;

    template <class A, class... Args>
    A* AddAttribute(Args&&... args)
    {
        A* attribute = NewRetained<A>(static_cast<Args&&>(args)...);
        attributes.push_back(attribute);
        return attribute;
    }
};

// Writes and reads nothing; size 0.
class ReflectedTypeVoid : public ReflectedTypeBase
{
public:
    explicit ReflectedTypeVoid(const char* name) : ReflectedTypeBase(name, 0, true) {}
    void Serialize(SerializationContext& ctx, const void* p) const override;
    void Deserialize(const SerializationContext& ctx, void* p) const override;
};

// Description of a tinystl::shared_ptr to an Object class: an object reference.
class ReflectedTypeSharedPtrBase : public ReflectedTypeBase
{
public:
    ReflectedTypeBase* m_elementType = nullptr;

    ReflectedTypeSharedPtrBase(const char* name, size_t size);
    ReflectedTypeBase* GetElementType() const { return m_elementType; }

    void Construct(void* p) const override;
    void Destruct(void* p) const override;
    void CopyAssign(void* dst, void* src) const override;
    void Serialize(SerializationContext& ctx, const void* p) const override;
    void Deserialize(const SerializationContext& ctx, void* p) const override;
};

// Description of a ke::vector<T>; ReflectedTypeStdVector<T> adds Resize and Destruct.
class ReflectedTypeStdVectorBase : public ReflectedTypeBase
{
public:
    ReflectedTypeBase* m_elementType = nullptr;

    ReflectedTypeStdVectorBase(const char* name, size_t size);
    ReflectedTypeBase* GetElementType() const { return m_elementType; }

    void Construct(void* p) const override;
    void CopyAssign(void* dst, void* src) const override;
    void Serialize(SerializationContext& ctx, const void* vec) const override;
    void Deserialize(const SerializationContext& ctx, void* vec) const override;
    // Afterwards the vector holds exactly n elements.
    virtual void Resize(void* vec, size_t n) const = 0;

    size_t GetSize(const void* vec) const;
    void* GetElement(void* vec, size_t i) const;
    // i must be below the size.
    void SetElement(void* vec, size_t i, void* value) const;

private:
    // Resize for reading: pending reference requests into the elements follow
    // them when the storage moves and are dropped for removed elements.
    void ResizeKeepingRequests(const SerializationContext& ctx, void* vec, size_t n) const;
};
