#pragma once
// Type registration: the description getters (T::TypeOf(), GetReflectedType<T>()),
// the per-class description ReflectedType<T> with its serialization hooks, the
// vector and reference descriptions, method bindings and the registrator.
//
// A class describes itself like this:
//   ReflectedTypeBase* Foo::TypeOf()
//   {
//       static ReflectedTypeBase* staticType = nullptr;
//       return ReflectUtils::DescribeType<Foo>(staticType, "Foo", [](ReflectedTypeBase* type) {
//           ReflectUtils::SetParentType<Foo, FooBase>(type);
//           ReflectUtils::AddVar(type, "speed", &Foo::speed);
//       });
//   }
//   static TypeRegistrator fooRegistrator(Foo::TypeOf());
// The description is stored before its fields are added, so a field that refers
// back to Foo (directly, through a reference or a vector) gets the same pointer.

#include <stddef.h>
#include <string.h>
#include <new>
#include <type_traits>
#include <utility>
#include <functional>
#include <TINYSTL/shared_ptr.h>
#include "KEngine/Logging.h"
#include "KEngine/Types/Vector.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"
#include "KEngine/ReflectedTypeBase.h"
#include "KEngine/RawVector.h"

class Object;
class SerializationInfoStorage;

// ---------------------------------------------------------------------------
// Serialization hooks. A class takes part by deriving publicly from any of them
// after its main base; the description calls them virtually.

class ISerializable
{
public:
    virtual void Deserialize(const SerializationContext& context) = 0;
    virtual void Serialize(SerializationContext& context) const = 0;

protected:
    ~ISerializable() = default;
};

class IOnBeforeSerializeCallback
{
public:
    virtual void OnBeforeSerializeCallback() = 0;

protected:
    ~IOnBeforeSerializeCallback() = default;
};

class IOnAfterSerializeCallback
{
public:
    virtual void OnAfterSerializeCallback() = 0;

protected:
    ~IOnAfterSerializeCallback() = default;
};

class IOnBeforeDeserializeCallback
{
public:
    virtual void OnBeforeDeserializeCallback() = 0;

protected:
    ~IOnBeforeDeserializeCallback() = default;
};

class IOnAfterDeserializeCallback
{
public:
    virtual void OnAfterDeserializeCallback() = 0;

protected:
    ~IOnAfterDeserializeCallback() = default;
};

// ---------------------------------------------------------------------------
// Traits selecting the getter.

template <class T>
struct is_shared_ptr : std::false_type
{
};
template <class U>
struct is_shared_ptr<tinystl::shared_ptr<U>> : std::true_type
{
    using element_type = U;
};

template <class T>
struct is_ke_vector : std::false_type
{
};
template <class U>
struct is_ke_vector<ke::vector<U>> : std::true_type
{
    using element_type = U;
};

template <class T>
ReflectedTypeBase* GetReflectedType();

// Primitive descriptions (Reflect.cpp). int64_t is long on LP64 Linux; long long
// shares the same 64-bit description.
template <> ReflectedTypeBase* GetReflectedType<void>();
template <> ReflectedTypeBase* GetReflectedType<bool>();
template <> ReflectedTypeBase* GetReflectedType<int>();
template <> ReflectedTypeBase* GetReflectedType<unsigned int>();
template <> ReflectedTypeBase* GetReflectedType<long>();
template <> ReflectedTypeBase* GetReflectedType<unsigned long>();
template <> ReflectedTypeBase* GetReflectedType<long long>();
template <> ReflectedTypeBase* GetReflectedType<unsigned long long>();
template <> ReflectedTypeBase* GetReflectedType<float>();
template <> ReflectedTypeBase* GetReflectedType<double>();
template <> ReflectedTypeBase* GetReflectedType<ke::string>();
template <> ReflectedTypeBase* GetReflectedType<ke::string_view>();

// The description of ReflectedTypeBase itself (no fields; not registered).
ReflectedTypeBase* GetReflectedTypeOfReflectedTypeBase();

// The registry by name of the module the caller is linked into.
SerializationInfoStorage& GetSerialiationInfoStorage();

// ---------------------------------------------------------------------------
// Value operations that need only T's special members.

