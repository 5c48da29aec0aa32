/*
 * Describes colliders to reflection as components with a centre, and gives the concrete shapes one
 * shared check of their measurements.
 */
#include "KEngine/Physics/Collider.h"

#include <math.h>
#include "KEngine/GameObject.h"
#include "KEngine/Logging.h"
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

bool Collider::AreSizesUsable(const char* shapeName, std::initializer_list<float> sizes) const
{
    // Starts with the centre, so a bad one fails even with no sizes given. A size of 0 passes; NaN
    // and infinity do not.
    bool usable = isfinite(center.x) && isfinite(center.y) && isfinite(center.z);
    for (float size : sizes)
        usable = usable && isfinite(size) && size >= 0.0f;
    if (usable)
        return true;
    const tinystl::shared_ptr<GameObject> owner = gameObject();
    // The name is a temporary string that lives until this statement ends, long enough for its
    // c_str().
    Log(LogLevel::Error, "Failed to create %s shape of %s: its centre and sizes must be finite and its sizes not negative", shapeName,
        owner ? owner->GetDbgName().c_str() : "a collider without a game object");
    return false;
}
