#pragma once
// Closest hits of a ray or a moving sphere against one collision object, in world space. Spheres,
// boxes and capsules are tested exactly; triangle meshes through their triangle BVH (a ray with
// Bullet's triangle ray test, a sphere exactly per triangle); compounds child by child; any other
// shape (convex hulls) with Bullet's own convex casts.
//
// Conventions, as Bullet's world queries have them: a ray sees a box's sharp outline, a moving
// sphere the box's inner box rounded by its margin; a ray that starts inside a convex shape does
// not hit it; a sphere that starts overlapping a shape hits it at fraction 0 when it moves towards
// it and not at all when it moves away; a mesh's triangles are hit from either side.

#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

class btCollisionObject;
class btCollisionShape;

struct ShapeCast
{
    btVector3 from;
    btVector3 delta;  // the whole motion: the cast ends at from + delta
    btScalar radius = 0;  // 0 for a ray
    // The closest hit so far: only hits before it count. 1 when nothing was hit.
    btScalar fraction = 1;
    btVector3 normal{0, 0, 0};  // unit world normal of the closest hit, pointing at the caster

    // True when the object is hit before `fraction`; then fraction and normal are its hit's.
    bool Against(btCollisionObject& object);

private:
    bool AgainstShape(btCollisionObject& object, const btCollisionShape& shape, const btTransform& pose);
    bool AgainstMesh(const btCollisionShape& shape, const btTransform& pose);
    bool WithBullet(btCollisionObject& object, const btCollisionShape& shape, const btTransform& pose);
    // A hit at `t` with the normal in the shape's frame.
    bool Take(btScalar t, const btVector3& localNormal, const btMatrix3x3& basis);
};
