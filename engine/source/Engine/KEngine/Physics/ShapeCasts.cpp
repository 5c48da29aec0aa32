#include "KEngine/Physics/ShapeCasts.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace
{
    constexpr btScalar kParallel = btScalar(1e-12);

    // First fraction in [0, 1] at which o + t d enters the sphere of `radius` about `c`. Starting
    // inside or on it counts as `inside`.
    bool EntersSphere(const btVector3& o, const btVector3& d, const btVector3& c, btScalar radius, btScalar& t, bool& inside)
    {
        const btVector3 oc = o - c;
        const btScalar cc = oc.length2() - radius * radius;
        inside = cc <= 0;
        const btScalar dd = d.length2();
        const btScalar b = oc.dot(d);
        if (inside || b >= 0 || dd <= kParallel)
            return false;
        const btScalar h = b * b - dd * cc;
        if (h < 0)
            return false;
        t = (-b - btSqrt(h)) / dd;
        return t >= 0 && t <= 1;
    }

    btVector3 ClosestOnSegment(const btVector3& p, const btVector3& a, const btVector3& b)
    {
        const btVector3 ab = b - a;
        const btScalar length2 = ab.length2();
        const btScalar s = length2 > kParallel ? btClamped((p - a).dot(ab) / length2, btScalar(0), btScalar(1)) : btScalar(0);
        return a + ab * s;
    }

    // First fraction at which o + t d enters the capsule about segment ab: the least entry into
    // its cylinder (within the segment) and its two end spheres. `inside` when it starts in it.
    bool EntersCapsule(const btVector3& o, const btVector3& d, const btVector3& a, const btVector3& b, btScalar radius,
                       btScalar& t, bool& inside)
    {
        inside = (o - ClosestOnSegment(o, a, b)).length2() <= radius * radius;
        if (inside)
            return false;
        bool found = false, unused = false;
        btScalar candidate;
        t = 2;
        if (EntersSphere(o, d, a, radius, candidate, unused))
            t = candidate, found = true;
        if (EntersSphere(o, d, b, radius, candidate, unused) && candidate < t)
            t = candidate, found = true;

        const btVector3 ba = b - a, oa = o - a;
        const btScalar baba = ba.length2(), bard = ba.dot(d), baoa = ba.dot(oa);
        const btScalar qa = baba * d.length2() - bard * bard;
        const btScalar qb = baba * d.dot(oa) - baoa * bard;
        const btScalar qc = baba * oa.length2() - baoa * baoa - radius * radius * baba;
        const btScalar h = qb * qb - qa * qc;
        if (qa > kParallel && h >= 0 && qb < 0)
        {
            const btScalar body = (-qb - btSqrt(h)) / qa;
            const btScalar y = baoa + body * bard;
            if (body >= 0 && body <= 1 && y > 0 && y < baba && body < t)
                t = body, found = true;
        }
        return found;
    }

    // The entry into the capsule of radius r about edge ab, when it comes before `t`: then `t` and
    // `normal` are its.
    bool EntersEdgeBefore(const btVector3& o, const btVector3& d, const btVector3& a, const btVector3& b, btScalar r, btScalar& t,
                          btVector3& normal)
    {
        btScalar candidate;
        bool inside;
        if (!EntersCapsule(o, d, a, b, r, candidate, inside) || candidate >= t)
            return false;
        t = candidate;
        const btVector3 p = o + d * t;
        normal = (p - ClosestOnSegment(p, a, b)).normalized();
        return true;
    }

    // Entry of o + t d into the box [-e, e]: the fraction and the axis of the face entered.
    // `inside` when the start is in the box.
    bool EntersBox(const btVector3& o, const btVector3& d, const btVector3& e, btScalar& t, int& axis, bool& inside)
    {
        btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
        axis = 0;
        for (int i = 0; i < 3; ++i)
        {
            if (btFabs(d[i]) <= kParallel)
            {
                if (btFabs(o[i]) > e[i])
                {
                    inside = false;
                    return false;
                }
                continue;
            }
            btScalar near = (-e[i] - o[i]) / d[i], far = (e[i] - o[i]) / d[i];
            if (near > far)
                btSwap(near, far);
            if (near > enter)
            {
                enter = near;
                axis = i;
            }
            leave = btMin(leave, far);
        }
        inside = enter <= 0 && leave >= 0 && btFabs(o[0]) <= e[0] && btFabs(o[1]) <= e[1] && btFabs(o[2]) <= e[2];
        if (inside || enter > leave || enter < 0 || enter > 1)
            return false;
        t = enter;
        return true;
    }

    // The least entry into the capsules of radius r about the box edges that meet the corner
    // region of `p` (`outside` holds the sign of each axis on which p lies beyond the box, 0 on
    // the others). Returns the hit's normal too.
    bool EntersBoxEdges(const btVector3& o, const btVector3& d, const btVector3& h, btScalar r, const int (&outside)[3],
                        btScalar& t, btVector3& normal)
    {
        bool found = false;
        t = 2;
        for (int along = 0; along < 3; ++along)
        {
            // An edge along `along` borders the region when the region is outside on both other axes.
            const int u = (along + 1) % 3, v = (along + 2) % 3;
            if (!outside[u] || !outside[v])
                continue;
            btVector3 a, b;
            a[u] = b[u] = btScalar(outside[u]) * h[u];
            a[v] = b[v] = btScalar(outside[v]) * h[v];
            a[along] = -h[along];
            b[along] = h[along];
            found |= EntersEdgeBefore(o, d, a, b, r, t, normal);
        }
        return found;
    }

    // The outward direction of the least penetration of a point inside the box [-h, h].
    btVector3 BoxInsideNormal(const btVector3& p, const btVector3& h)
    {
        int axis = 0;
        btScalar least = BT_LARGE_FLOAT;
        for (int i = 0; i < 3; ++i)
        {
            const btScalar depth = h[i] - btFabs(p[i]);
            if (depth < least)
            {
                least = depth;
                axis = i;
            }
        }
        btVector3 normal(0, 0, 0);
        normal[axis] = p[axis] < 0 ? btScalar(-1) : btScalar(1);
        return normal;
    }

    // Hit of the sphere of radius r moving from o by d against the box [-h, h] (r = 0: a ray).
    // `t` 0 for a sphere that starts overlapping and moves in.
    bool CastBox(const btVector3& o, const btVector3& d, const btVector3& h, btScalar r, btScalar& t, btVector3& normal)
    {
        const btVector3 expanded = h + btVector3(r, r, r);
        int axis;
        bool inside;
        const bool enters = EntersBox(o, d, expanded, t, axis, inside);
        if (!enters && !inside)
            return false;
        if (inside)
        {
            if (r <= 0)
                return false;
            const btVector3 closest(btClamped(o.x(), -h.x(), h.x()), btClamped(o.y(), -h.y(), h.y()), btClamped(o.z(), -h.z(), h.z()));
            const btVector3 away = o - closest;
            if (away.length2() <= r * r)
            {
                // Starts overlapping: a hit only when moving in.
                normal = away.length2() > kParallel ? away.normalized() : BoxInsideNormal(o, h);
                t = 0;
                return d.dot(normal) < 0;
            }
            // In a rounded corner or edge gap of the expanded box: only the edges can be hit.
            const int outside[3] = {o.x() > h.x() ? 1 : (o.x() < -h.x() ? -1 : 0), o.y() > h.y() ? 1 : (o.y() < -h.y() ? -1 : 0),
                                    o.z() > h.z() ? 1 : (o.z() < -h.z() ? -1 : 0)};
            return EntersBoxEdges(o, d, h, r, outside, t, normal);
        }
        const btVector3 p = o + d * t;
        int outside[3];
        for (int i = 0; i < 3; ++i)
            outside[i] = p[i] > h[i] ? 1 : (p[i] < -h[i] ? -1 : 0);
        outside[axis] = p[axis] > 0 ? 1 : -1;
        const int outsideCount = (outside[0] != 0) + (outside[1] != 0) + (outside[2] != 0);
        if (r <= 0 || outsideCount <= 1)
        {
            normal.setValue(0, 0, 0);
            normal[axis] = btScalar(outside[axis]);
            return true;
        }
        return EntersBoxEdges(o, d, h, r, outside, t, normal);
    }

    // Hit of a sphere (r = 0: a ray) against a sphere or capsule about segment ab of `radius`.
    bool CastRounded(const btVector3& o, const btVector3& d, const btVector3& a, const btVector3& b, btScalar radius, btScalar r,
                     btScalar& t, btVector3& normal)
    {
        bool inside;
        const bool enters = a == b ? EntersSphere(o, d, a, radius + r, t, inside) : EntersCapsule(o, d, a, b, radius + r, t, inside);
        if (inside)
        {
            if (r <= 0)
                return false;
            const btVector3 away = o - ClosestOnSegment(o, a, b);
            if (away.length2() <= kParallel)
                return false;
            normal = away.normalized();
            t = 0;
            return d.dot(normal) < 0;
        }
        if (!enters)
            return false;
        const btVector3 p = o + d * t;
        normal = (p - ClosestOnSegment(p, a, b)).normalized();
        return true;
    }

    btVector3 ClosestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c)
    {
        // Ericson, Real-Time Collision Detection, 5.1.5.
        const btVector3 ab = b - a, ac = c - a, ap = p - a;
        const btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
        if (d1 <= 0 && d2 <= 0)
            return a;
        const btVector3 bp = p - b;
        const btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
        if (d3 >= 0 && d4 <= d3)
            return b;
        const btScalar vc = d1 * d4 - d3 * d2;
        if (vc <= 0 && d1 >= 0 && d3 <= 0)
            return a + ab * (d1 / (d1 - d3));
        const btVector3 cp = p - c;
        const btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
        if (d6 >= 0 && d5 <= d6)
            return c;
        const btScalar vb = d5 * d2 - d1 * d6;
        if (vb <= 0 && d2 >= 0 && d6 <= 0)
            return a + ac * (d2 / (d2 - d6));
        const btScalar va = d3 * d6 - d5 * d4;
        if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
            return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
        const btScalar denominator = 1 / (va + vb + vc);
        return a + ab * (vb * denominator) + ac * (vc * denominator);
    }

    // A sphere swept against a two-sided triangle: its face, or else the capsules about its edges.
    bool CastTriangle(const btVector3& o, const btVector3& d, const btVector3* corners, btScalar r, btScalar& t, btVector3& normal)
    {
        const btVector3 away = o - ClosestOnTriangle(o, corners[0], corners[1], corners[2]);
        if (away.length2() <= r * r)
        {
            if (away.length2() <= kParallel)
                return false;
            normal = away.normalized();
            t = 0;
            return d.dot(normal) < 0;
        }
        btVector3 n = (corners[1] - corners[0]).cross(corners[2] - corners[0]);
        if (n.length2() <= kParallel)
            return false;
        n.normalize();
        btScalar distance = n.dot(o - corners[0]);
        if (distance < 0)
        {
            n = -n;
            distance = -distance;
        }
        const btScalar approach = -n.dot(d);
        if (approach > kParallel)
        {
            const btScalar face = (distance - r) / approach;
            if (face >= 0 && face <= 1)
            {
                const btVector3 touch = o + d * face - n * r;
                if ((ClosestOnTriangle(touch, corners[0], corners[1], corners[2]) - touch).length2() <= btScalar(1e-10))
                {
                    t = face;
                    normal = n;
                    return true;
                }
            }
        }
        bool found = false;
        t = 2;
        for (int i = 0; i < 3; ++i)
            found |= EntersEdgeBefore(o, d, corners[i], corners[(i + 1) % 3], r, t, normal);
        return found;
    }

    // Bullet's ray test against the triangles a BVH walk hands it, keeping the closest.
    struct TriangleRay : public btTriangleRaycastCallback
    {
        TriangleRay(const btVector3& from, const btVector3& to, btScalar closest) : btTriangleRaycastCallback(from, to)
        {
            m_hitFraction = closest;
        }

        btScalar reportHit(const btVector3& hitNormalLocal, btScalar hitFraction, int, int) override
        {
            normal = hitNormalLocal;
            hit = true;
            return hitFraction;
        }

        btVector3 normal{0, 0, 0};
        bool hit = false;
    };

    struct TriangleSphere : public btTriangleCallback
    {
        TriangleSphere(const btVector3& o, const btVector3& d, btScalar r, btScalar closest) : o(o), d(d), r(r), fraction(closest) {}

        void processTriangle(btVector3* triangle, int, int) override
        {
            btScalar t;
            btVector3 n;
            if (CastTriangle(o, d, triangle, r, t, n) && t < fraction)
            {
                fraction = t;
                normal = n;
                hit = true;
            }
        }

        btVector3 o, d;
        btScalar r;
        btScalar fraction;
        btVector3 normal{0, 0, 0};
        bool hit = false;
    };
}