template <class T>
class ReflectedTypeTemplated : public ReflectedTypeBase
{
public:
    static constexpr bool isConstructible = std::is_default_constructible_v<T> && !std::is_abstract_v<T>;
    static constexpr bool isCopyable = std::is_copy_assignable_v<T> && !std::is_base_of_v<Object, T>;

    explicit ReflectedTypeTemplated(const char* name) : ReflectedTypeBase(name, sizeof(T), false) {}

    // Default-initialisation: members without initialiser keep the storage's bytes.
    void Construct(void* ptr) const override
    {
        if constexpr (isConstructible)
            new (ptr) T;
    }

    void Destruct(void* ptr) const override { static_cast<T*>(ptr)->~T(); }

    bool CanConstruct() const override { return isConstructible; }

    // Objects are never copied through their description (see Object::Instantiate).
    void CopyAssign(void* dst, void* src) const override
    {
        if constexpr (isCopyable)
            *static_cast<T*>(dst) = *static_cast<const T*>(src);
    }
};

// Scalars and strings, written as one YAML scalar (Reflect.cpp).
template <class T>
class ReflectedTypeSimple : public ReflectedTypeTemplated<T>
{
public:
    explicit ReflectedTypeSimple(const char* name) : ReflectedTypeTemplated<T>(name) {}
    void Serialize(SerializationContext& ctx, const void* p) const override;
    void Deserialize(const SerializationContext& ctx, void* p) const override;
};

// Math types and other values with their own writer and reader.
template <class T>
class ReflectedTypeCustom : public ReflectedTypeTemplated<T>
{
public:
    using serializeFunc = void (*)(SerializationContext&, const T&);
    using deserializeFunc = void (*)(const SerializationContext&, T&);

    serializeFunc sf;
    deserializeFunc df;

    ReflectedTypeCustom(const char* name, serializeFunc writer, deserializeFunc reader)
        : ReflectedTypeTemplated<T>(name), sf(writer), df(reader)
    {
    }
    void Serialize(SerializationContext& ctx, const void* p) const override { sf(ctx, *static_cast<const T*>(p)); }
    void Deserialize(const SerializationContext& ctx, void* p) const override { df(ctx, *static_cast<T*>(p)); }
};

// ---------------------------------------------------------------------------

class ReflectUtils
{
public:
    static ReflectedField& AddField(ReflectedTypeBase* type, ReflectedTypeBase* fieldType, const char* name, size_t offset);

    template <class T, class F>
    static ReflectedField& AddVar(ReflectedTypeBase* type, const char* name, F T::*member)
    {
        return AddField(type, GetReflectedType<F>(), name, MemberOffset(member));
    }

    static ReflectedMethod& AddMethod(ReflectedTypeBase* type, ReflectedMethod&& method);

    // Completes a description once: inherited fields, attributes and methods
    // are appended after the type's own.
    static void EnsureInited(ReflectedTypeBase* type);
    static void AddInfoFromParentType(ReflectedTypeBase* type);
    static void InitMethods(ReflectedTypeBase* type);

    static ke::string MakeVectorTypeName(const ReflectedTypeBase* elementType);
    static ke::string MakeSharedPointerTypeName(const ReflectedTypeBase* elementType);

    // Owned (isOwningObject) and depended-on (isDependOnObject) objects of `object`.
    static void GetChildObjects(const tinystl::shared_ptr<Object>& object, ke::vector<tinystl::shared_ptr<Object>>& out);
    static void GetDependOnObjects(const tinystl::shared_ptr<Object>& object, ke::vector<tinystl::shared_ptr<Object>>& out);

    // Object classes start with Object's description as parent; others have none.
    template <class T>
    static void InitParentType(ReflectedTypeBase* type)
    {
        if constexpr (std::is_base_of_v<Object, T> && !std::is_same_v<Object, T>)
            type->__parentType__ = GetObjectType();
    }

    template <class T, class P>
    static void SetParentType(ReflectedTypeBase* type)
    {
        static_assert(std::is_base_of_v<P, T>, "the parent must be a base class");
        type->__parentType__ = P::TypeOf();
    }

