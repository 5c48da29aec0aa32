/*
 * Implements the types that the deserialization and invoke cases work on: their reflection
 * descriptions, the expected field values, a comparison of structs, and methods with visible
 * effects. The filled constructor builds in code what the test asset should contain, and
 * RequireCompare holds a loaded struct against it through CompareFields. Filling loads objects
 * through Resources, so it needs a running engine, and its assertions need a running test case.
 * The methods of Foo check and print what they change, so a call through an adapter can be
 * followed from both sides.
 */
#include "KEngine/Tests/TestObjects.h"

#include <catch2/catch.hpp>
#include <cstdio>
#include "KEngine/ReflectEnum.h"
#include "KEngine/Resources/Resources.h"
#include "KEngine/SimpleFieldAttributes.h"

template <>
ReflectedTypeBase* GetReflectedType<TestEnum>()
{
    return GetEnumDescription<TestEnum, false>("TestEnum");
}

// The second template argument is true here and false for TestEnum: values of this enum are
// combined, as in FlagValB | FlagValF below.
template <>
ReflectedTypeBase* GetReflectedType<TestEnumFlags>()
{
    return GetEnumDescription<TestEnumFlags, true>("TestEnumFlags");
}

ReflectedTypeBase* TestClassWithSomeFields::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    // boolField2 is not among the fields described here, and CompareFields leaves it out too, so
    // its value has no influence on a comparison.
    return ReflectUtils::DescribeType<TestClassWithSomeFields>(staticType, "TestClassWithSomeFields", [](ReflectedTypeBase* type) {
        ReflectUtils::AddVar(type, "intField", &TestClassWithSomeFields::intField);
        ReflectUtils::AddVar(type, "boolField", &TestClassWithSomeFields::boolField);
        ReflectUtils::AddVar(type, "floatField", &TestClassWithSomeFields::floatField);
        ReflectUtils::AddVar(type, "stringField", &TestClassWithSomeFields::stringField);
        ReflectUtils::AddVar(type, "stringField2", &TestClassWithSomeFields::stringField2);
    });
}

ReflectedTypeBase* TestClassWithAllFields::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<TestClassWithAllFields>(staticType, "TestClassWithAllFields", [](ReflectedTypeBase* type) {
        using T = TestClassWithAllFields;
        // The inherited fields are described by the parent type, so the list below has just those
        // that this class adds.
        ReflectUtils::SetParentType<T, TestClassWithSomeFields>(type);
        ReflectUtils::AddVar(type, "enumField", &T::enumField);
        ReflectUtils::AddVar(type, "enumFlagsField", &T::enumFlagsField);
        ReflectUtils::AddVar(type, "nestedObjectField", &T::nestedObjectField);
        ReflectUtils::AddVar(type, "genericObjectPtrField", &T::genericObjectPtrField);
        ReflectUtils::AddVar(type, "typedObjectPtrField", &T::typedObjectPtrField);
        ReflectUtils::AddVar(type, "boolVectorField", &T::boolVectorField);
        ReflectUtils::AddVar(type, "intVectorField", &T::intVectorField);
        ReflectUtils::AddVar(type, "floatVectorField", &T::floatVectorField);
        ReflectUtils::AddVar(type, "stringVectorField", &T::stringVectorField);
        ReflectUtils::AddVar(type, "childStructVectorField", &T::childStructVectorField);
        ReflectUtils::AddVar(type, "typedObjectPtrVectorField", &T::typedObjectPtrVectorField);
    });
}