bool ShapeCast::Take(btScalar t, const btVector3& localNormal, const btMatrix3x3& basis)
{
    if (t >= fraction)
        return false;
    fraction = t;
    normal = (basis * localNormal).normalized();
    return true;
}

bool ShapeCast::Against(btCollisionObject& object)
{
    return AgainstShape(object, *object.getCollisionShape(), object.getWorldTransform());
}

bool ShapeCast::AgainstShape(btCollisionObject& object, const btCollisionShape& shape, const btTransform& pose)
{
    const btTransform toLocal = pose.inverse();
    const btVector3 o = toLocal * from;
    const btVector3 d = toLocal.getBasis() * delta;
    btScalar t = 0;
    btVector3 n;
    switch (shape.getShapeType())
    {
    case SPHERE_SHAPE_PROXYTYPE:
    {
        const btVector3 center(0, 0, 0);
        const btScalar sphereRadius = static_cast<const btSphereShape&>(shape).getRadius();
        return CastRounded(o, d, center, center, sphereRadius, radius, t, n) && Take(t, n, pose.getBasis());
    }
    case BOX_SHAPE_PROXYTYPE:
    {
        // A ray sees the box's sharp outline; a moving sphere, as Bullet's convex sweeps do, sees
        // the inner box rounded by the margin.
        const btBoxShape& box = static_cast<const btBoxShape&>(shape);
        const bool isRay = radius <= 0;
        const btVector3 halfExtents = isRay ? box.getHalfExtentsWithMargin() : box.getHalfExtentsWithoutMargin();
        const btScalar rounding = isRay ? btScalar(0) : radius + box.getMargin();
        return CastBox(o, d, halfExtents, rounding, t, n) && Take(t, n, pose.getBasis());
    }
    case CAPSULE_SHAPE_PROXYTYPE:
    {
        const btCapsuleShape& capsule = static_cast<const btCapsuleShape&>(shape);
        btVector3 tip(0, 0, 0);
        tip[capsule.getUpAxis()] = capsule.getHalfHeight();
        return CastRounded(o, d, -tip, tip, capsule.getRadius(), radius, t, n) && Take(t, n, pose.getBasis());
    }
    case COMPOUND_SHAPE_PROXYTYPE:
    {
        const btCompoundShape& compound = static_cast<const btCompoundShape&>(shape);
        bool hit = false;
        for (int i = 0; i < compound.getNumChildShapes(); ++i)
            hit |= AgainstShape(object, *compound.getChildShape(i), pose * compound.getChildTransform(i));
        return hit;
    }
    case TRIANGLE_MESH_SHAPE_PROXYTYPE:
    case SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE:
        return AgainstMesh(shape, pose);
    default:
        return WithBullet(object, shape, pose);
    }
}