    // The TypeOf() pattern: allocate, store, parent, fill, complete.
    template <class T, class Fill>
    static ReflectedTypeBase* DescribeType(ReflectedTypeBase*& staticType, const char* name, Fill&& fill);

    template <class T>
    static void CallOnBeforeDeserialize(T& object)
    {
        if constexpr (std::is_convertible_v<T*, IOnBeforeDeserializeCallback*>)
            static_cast<IOnBeforeDeserializeCallback&>(object).OnBeforeDeserializeCallback();
    }

    template <class T>
    static void CallOnAfterDeserialize(T& object)
    {
        if constexpr (std::is_convertible_v<T*, IOnAfterDeserializeCallback*>)
            static_cast<IOnAfterDeserializeCallback&>(object).OnAfterDeserializeCallback();
    }

    // Itanium ABI: a data member pointer holds the member's byte offset.
    template <class T, class F>
    static size_t MemberOffset(F T::*member)
    {
        static_assert(sizeof(member) == sizeof(ptrdiff_t), "unexpected data member pointer size");
        ptrdiff_t offset;
        memcpy(&offset, &member, sizeof(offset));
        return size_t(offset);
    }

private:
    static ReflectedTypeBase* GetObjectType();
};

// ---------------------------------------------------------------------------
// Per-class description: value operations of T plus its hooks.

template <class T>
class ReflectedType : public ReflectedTypeTemplated<T>
{
public:
    explicit ReflectedType(const char* name) : ReflectedTypeTemplated<T>(name) {}

    void Serialize(SerializationContext& context, const void* object) const override
    {
        T& value = *const_cast<T*>(static_cast<const T*>(object));
        CallOnBeforeSerialize<T>(value);
        if constexpr (std::is_convertible_v<T*, ISerializable*>)
            static_cast<const ISerializable&>(value).Serialize(context);
        else
            this->SerializeFields(context, object);
        CallOnAfterSerialize<T>(value);
    }

    // Never runs the after-deserialize hook: the loader does, once references are set.
    void Deserialize(const SerializationContext& context, void* object) const override
    {
        T& value = *static_cast<T*>(object);
        ReflectUtils::CallOnBeforeDeserialize<T>(value);
        if constexpr (std::is_convertible_v<T*, ISerializable*>)
            static_cast<ISerializable&>(value).Deserialize(context);
        else
            this->DeserializeFields(context, object);
    }

    // Value-initialised T; empty for types that cannot be default-constructed.
    tinystl::shared_ptr<void> MakeShared() const override
    {
        if constexpr (ReflectedTypeTemplated<T>::isConstructible)
        {
            tinystl::shared_ptr<T> object = tinystl::make_shared<T>();
            if constexpr (std::is_base_of_v<Object, T>)
            {
                // Untyped object pointers are read as Object*: Object must be the first base.
                if (static_cast<const void*>(static_cast<const Object*>(object.get())) != static_cast<const void*>(object.get()))
                {
                    Log(LogLevel::Error, "'%s' cannot be created by type: Object is not its first base", this->GetName());
                    return tinystl::shared_ptr<void>();
                }
            }
            return tinystl::static_pointer_cast<void>(object);
        }
        else
            return tinystl::shared_ptr<void>();
    }

    void CallOnAfterDeserializeCallback(void* object) const override
    {
        ReflectUtils::CallOnAfterDeserialize<T>(*static_cast<T*>(object));
    }

    void CallOnBeforeDeserializeCallback(void* object) const override
    {
        ReflectUtils::CallOnBeforeDeserialize<T>(*static_cast<T*>(object));
    }

    template <class _T>
    void CallOnBeforeSerialize(_T& object) const
    {
        if constexpr (std::is_convertible_v<_T*, IOnBeforeSerializeCallback*>)
            static_cast<IOnBeforeSerializeCallback&>(object).OnBeforeSerializeCallback();
    }

    template <class _T>
    void CallOnAfterSerialize(_T& object) const
    {
        if constexpr (std::is_convertible_v<_T*, IOnAfterSerializeCallback*>)
            static_cast<IOnAfterSerializeCallback&>(object).OnAfterSerializeCallback();
    }
};

