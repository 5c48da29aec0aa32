/*
 * Builds and serves the run-time type descriptions of primitive values, strings and two small
 * fixture classes, and holds the shared machinery that class descriptions use. A getter hands out
 * one description per type, created on first use, so comparing pointers compares types. A class
 * description is filled with its own fields and methods first; EnsureInited then appends what it
 * inherits, leaving one flat list that later code can walk without climbing parents. Object
 * traversal depends on those flat lists and on the field flags to find owned or depended-on
 * objects. Static registrators at the end hand the descriptions to the module's storage during
 * static initialisation.
 */
#include "KEngine/Reflect.h"

#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Logging.h"
#include "KEngine/Object.h"
#include "KEngine/SerializationContext.h"
#include "KEngine/StringsStorage.h"
#include "kyaml/NodeRef.h"

#include <cstring>
#include <string_view>

void RetainForever(const void* allocation)
{
    // The list is allocated on the heap and never deleted, so it outlives static destructors and
    // keeps each recorded pointer reachable until the process ends.
    static ke::vector<const void*>* retained = new ke::vector<const void*>();
    retained->push_back(allocation);
}

// ---------------------------------------------------------------------------
// Scalar descriptions.

template <class T>
void ReflectedTypeSimple<T>::Serialize(SerializationContext& ctx, const void* p) const
{
    ctx << *static_cast<const T*>(p);
}

template <class T>
void ReflectedTypeSimple<T>::Deserialize(const SerializationContext& ctx, void* p) const
{
    // An undefined node leaves the target untouched, so a field absent from the document keeps the
    // value it had, such as its default.
    if (ctx.IsDefined())
        ctx >> *static_cast<T*>(p);
}

// A view read from YAML points at interned text: the tree it was read from may
// be freed long before the object holding the view. Interned texts end at their
// first NUL, so a value holding one is refused rather than cut.
template <>
void ReflectedTypeSimple<ke::string_view>::Deserialize(const SerializationContext& ctx, void* p) const
{
    if (!ctx.IsDefined())
        return;
    // Read into a local first, so a refused value never reaches the target field.
    ke::string_view text;
    ctx >> text;
    // The empty test comes first because an empty view may carry a null pointer, which must not be
    // passed to memchr.
    if (!text.empty() && memchr(text.data(), 0, text.size()) != nullptr)
    {
        const kyaml::NodeRef node = ctx.GetYamlNode();
        if (node.HasKey())
        {
            const std::string_view field = node.Key();
            // The length is passed explicitly because a string_view is not necessarily
            // NUL-terminated.
            Log(LogLevel::Warning, "Field '%.*s' holds a NUL character, which a text view cannot keep: the value is ignored",
                int(field.size()), field.data());
        }
        else
            Log(LogLevel::Warning, "A sequence element holds a NUL character, which a text view cannot keep: the value is ignored");
        return;
    }
    *static_cast<ke::string_view*>(p) = StringsStorage::GetView(text);
}

// The templates' member bodies exist only in this source file, so each scalar type used elsewhere
// needs an instantiation here. The string_view specialisation above must precede its
// instantiation.
template class ReflectedTypeSimple<bool>;
template class ReflectedTypeSimple<int>;
template class ReflectedTypeSimple<unsigned int>;
template class ReflectedTypeSimple<long>;
template class ReflectedTypeSimple<unsigned long>;
template class ReflectedTypeSimple<float>;
template class ReflectedTypeSimple<double>;
template class ReflectedTypeSimple<ke::string>;
template class ReflectedTypeSimple<ke::string_view>;

template <>
ReflectedTypeBase* GetReflectedType<void>()
{
    // A function-local static is built on the first call, so registrators in other source files
    // can ask for it before this file's own statics have run.
    static ReflectedTypeVoid type("void");
    return &type;
}

#define KE_SIMPLE_TYPE_GETTER(T, typeName)             \
    template <>                                         \
    ReflectedTypeBase* GetReflectedType<T>()            \
    {                                                   \
        static ReflectedTypeSimple<T> type(typeName);   \
        return &type;                                   \
    }

KE_SIMPLE_TYPE_GETTER(bool, "bool")
KE_SIMPLE_TYPE_GETTER(int, "int32_t")
KE_SIMPLE_TYPE_GETTER(unsigned int, "uint32_t")
KE_SIMPLE_TYPE_GETTER(long, "int64_t")
KE_SIMPLE_TYPE_GETTER(unsigned long, "uint64_t")
KE_SIMPLE_TYPE_GETTER(float, "float")
KE_SIMPLE_TYPE_GETTER(double, "double")
KE_SIMPLE_TYPE_GETTER(ke::string, "string")
KE_SIMPLE_TYPE_GETTER(ke::string_view, "string_view")

#undef KE_SIMPLE_TYPE_GETTER

