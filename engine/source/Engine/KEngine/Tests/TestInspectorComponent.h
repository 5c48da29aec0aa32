#pragma once
// A component with one reflected field of each kind a scene file typically carries; no behaviour.

#include "KEngine/Component.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

class Mesh;

class TestInspectorComponent_ChildClass
{
public:
    bool childBool = false;

    static ReflectedTypeBase* TypeOf();
};

class TestInspectorComponent : public Component
{
    KE_REFLECTED_OBJECT()

    bool boolField = false;
    int32_t intField = 0;
    float floatField = 0.f;
    ke::string stringField;
    ke::Vector3 vector3Field{0.f, 0.f, 0.f};
    ke::vector<bool> boolVectorField;
    TestInspectorComponent_ChildClass classField;
    tinystl::shared_ptr<Mesh> assetPointerField;
    tinystl::shared_ptr<Component> sameGameObjectPointerField;
};