// With false the members keep their initial values, which gives the default struct. With true they
// get the values expected from the asset, so a change to either side has to be made in both.
TestClassWithAllFields::TestClassWithAllFields(bool fillInFields)
{
    if (!fillInFields)
        return;
    boolField = true;
    boolField2 = false;
    intField = 42;
    // Compared with == later on, so the loader must produce the same nearest float for the decimal
    // text.
    floatField = 42.42f;
    // The blanks at both ends are part of the value: a loader that trims strings would fail the
    // comparison.
    stringField = " 4 2 ";
    stringField2 = "42";
    enumField = TestEnum::ValB;
    // Combining the flags gives an integer, which has to be cast back to the enum.
    enumFlagsField = TestEnumFlags(FlagValB | FlagValF);
    // Loads by a type given at run time and keeps the result as a plain Object, while the next
    // load names its type in the template argument.
    genericObjectPtrField = Resources::Get()->Load(ke::string_view("test_object.asset$TestObject2"), Object::TypeOf());
    // Stops the case right here. Otherwise a failed load could go unnoticed, since two null
    // pointers compare equal.
    REQUIRE(genericObjectPtrField != nullptr);
    typedObjectPtrField = Resources::Get()->Load<TestObject>(ke::string_view("test_object.asset$TestObject3"));
    REQUIRE(typedObjectPtrField != nullptr);
    // The nested values differ from the outer ones (43 against 42), so mixing up the two levels
    // shows in the comparison.
    nestedObjectField.boolField = false;
    nestedObjectField.boolField2 = true;
    nestedObjectField.intField = 43;
    nestedObjectField.floatField = 43.43f;
    nestedObjectField.stringField = " 4 3 ";
    nestedObjectField.stringField2 = "43";
    for (bool value : {true, false, false, true})
        boolVectorField.push_back(value);
    intVectorField.push_back(4);
    intVectorField.push_back(2);
    floatVectorField.push_back(4.2f);
    floatVectorField.push_back(2.4f);
    stringVectorField.push_back("4 8 15 16 23 42");
    stringVectorField.push_back("Hello, World!");
    stringVectorField.push_back("Hello to you too!");
    // A null element in first place checks that empty entries keep their position. The two that
    // follow share one object.
    typedObjectPtrVectorField.push_back(tinystl::shared_ptr<TestObject>());
    typedObjectPtrVectorField.push_back(typedObjectPtrField);
    typedObjectPtrVectorField.push_back(typedObjectPtrField);
    // The three elements start out with default values and get a few fields each. The text "null"
    // in the first is an ordinary string, not a missing value.
    childStructVectorField.resize(3);
    childStructVectorField[0].stringField = "null";
    childStructVectorField[1].stringField = "test";
    childStructVectorField[2].intField = 481516;
    childStructVectorField[2].stringField = "wow";
}

// With equals, every field is a CHECK and every element count a REQUIRE; otherwise the first
// difference returns silently.
#define KE_COMPARE(checkMacro, expression) \
    do                                     \
    {                                      \
        if (equals)                        \
            checkMacro(expression);        \
        else if (!(expression))            \
        {                                  \
            differenceFound = true;        \
            return;                        \
        }                                  \
    } while (false)
// These macros use the names equals and differenceFound from the function around them and may
// return from it, so they fit only into a void function that has both.
#define KE_COMPARE_FIELD(expression) KE_COMPARE(CHECK, expression)
#define KE_COMPARE_COUNT(expression) KE_COMPARE(REQUIRE, expression)

// Walks the fields in one of two modes. It is separate from RequireCompare because the early
// return at a difference must end just the walk and still let the caller assert on the outcome.
void TestClassWithAllFields::CompareFields(bool equals, bool& differenceFound, const TestClassWithAllFields& other) const
{
    KE_COMPARE_FIELD(boolField == other.boolField);
    KE_COMPARE_FIELD(intField == other.intField);
    KE_COMPARE_FIELD(floatField == other.floatField);
    KE_COMPARE_FIELD(stringField == other.stringField);
    KE_COMPARE_FIELD(stringField2 == other.stringField2);
    KE_COMPARE_FIELD(enumField == other.enumField);
    KE_COMPARE_FIELD(enumFlagsField == other.enumFlagsField);
    // Pointers are compared by identity, not by content: two equal but separate objects count as
    // different.
    KE_COMPARE_FIELD(genericObjectPtrField == other.genericObjectPtrField);
    KE_COMPARE_FIELD(typedObjectPtrField == other.typedObjectPtrField);
    KE_COMPARE_FIELD(nestedObjectField.boolField == other.nestedObjectField.boolField);
    KE_COMPARE_FIELD(nestedObjectField.intField == other.nestedObjectField.intField);
    KE_COMPARE_FIELD(nestedObjectField.floatField == other.nestedObjectField.floatField);
    KE_COMPARE_FIELD(nestedObjectField.stringField == other.nestedObjectField.stringField);
    KE_COMPARE_FIELD(nestedObjectField.stringField2 == other.nestedObjectField.stringField2);

    // The count comes before the loop because the loop indexes both vectors up to this one's size.
    // With differing counts, the throw or the return keeps it from reading past the end of the
    // other.
    KE_COMPARE_COUNT(boolVectorField.size() == other.boolVectorField.size());
    for (size_t i = 0; i < boolVectorField.size(); ++i)
        KE_COMPARE_FIELD(boolVectorField[i] == other.boolVectorField[i]);
    KE_COMPARE_COUNT(intVectorField.size() == other.intVectorField.size());
    for (size_t i = 0; i < intVectorField.size(); ++i)
        KE_COMPARE_FIELD(intVectorField[i] == other.intVectorField[i]);
    KE_COMPARE_COUNT(floatVectorField.size() == other.floatVectorField.size());
    for (size_t i = 0; i < floatVectorField.size(); ++i)
        KE_COMPARE_FIELD(floatVectorField[i] == other.floatVectorField[i]);
    KE_COMPARE_COUNT(stringVectorField.size() == other.stringVectorField.size());
    for (size_t i = 0; i < stringVectorField.size(); ++i)
        KE_COMPARE_FIELD(stringVectorField[i] == other.stringVectorField[i]);
    KE_COMPARE_COUNT(typedObjectPtrVectorField.size() == other.typedObjectPtrVectorField.size());
    for (size_t i = 0; i < typedObjectPtrVectorField.size(); ++i)
        KE_COMPARE_FIELD(typedObjectPtrVectorField[i] == other.typedObjectPtrVectorField[i]);

    // The element count of the last vector is fatal in both modes.
    REQUIRE(childStructVectorField.size() == other.childStructVectorField.size());
    // Compares the elements field by field, through the same fields as the base part above.
    for (size_t i = 0; i < childStructVectorField.size(); ++i)
    {
        KE_COMPARE_FIELD(childStructVectorField[i].boolField == other.childStructVectorField[i].boolField);
        KE_COMPARE_FIELD(childStructVectorField[i].intField == other.childStructVectorField[i].intField);
        KE_COMPARE_FIELD(childStructVectorField[i].floatField == other.childStructVectorField[i].floatField);
        KE_COMPARE_FIELD(childStructVectorField[i].stringField == other.childStructVectorField[i].stringField);
        KE_COMPARE_FIELD(childStructVectorField[i].stringField2 == other.childStructVectorField[i].stringField2);
    }
}