bool ShapeCast::AgainstMesh(const btCollisionShape& shape, const btTransform& pose)
{
    const btTransform toLocal = pose.inverse();
    const btVector3 o = toLocal * from;
    const btVector3 d = toLocal.getBasis() * delta;
    const bool isScaled = shape.getShapeType() == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE;
    // Bullet's BVH walks are not const, though they change nothing.
    auto* mesh = const_cast<btBvhTriangleMeshShape*>(isScaled ? static_cast<const btScaledBvhTriangleMeshShape&>(shape).getChildShape()
                                                               : static_cast<const btBvhTriangleMeshShape*>(&shape));
    if (radius <= 0)
    {
        // As Bullet's world ray test: a scaled mesh is cast against in its unscaled space.
        const btVector3 scale = isScaled ? shape.getLocalScaling() : btVector3(1, 1, 1);
        const btVector3 source = o / scale, target = (o + d) / scale;
        TriangleRay ray(source, target, fraction);
        mesh->performRaycast(&ray, source, target);
        return ray.hit && Take(ray.m_hitFraction, ray.normal, pose.getBasis());
    }
    TriangleSphere sphere(o, d, radius, fraction);
    const btVector3 reach(radius, radius, radius);
    if (isScaled)
    {
        btVector3 boundsMin = o, boundsMax = o;
        boundsMin.setMin(o + d);
        boundsMax.setMax(o + d);
        static_cast<const btScaledBvhTriangleMeshShape&>(shape).processAllTriangles(&sphere, boundsMin - reach, boundsMax + reach);
    }
    else
        mesh->performConvexcast(&sphere, o, o + d, -reach, reach);
    return sphere.hit && Take(sphere.fraction, sphere.normal, pose.getBasis());
}

bool ShapeCast::WithBullet(btCollisionObject& object, const btCollisionShape& shape, const btTransform& pose)
{
    const btTransform start(btQuaternion::getIdentity(), from);
    const btTransform end(btQuaternion::getIdentity(), from + delta);
    if (radius <= 0)
    {
        btCollisionWorld::ClosestRayResultCallback result(from, from + delta);
        result.m_closestHitFraction = fraction;
        btCollisionWorld::rayTestSingle(start, end, &object, &shape, pose, result);
        if (!result.hasHit() || result.m_closestHitFraction >= fraction)
            return false;
        fraction = result.m_closestHitFraction;
        normal = result.m_hitNormalWorld.normalized();
        return true;
    }
    if (!shape.isConvex() && !shape.isConcave())
        return false;
    btSphereShape sphere(radius);
    btCollisionWorld::ClosestConvexResultCallback result(from, from + delta);
    result.m_closestHitFraction = fraction;
    btCollisionWorld::objectQuerySingle(&sphere, start, end, &object, &shape, pose, result, 0);
    if (!result.hasHit() || result.m_closestHitFraction >= fraction)
        return false;
    fraction = result.m_closestHitFraction;
    normal = result.m_hitNormalWorld.normalized();
    return true;
}