static_assert(sizeof(long long) == sizeof(long) && sizeof(unsigned long long) == sizeof(unsigned long),
              "64-bit integers share one description");

template <>
ReflectedTypeBase* GetReflectedType<long long>()
{
    // Returning the same pointer makes a long long field and a long field compare as the same
    // type.
    return GetReflectedType<long>();
}

template <>
ReflectedTypeBase* GetReflectedType<unsigned long long>()
{
    return GetReflectedType<unsigned long>();
}

ReflectedTypeBase* GetReflectedTypeOfReflectedTypeBase()
{
    static ReflectedType<ReflectedTypeBase> type("ReflectedTypeBase");
    ReflectUtils::EnsureInited(&type);
    return &type;
}

SerializationInfoStorage& GetSerialiationInfoStorage()
{
    return GameLibraryStaticStorage::Get().GetSerializationInfoStorage();
}

// ---------------------------------------------------------------------------

ReflectedField& ReflectUtils::AddField(ReflectedTypeBase* type, ReflectedTypeBase* fieldType, const char* name, size_t offset)
{
    // The returned reference lets the caller set flags on the new field. Use it before adding
    // another field, since growth of the list may move its elements.
    type->fields.emplace_back(ReflectedField(fieldType, name, offset));
    return type->fields.back();
}

ReflectedMethod& ReflectUtils::AddMethod(ReflectedTypeBase* type, ReflectedMethod&& method)
{
    type->methods.emplace_back(static_cast<ReflectedMethod&&>(method));
    return type->methods.back();
}

void ReflectUtils::EnsureInited(ReflectedTypeBase* type)
{
    if (type->IsInitialized())
        return;
    // The flag is set before the work, so a repeated or re-entrant call returns at once instead of
    // appending the inherited entries twice.
    type->SetFlag(ReflectedTypeBase::isInitialized);
    // Fields and attributes are copied from the parent as it stands now, so the parent should
    // already hold its own inherited ones. A parent obtained through a finished TypeOf() call
    // does.
    AddInfoFromParentType(type);
    if (type->__parentType__)
        EnsureInited(type->__parentType__);
    InitMethods(type);
}

void ReflectUtils::AddInfoFromParentType(ReflectedTypeBase* type)
{
    ReflectedTypeBase* parent = type->__parentType__;
    if (!parent)
        return;
    // Own fields stay in front: own [c] with parent [a, b] becomes [c, a, b]. Offsets are copied
    // unchanged, which is right only while the parent subobject starts at the same address as the
    // derived object.
    for (const ReflectedField& field : parent->fields)
        type->fields.push_back(field);
    // Only the pointers are copied, so parent and child share the same attribute objects.
    for (ClassAttribute* attribute : parent->attributes)
        type->attributes.push_back(attribute);
}

void ReflectUtils::InitMethods(ReflectedTypeBase* type)
{
    ReflectedTypeBase* parent = type->__parentType__;
    if (!parent)
        return;
    // One level is enough, because EnsureInited has completed the parent first and its list
    // already includes the methods of its ancestors.
    for (const ReflectedMethod& method : parent->methods)
        type->methods.push_back(method);
}

// For example, prefix "vector<" and element "int32_t" give "vector<int32_t>". The getters keep the
// returned string in a static, since the description stores only a pointer to its characters.
static ke::string WrapTypeName(const char* prefix, const ReflectedTypeBase* elementType)
{
    ke::string name(prefix);
    name.append(elementType->GetName());
    name.append(">");
    return name;
}

ke::string ReflectUtils::MakeVectorTypeName(const ReflectedTypeBase* elementType)
{
    return WrapTypeName("vector<", elementType);
}

ke::string ReflectUtils::MakeSharedPointerTypeName(const ReflectedTypeBase* elementType)
{
    return WrapTypeName("shared_ptr<", elementType);
}

ReflectedTypeBase* ReflectUtils::GetObjectType()
{
    return Object::TypeOf();
}

namespace
{
    using ObjectList = ke::vector<tinystl::shared_ptr<Object>>;

    ReflectedTypeBase* ObjectReferenceType()
    {
        return GetReflectedType<tinystl::shared_ptr<Object>>();
    }

    // Flattens nested vectors by recursion: [[a, null], [b]] appends a, then b. The result is
    // false when the innermost element is not an object reference. An outer vector with no
    // elements returns true without its inner type being examined.
    bool AddObjectsFromVector(const ReflectedTypeStdVectorBase* vectorType, void* vec, ObjectList& out)
    {
        const ReflectedTypeBase* elementType = vectorType->GetElementType();
        const size_t count = vectorType->GetSize(vec);
        if (elementType->IsKeVector())
        {
            const auto* innerType = static_cast<const ReflectedTypeStdVectorBase*>(elementType);
            for (size_t i = 0; i < count; ++i)
            {
                if (!AddObjectsFromVector(innerType, vectorType->GetElement(vec, i), out))
                    return false;
            }
            return true;
        }
        if (!ReflectedTypeBase::IsAssignable(ObjectReferenceType(), elementType))
        {
            Log(LogLevel::Error, "Unknown type");
            return false;
        }
        for (size_t i = 0; i < count; ++i)
        {
            // Every reference is read as shared_ptr<Object>, whatever its declared class. This
            // requires all shared_ptr types to have one layout and Object to sit at the start of
            // the pointee.
            const auto& element = *static_cast<const tinystl::shared_ptr<Object>*>(vectorType->GetElement(vec, i));
            if (element)
                out.push_back(element);
        }
        return true;
    }