// With true, the assertions inside CompareFields are the test. With false, one difference is
// enough: a filled struct against a default one already differs at boolField, so differenceFound
// becomes true and the REQUIRE passes.
void TestClassWithAllFields::RequireCompare(bool equals, const TestClassWithAllFields& other) const
{
    bool differenceFound = false;
    CompareFields(equals, differenceFound, other);
    if (!equals)
    {
        const bool allFieldsAreEqual = !differenceFound;
        REQUIRE(!allFieldsAreEqual);
    }
}

ReflectedTypeBase* TestObject::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<TestObject>(staticType, "TestObject", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<TestObject, Object>(type);
        ReflectUtils::AddVar(type, "intField", &TestObject::intField);
        ReflectUtils::AddVar(type, "intField2", &TestObject::intField2);
        // Two fields of one struct type: the deserialization case expects the first filled from
        // the asset and the second left at its defaults.
        ReflectUtils::AddVar(type, "childStructField", &TestObject::childStructField);
        ReflectUtils::AddVar(type, "defaultedStructField", &TestObject::defaultedStructField);
        ReflectUtils::AddVar(type, "childObject", &TestObject::childObject).AddAttribute<OwnedObjectFieldAttribute>();
    });
}

// Sets the parent type and adds no fields. The invoke case passes method pointers directly, so it
// needs no method listed here.
ReflectedTypeBase* Foo::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Foo>(staticType, "Foo", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<Foo, Object>(type);
    });
}

Foo::~Foo()
{
    printf("Foo no more\n");
}

// Copies i alone; the Object part of the target is left as it was.
Foo& Foo::operator=(const Foo& other)
{
    i = other.i;
    return *this;
}

// Expects a fresh object: i must be 0 on entry, so a second call on the same object would record a
// failed check.
void Foo::VoidFunc()
{
    CHECK(i == 0);
    const int old = i;
    i++;
    CHECK(i == 1);
    printf("VoidFunc is called, changing Foo::i from %d to %d\n", old, i);
}

void Foo::VoidConstFunc() const
{
    printf("VoidConstFunc is called, Foo::i == %d\n", i);
}

int Foo::FuncReturningIntWithRefIntParam(int& param)
{
    const int oldParam = param;
    const int oldI = i;
    param++;
    i++;
    // Uses the value from before the increment: with i at 0 the result is 421, not 422.
    const int result = oldI + 421;
    printf("IntFunc is called, changing Foo::i from %d to %d, changing param from %d to %d and returning %d\n", oldI, i,
           oldParam, param, result);
    return result;
}

// Being const protects the object but not the argument, so param still goes from 42 to 43 while i
// stays the same.
int Foo::ConstFuncReturningIntWithRefIntParam(int& param) const
{
    const int oldParam = param;
    param++;
    // With i at 0 this gives 420. The base differs by one from that of the non-const method, so
    // the result shows which of the two ran.
    const int result = i + 420;
    printf("IntFunc is called, Foo::i == %d, changing param from %d to %d and returning %d\n", i, oldParam, param,
           result);
    return result;
}
