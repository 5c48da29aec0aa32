#pragma once
// Reflected types that the built-in cases read back from the test asset "test_object.asset" and
// compare with expected values: every kind of reflected field, nested classes and references.

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

enum class TestEnum : int32_t
{
    ValA = 0,
    ValB = 1,
    ValC = 2,
    Count = 3,
};

enum TestEnumFlags : int32_t
{
    FlagValA = 1,
    FlagValB = 2,
    FlagValC = 4,
    FlagValD = 8,
    FlagValE = 16,
    FlagValF = 32,
};

template <>
ReflectedTypeBase* GetReflectedType<TestEnum>();
template <>
ReflectedTypeBase* GetReflectedType<TestEnumFlags>();

class TestObject;

class TestClassWithSomeFields
{
public:
    bool boolField = false;
    bool boolField2 = false;
    int32_t intField = 0;
    float floatField = 0.f;
    ke::string stringField;
    ke::string stringField2;

    static ReflectedTypeBase* TypeOf();
};

class TestClassWithAllFields : public TestClassWithSomeFields
{
public:
    TestEnum enumField = TestEnum::ValA;
    TestEnumFlags enumFlagsField = TestEnumFlags(0);
    tinystl::shared_ptr<Object> genericObjectPtrField;
    tinystl::shared_ptr<TestObject> typedObjectPtrField;
    TestClassWithSomeFields nestedObjectField;
    ke::vector<bool> boolVectorField;
    ke::vector<int> intVectorField;
    ke::vector<float> floatVectorField;
    ke::vector<ke::string> stringVectorField;
    ke::vector<TestClassWithSomeFields> childStructVectorField;
    ke::vector<tinystl::shared_ptr<TestObject>> typedObjectPtrVectorField;

    TestClassWithAllFields() = default;
    // With true, the fixed non-default values (the pointers loaded through Resources).
    explicit TestClassWithAllFields(bool fillInFields);

    // equals: every field must match (counts fatally); otherwise some field must differ.
    void RequireCompare(bool equals, const TestClassWithAllFields& other) const;

    static ReflectedTypeBase* TypeOf();

private:
    void CompareFields(bool equals, bool& differenceFound, const TestClassWithAllFields& other) const;
};

class TestObject : public Object
{
    KE_REFLECTED_OBJECT()

    int32_t intField = 0;
    int32_t intField2 = 0;
    TestClassWithAllFields childStructField;
    TestClassWithAllFields defaultedStructField;
    tinystl::shared_ptr<Object> childObject;
};

// A small object whose methods the "Invoke" case calls through the reflection's call adapters.
// Each method and the destructor print what they do.
class Foo : public Object
{
    KE_REFLECTED_OBJECT()

    ~Foo() override;
    Foo& operator=(const Foo& other);

    void VoidFunc();
    void VoidConstFunc() const;
    // Adds 1 to param and to i; returns the old i + 421.
    int FuncReturningIntWithRefIntParam(int& param);
    // Adds 1 to param; returns i + 420.
    int ConstFuncReturningIntWithRefIntParam(int& param) const;

    int32_t i = 0;
};
