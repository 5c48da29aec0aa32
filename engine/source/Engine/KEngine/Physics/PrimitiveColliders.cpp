/*
 * Describes the sphere, box and capsule colliders to the reflection system and turns their sizes
 * into Bullet shapes. Each CreateShape first passes its sizes to AreSizesUsable and returns an
 * empty pointer when they are refused, so callers must expect null. Shapes are built around their
 * own origin; the collider's center plays no part in CreateShape and enters only the box's bounds.
 */
#include "KEngine/Physics/PrimitiveColliders.h"

#include <btBulletCollisionCommon.h>
#include "KEngine/Math/MathReflection.h"
#include "KEngine/SimpleFieldAttributes.h"

ReflectedTypeBase* SphereCollider::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<SphereCollider>(staticType, "SphereCollider", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<SphereCollider, Collider>(type);
        type->AddAttribute<ComponentAttribute>(false, false);
        ReflectUtils::AddVar(type, "radius", &SphereCollider::radius).AddAttribute<FloatFieldRangeAttribute>(FloatFieldRangeAttribute::Min(0.0f));
    });
}

ReflectedTypeBase* BoxCollider::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<BoxCollider>(staticType, "BoxCollider", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<BoxCollider, Collider>(type);
        type->AddAttribute<ComponentAttribute>(false, false);
        ReflectUtils::AddVar(type, "size", &BoxCollider::size);
    });
}

ReflectedTypeBase* CapsuleCollider::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<CapsuleCollider>(staticType, "CapsuleCollider", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<CapsuleCollider, Collider>(type);
        type->AddAttribute<ComponentAttribute>(false, false);
        ReflectUtils::AddVar(type, "radius", &CapsuleCollider::radius);
        ReflectUtils::AddVar(type, "height", &CapsuleCollider::height);
    });
}

// These call TypeOf during static initialisation. Each staticType starts as a constant null, so it
// is ready whatever the order in which source files are initialised.
static TypeRegistrator sphereColliderRegistrator(SphereCollider::TypeOf());
static TypeRegistrator boxColliderRegistrator(BoxCollider::TypeOf());
static TypeRegistrator capsuleColliderRegistrator(CapsuleCollider::TypeOf());

tinystl::shared_ptr<btCollisionShape> SphereCollider::CreateShape() const
{
    if (!AreSizesUsable("sphere", {radius}))
        return {};
    return tinystl::shared_ptr<btCollisionShape>(new btSphereShape(radius));
}

tinystl::shared_ptr<btCollisionShape> BoxCollider::CreateShape() const
{
    if (!AreSizesUsable("box", {size.x, size.y, size.z}))
        return {};
    // Bullet keeps the outer half extents given here and places the margin inside them.
    // A box thinner than twice the convex radius gets a smaller radius.
    const btVector3 halfExtents = btVector3(size.x, size.y, size.z) * 0.5f;
    btBoxShape* box = new btBoxShape(halfExtents);
    const btScalar smallestHalfExtent = halfExtents[halfExtents.minAxis()];
    // A size of (2, 0.06, 2) has half extents (1, 0.03, 1), so the margin is 0.03 instead of 0.05.
    // Without the cap, the core left inside the margin would have a negative thickness.
    box->setMargin(btMax(btScalar(0), btMin(btScalar(kBoxConvexRadius), smallestHalfExtent)));
    return tinystl::shared_ptr<btCollisionShape>(box);
}

AABB BoxCollider::GetAABBWithoutTransform() const
{
    AABB bounds;
    // A center of (0, 1, 0) with size (2, 2, 2) gives (-1, 0, -1) to (1, 2, 1).
    bounds.min = center - size * 0.5f;
    bounds.max = center + size * 0.5f;
    return bounds;
}

tinystl::shared_ptr<btCollisionShape> CapsuleCollider::CreateShape() const
{
    if (!AreSizesUsable("capsule", {radius, height}))
        return {};
    // Bullet's height is the distance between the hemisphere centres: radius 0.5 and height 1 make
    // a capsule 2 long.
    return tinystl::shared_ptr<btCollisionShape>(new btCapsuleShape(radius, height));
}