template <class T, class Fill>
ReflectedTypeBase* ReflectUtils::DescribeType(ReflectedTypeBase*& staticType, const char* name, Fill&& fill)
{
    if (staticType)
        return staticType;
    ReflectedTypeBase* type = new ReflectedType<T>(name);
    staticType = type;
    InitParentType<T>(type);
    fill(type);
    EnsureInited(type);
    return type;
}

// ---------------------------------------------------------------------------
// Method bindings.

// Carries a signature: result, object type (void for free functions), arguments.
template <class R, class O, class... A>
struct types
{
};

namespace reflect_detail
{
    template <class T>
    using Bare = std::remove_cv_t<std::remove_reference_t<T>>;

    template <class T>
    ReflectedTypeBase* DescriptionOrNull()
    {
        if constexpr (std::is_void_v<T>)
            return nullptr;
        else
            return GetReflectedType<Bare<T>>();
    }

    template <class F, class R, class O, class... A, size_t... I>
    void CallWithArgs(F function, void* object, void* result, void** args, std::index_sequence<I...>)
    {
        auto call = [&]() -> decltype(auto) {
            if constexpr (std::is_void_v<O>)
                return std::invoke(function, static_cast<A>(*static_cast<std::remove_reference_t<A>*>(args[I]))...);
            else
                return std::invoke(function, static_cast<O*>(object),
                                   static_cast<A>(*static_cast<std::remove_reference_t<A>*>(args[I]))...);
        };
        if constexpr (std::is_void_v<R>)
        {
            (void)result;
            call();
        }
        else
            *static_cast<Bare<R>*>(result) = call();
    }

    template <class F, class R, class O, class... A>
    void Thunk(char* raw, void* object, void* result, void** args)
    {
        F function;
        memcpy(&function, raw, sizeof(F));
        CallWithArgs<F, R, O, A...>(function, object, result, args, std::index_sequence_for<A...>{});
    }
}

// The call adapters behind reflected methods. Element k of `args` points to argument k's storage
// (for a pointer parameter, to a variable holding the pointer; for a reference parameter, to the
// referred variable). A result is stored at `result`, a returned reference as a copy of the
// referred value; without a result, `result` is left alone. Nothing is checked: the storage must
// match the signature.
template <class R, class... A>
void Invoke(R (*function)(A...), void* result, void** args)
{
    reflect_detail::CallWithArgs<R (*)(A...), R, void, A...>(function, nullptr, result, args,
                                                             std::index_sequence_for<A...>{});
}

template <class R, class O, class... A>
void Invoke(R (O::*method)(A...), void* object, void* result, void** args)
{
    reflect_detail::CallWithArgs<R (O::*)(A...), R, O, A...>(method, object, result, args,
                                                              std::index_sequence_for<A...>{});
}

template <class R, class O, class... A>
void Invoke(R (O::*method)(A...) const, void* object, void* result, void** args)
{
    reflect_detail::CallWithArgs<R (O::*)(A...) const, R, O, A...>(method, object, result, args,
                                                                    std::index_sequence_for<A...>{});
}

// Everything but the function: name, result, object and argument descriptions.
// One name for several arguments gives every argument that name.
template <class R, class O, class... A, class... Names>
ReflectedMethod GenerateMethodBindingNoFunc(const char* name, types<R, O, A...>, Names... argNames)
{
    ReflectedMethod method;
    method.name = name;
    method.returnType = reflect_detail::DescriptionOrNull<R>();
    method.objectType = std::is_void_v<O> ? GetReflectedType<void>() : reflect_detail::DescriptionOrNull<O>();
    constexpr size_t argCount = sizeof...(A);
    method.argsCount = int32_t(argCount);
    if constexpr (argCount > 0)
    {
        method.args = new ReflectedMethodArgument[argCount];
        RetainForever(method.args);
        const char* names[] = {argNames..., ""};
        constexpr size_t nameCount = sizeof...(Names);
        ReflectedTypeBase* argTypes[] = {GetReflectedType<reflect_detail::Bare<A>>()...};
        for (size_t i = 0; i < argCount; ++i)
        {
            method.args[i].type = argTypes[i];
            method.args[i].name = nameCount == 0 ? "" : names[nameCount == 1 ? 0 : (i < nameCount ? i : nameCount - 1)];
        }
    }
    return method;
}

