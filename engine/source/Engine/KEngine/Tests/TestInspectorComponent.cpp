/*
 * Describes a test component and its small nested class to the reflection system, field by field,
 * and registers both. Each TypeOf hands DescribeType a static pointer, the type's name and a
 * lambda that adds the fields. The registrators at the end call TypeOf while the program
 * initializes, before the cases that read such a component from a scene.
 */
#include "KEngine/Tests/TestInspectorComponent.h"

#include "KEngine/Resources/Mesh.h"

ReflectedTypeBase* TestInspectorComponent::TypeOf()
{
    // Initialized to null at compile time, so TypeOf can be called from another file's static
    // initializer, whatever the order.
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<TestInspectorComponent>(staticType, "TestInspectorComponent", [](ReflectedTypeBase* type) {
        using T = TestInspectorComponent;
        ReflectUtils::SetParentType<T, Component>(type);
        type->AddAttribute<ComponentAttribute>(false, false);
        ReflectUtils::AddVar(type, "boolField", &T::boolField);
        ReflectUtils::AddVar(type, "intField", &T::intField);
        ReflectUtils::AddVar(type, "floatField", &T::floatField);
        ReflectUtils::AddVar(type, "stringField", &T::stringField);
        ReflectUtils::AddVar(type, "vector3Field", &T::vector3Field);
        ReflectUtils::AddVar(type, "boolVectorField", &T::boolVectorField);
        ReflectUtils::AddVar(type, "classField", &T::classField);
        ReflectUtils::AddVar(type, "assetPointerField", &T::assetPointerField);
        ReflectUtils::AddVar(type, "sameGameObjectPointerField", &T::sameGameObjectPointerField);
    });
}

// No parent type is set, as this is a plain class that serves as the type of classField.
ReflectedTypeBase* TestInspectorComponent_ChildClass::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<TestInspectorComponent_ChildClass>(staticType, "TestInspectorComponent_ChildClass",
                                                                         [](ReflectedTypeBase* type) {
        ReflectUtils::AddVar(type, "childBool", &TestInspectorComponent_ChildClass::childBool);
    });
}

static TypeRegistrator testInspectorComponentRegistrator(TestInspectorComponent::TypeOf());
static TypeRegistrator testInspectorComponentChildClassRegistrator(TestInspectorComponent_ChildClass::TypeOf());
