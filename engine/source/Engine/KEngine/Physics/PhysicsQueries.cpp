// Ray, sphere-cast and overlap queries of the physics world.
#include "KEngine/Physics/PhysicsWorld.h"

#include <cmath>
#include <initializer_list>
#include <btBulletDynamicsCommon.h>
#include "KEngine/Logging.h"
#include "KEngine/Physics/BulletConversions.h"
#include "KEngine/Physics/PhysicsLayers.h"

namespace
{
    bool IsSeen(const MaskedLayerFilter& filter, const btBroadphaseProxy* proxy)
    {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return object && filter.ShouldCollide(uint32_t(object->getUserIndex()));
    }

    RigidBody* RigidBodyOf(const btCollisionObject* object)
    {
        return object ? static_cast<RigidBody*>(object->getUserPointer()) : nullptr;
    }

    struct MaskedClosestRay : public btCollisionWorld::ClosestRayResultCallback
    {
        MaskedClosestRay(const btVector3& from, const btVector3& to, int mask) : ClosestRayResultCallback(from, to), filter(mask) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override { return IsSeen(filter, proxy); }
        MaskedLayerFilter filter;
    };

    struct MaskedClosestConvex : public btCollisionWorld::ClosestConvexResultCallback
    {
        MaskedClosestConvex(const btVector3& from, const btVector3& to, int mask) : ClosestConvexResultCallback(from, to), filter(mask) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override { return IsSeen(filter, proxy); }
        MaskedLayerFilter filter;
    };

    // One entry per overlapping (object, sub-shape) pair, in the order Bullet reports them.
    struct OverlapCollector : public btCollisionWorld::ContactResultCallback
    {
        OverlapCollector(const btCollisionObject* probe, int mask) : probe(probe), filter(mask) {}

        bool needsCollision(btBroadphaseProxy* proxy) const override { return IsSeen(filter, proxy); }

        btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* wrap0, int, int index0,
                                 const btCollisionObjectWrapper* wrap1, int, int index1) override
        {
            const bool probeFirst = wrap0->getCollisionObject() == probe;
            const btCollisionObject* other = probeFirst ? wrap1->getCollisionObject() : wrap0->getCollisionObject();
            const int subShape = probeFirst ? index1 : index0;
            for (const Hit& hit : hits)
            {
                if (hit.object == other && hit.subShape == subShape)
                    return 0;
            }
            hits.push_back(Hit{other, subShape});
            return 0;
        }

        struct Hit
        {
            const btCollisionObject* object;
            int subShape;
        };
        const btCollisionObject* probe;
        MaskedLayerFilter filter;
        ke::vector<Hit> hits;
    };

    // Bullet's sweeps and broadphase are not made for non-finite numbers: such a query finds nothing.
    bool AcceptsQuery(const char* query, std::initializer_list<float> arguments)
    {
        for (float value : arguments)
        {
            if (!std::isfinite(value))
            {
                Log(LogLevel::Error, "Physics %s finds nothing: an argument is not finite", query);
                return false;
            }
        }
        return true;
    }

    void FillHit(Physics::RaycastHit& hit, const Ray& ray, const btVector3& delta, float fraction, const btVector3& normal,
                 const btCollisionObject* object)
    {
        hit.point = ray.origin + FromBullet(delta) * fraction;
        hit.rigidBody = RigidBodyOf(object);
        hit.normal = hit.rigidBody ? FromBullet(normal.length2() > 0 ? normal.normalized() : normal) : ke::Vector3();
        hit.fraction = fraction;
    }
}

bool PhysicsWorld::Raycast(Physics::RaycastHit& hit, Ray ray, float maxDistance, int layerMask) const
{
    if (!dynamicsWorld ||
        !AcceptsQuery("Raycast", {ray.origin.x, ray.origin.y, ray.origin.z, ray.dir.x, ray.dir.y, ray.dir.z, maxDistance}))
        return false;
    const btVector3 from = ToBullet(ray.origin);
    const btVector3 delta = ToBullet(ray.dir) * maxDistance;
    MaskedClosestRay result(from, from + delta, layerMask);
    dynamicsWorld->rayTest(from, from + delta, result);
    if (!result.hasHit())
        return false;
    FillHit(hit, ray, delta, result.m_closestHitFraction, result.m_hitNormalWorld, result.m_collisionObject);
    return true;
}

bool PhysicsWorld::SphereCast(Physics::RaycastHit& hit, Ray ray, float radius, float maxDistance, int layerMask) const
{
    if (!dynamicsWorld || !AcceptsQuery("SphereCast", {ray.origin.x, ray.origin.y, ray.origin.z, ray.dir.x, ray.dir.y,
                                                       ray.dir.z, radius, maxDistance}))
        return false;
    btSphereShape sphere(radius);
    const btVector3 from = ToBullet(ray.origin);
    const btVector3 delta = ToBullet(ray.dir) * maxDistance;
    const btTransform start(btQuaternion::getIdentity(), from);
    const btTransform end(btQuaternion::getIdentity(), from + delta);
    MaskedClosestConvex result(from, from + delta, layerMask);
    dynamicsWorld->convexSweepTest(&sphere, start, end, result);
    if (!result.hasHit())
        return false;
    FillHit(hit, ray, delta, result.m_closestHitFraction, result.m_hitNormalWorld, result.m_hitCollisionObject);
    return true;
}

ke::vector<RigidBody*> PhysicsWorld::OverlapSphere(const ke::Vector3& pos, float radius, int layerMask) const
{
    ke::vector<RigidBody*> bodies;
    if (!dynamicsWorld || !AcceptsQuery("OverlapSphere", {pos.x, pos.y, pos.z, radius}))
        return bodies;
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBullet(pos)));
    OverlapCollector collector(&probe, layerMask);
    dynamicsWorld->contactTest(&probe, collector);
    bodies.reserve(collector.hits.size());
    for (const OverlapCollector::Hit& hit : collector.hits)
        bodies.push_back(RigidBodyOf(hit.object));
    return bodies;
}
