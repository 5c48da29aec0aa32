#pragma once
// The convex primitive colliders. Each CreateShape makes a fresh shape.

#include "KEngine/Math/Geometry.h"
#include "KEngine/Physics/Collider.h"

class SphereCollider : public Collider
{
    KE_REFLECTED_OBJECT()

    float radius = 1.0f;

    tinystl::shared_ptr<btCollisionShape> CreateShape() const override;
};

// Convex radius (collision margin) of every box shape; the box keeps its outer size.
constexpr float kBoxConvexRadius = 0.05f;

class BoxCollider : public Collider
{
    KE_REFLECTED_OBJECT()

    // Full extents.
    ke::Vector3 size{1.0f, 1.0f, 1.0f};

    tinystl::shared_ptr<btCollisionShape> CreateShape() const override;
    // Bounds in the body's local space: center -/+ size / 2.
    AABB GetAABBWithoutTransform() const;
};

// A capsule along the body's local Y axis: a cylinder of length `height` capped by two
// hemispheres, so it spans height + 2 * radius.
class CapsuleCollider : public Collider
{
    KE_REFLECTED_OBJECT()

    float radius = 1.0f;
    float height = 1.0f;

    tinystl::shared_ptr<btCollisionShape> CreateShape() const override;
};
