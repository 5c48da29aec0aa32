#include "KEngine/Physics/Collider.h"

#include "KEngine/Math/MathReflection.h"

ReflectedTypeBase* Collider::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Collider>(staticType, "Collider", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<Collider, Component>(type);
        type->AddAttribute<ComponentAttribute>(false, false);
        type->AddAttribute<ExecuteInEditModeAttribute>();
        ReflectUtils::AddVar(type, "center", &Collider::center);
    });
}

static TypeRegistrator colliderRegistrator(Collider::TypeOf());