template <class R, class O, class... A, class F, class... Names>
ReflectedMethod GenerateMethodBinding(const char* name, types<R, O, A...> signature, F function, Names... argNames)
{
    static_assert(sizeof(F) <= sizeof(ReflectedMethod::originalFunctionRaw), "function pointer does not fit");
    ReflectedMethod method = GenerateMethodBindingNoFunc(name, signature, argNames...);
    memcpy(method.originalFunctionRaw, &function, sizeof(F));
    method.func = &reflect_detail::Thunk<F, R, O, A...>;
    return method;
}

// ---------------------------------------------------------------------------
// References and vectors.

template <class U>
ReflectedTypeBase* GetReflectedSharedPtrType()
{
    static ReflectedTypeSharedPtrBase type("", sizeof(tinystl::shared_ptr<U>));
    static bool isInited = false;
    if (!isInited)
    {
        // Set first: a request made while U is being described gets this description.
        isInited = true;
        type.m_elementType = GetReflectedType<U>();
        static ke::string typeName = ReflectUtils::MakeSharedPointerTypeName(type.m_elementType);
        type.__name__ = typeName.c_str();
    }
    return &type;
}

template <class T, class TAllocator = tinystl::allocator>
class ReflectedTypeStdVector : public ReflectedTypeStdVectorBase
{
public:
    using VectorType = ke::vector<T>;
    static_assert(sizeof(VectorType) == sizeof(RawVector), "ke::vector layout changed");

    explicit ReflectedTypeStdVector(const char* name) : ReflectedTypeStdVectorBase(name, sizeof(VectorType)) {}

    // Ends the vector; its pointers are left as they were.
    void Destruct(void* ptr) const override { static_cast<VectorType*>(ptr)->~VectorType(); }
    void Resize(void* vec, size_t newSize) const override { static_cast<VectorType*>(vec)->resize(newSize); }
};

template <class T>
ReflectedTypeBase* GetReflectedVectorType()
{
    static ReflectedTypeStdVector<T> type("");
    static bool isInited = false;

    struct fakeVector : ke::vector<T>
    {
        int sizeInt() const { return int(this->size()); }
        static ReflectedTypeBase* TypeOf() { return &type; }
    };

    if (!isInited)
    {
        isInited = true;
        type.m_elementType = GetReflectedType<T>();
        static ke::string typeName = ReflectUtils::MakeVectorTypeName(type.m_elementType);
        type.__name__ = typeName.c_str();
        ReflectUtils::AddMethod(&type, GenerateMethodBinding("size", types<int, fakeVector>{}, &fakeVector::sizeInt));
        ReflectUtils::EnsureInited(&type);
    }
    return &type;
}

template <class T>
ReflectedTypeBase* GetReflectedType()
{
    using Bare = reflect_detail::Bare<T>;
    if constexpr (!std::is_same_v<Bare, T>)
        return GetReflectedType<Bare>();
    else if constexpr (is_shared_ptr<T>::value)
        return GetReflectedSharedPtrType<typename is_shared_ptr<T>::element_type>();
    else if constexpr (is_ke_vector<T>::value)
        return GetReflectedVectorType<typename is_ke_vector<T>::element_type>();
    else
        return T::TypeOf();
}

// ---------------------------------------------------------------------------

// Hands a description to the registry of the module at static initialisation.
class TypeRegistrator
{
public:
    explicit TypeRegistrator(ReflectedTypeBase* type);
};

// Reflection fixtures: an empty class and an empty class derived from it.
class Test
{
public:
    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() const { return TypeOf(); }
};

class TestInh : public Test
{
public:
    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() const { return TypeOf(); }
};

// Declares TypeOf() and the GetType() override inside an Object subclass.
#define KE_REFLECTED_OBJECT()               \
public:                                     \
    static ReflectedTypeBase* TypeOf();     \
    ReflectedTypeBase* GetType() const override { return TypeOf(); }