    // Appends to the output without clearing it or removing duplicates, and follows direct
    // references only, not those of the objects found. A null object adds nothing.
    template <class Filter>
    void CollectReferencedObjects(const tinystl::shared_ptr<Object>& object, ObjectList& out, Filter&& accepts)
    {
        if (!object)
            return;
        // The description comes from the object's dynamic type, so fields of derived classes are
        // included even though the pointer is to Object.
        ReflectedTypeBase* type = object->GetType();
        void* base = object.get();
        for (const ReflectedField& field : type->fields)
        {
            if (!accepts(field))
                continue;
            // Field offsets count from the start of the most derived class, so the Object pointer
            // serves as a base only when Object is the first base.
            void* fieldPtr = field.GetPtr(base);
            if (ReflectedTypeBase::IsAssignable(ObjectReferenceType(), field.type))
            {
                const auto& reference = *static_cast<const tinystl::shared_ptr<Object>*>(fieldPtr);
                if (reference)
                    out.push_back(reference);
            }
            else if (field.type->IsKeVector())
                AddObjectsFromVector(static_cast<const ReflectedTypeStdVectorBase*>(field.type), fieldPtr, out);
            else
                Log(LogLevel::Error, "Unknown type");
        }
    }
}

void ReflectUtils::GetChildObjects(const tinystl::shared_ptr<Object>& object, ke::vector<tinystl::shared_ptr<Object>>& out)
{
    CollectReferencedObjects(object, out, [](const ReflectedField& field) { return field.isOwningObject; });
}

void ReflectUtils::GetDependOnObjects(const tinystl::shared_ptr<Object>& object, ke::vector<tinystl::shared_ptr<Object>>& out)
{
    CollectReferencedObjects(object, out, [](const ReflectedField& field) { return field.isDependOnObject; });
}

// ---------------------------------------------------------------------------

ke::string ReflectedMethod::ToString() const
{
    // A null return type stands for void. The size method of an int vector prints as "int32_t
    // vector<int32_t>::size ()".
    ke::string text(returnType ? returnType->GetName() : "void");
    text.append(" ");
    text.append(objectType ? objectType->GetName() : "void");
    text.append("::");
    text.append(name);
    text.append(" (");
    for (int32_t i = 0; i < argsCount; ++i)
    {
        if (i > 0)
            text.append(", ");
        text.append(args[i].type ? args[i].type->GetName() : "");
        text.append(args[i].name ? args[i].name : "");
    }
    text.append(")");
    return text;
}

TypeRegistrator::TypeRegistrator(ReflectedTypeBase* type)
{
    GameLibraryStaticStorage::Get().AddRegisteredType(type);
}

// ---------------------------------------------------------------------------

ReflectedTypeBase* Test::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Test>(staticType, "Test", [](ReflectedTypeBase*) {});
}

ReflectedTypeBase* TestInh::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    // The parent must be named explicitly: DescribeType supplies one by itself only for classes
    // derived from Object.
    return ReflectUtils::DescribeType<TestInh>(staticType, "TestInh", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<TestInh, Test>(type);
    });
}

// Evaluating each argument builds the description before it is registered, so TestInh would pull
// in Test whatever the order here. The long long types have no registrator because they share the
// descriptions of long and unsigned long.
static TypeRegistrator testRegistrator(Test::TypeOf());
static TypeRegistrator testInhRegistrator(TestInh::TypeOf());
static TypeRegistrator voidRegistrator(GetReflectedType<void>());
static TypeRegistrator uint32Registrator(GetReflectedType<unsigned int>());
static TypeRegistrator uint64Registrator(GetReflectedType<unsigned long>());
static TypeRegistrator int32Registrator(GetReflectedType<int>());
static TypeRegistrator int64Registrator(GetReflectedType<long>());
static TypeRegistrator floatRegistrator(GetReflectedType<float>());
static TypeRegistrator doubleRegistrator(GetReflectedType<double>());
static TypeRegistrator boolRegistrator(GetReflectedType<bool>());
static TypeRegistrator stringRegistrator(GetReflectedType<ke::string>());
static TypeRegistrator stringViewRegistrator(GetReflectedType<ke::string_view>());
