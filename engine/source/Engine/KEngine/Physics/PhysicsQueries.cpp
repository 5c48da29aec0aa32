// Ray, sphere-cast and overlap queries of the physics world. Rays and sphere casts walk the broad
// phase's two trees nearest box first and test the shapes themselves (ShapeCasts.h).
#include "KEngine/Physics/PhysicsWorld.h"

#include <cmath>
#include <initializer_list>
#include <btBulletDynamicsCommon.h>
#include "KEngine/Logging.h"
#include "KEngine/Physics/BulletConversions.h"
#include "KEngine/Physics/PhysicsLayers.h"
#include "KEngine/Physics/ShapeCasts.h"

namespace
{
    // Reads the layer that AddBody stored in the user index. A proxy without a client object is
    // not seen.
    bool IsSeen(const MaskedLayerFilter& filter, const btBroadphaseProxy* proxy)
    {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return object && filter.ShouldCollide(uint32_t(object->getUserIndex()));
    }

    RigidBody* RigidBodyOf(const btCollisionObject* object)
    {
        return object ? static_cast<RigidBody*>(object->getUserPointer()) : nullptr;
    }

    // One entry per overlapping (object, sub-shape) pair, in the order Bullet reports them.
    struct OverlapCollector : public btCollisionWorld::ContactResultCallback
    {
        OverlapCollector(const btCollisionObject* probe, int mask) : probe(probe), filter(mask) {}

        bool needsCollision(btBroadphaseProxy* proxy) const override { return IsSeen(filter, proxy); }

        btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* wrap0, int, int index0,
                                 const btCollisionObjectWrapper* wrap1, int, int index1) override
        {
            // Bullet may hand over the probe on either side, so the side is found by comparing
            // objects, and index0 or index1 is then taken from the other one.
            const bool probeFirst = wrap0->getCollisionObject() == probe;
            const btCollisionObject* other = probeFirst ? wrap1->getCollisionObject() : wrap0->getCollisionObject();
            // Only compound and concave shapes set the index of their side.
            const btCollisionShape* shape = other->getCollisionShape();
            const int subShape = shape->isCompound() || shape->isConcave() ? (probeFirst ? index1 : index0) : 0;
            // Bullet can report several contact points for one touching pair; a pair already
            // listed is dropped, so one child touched at three points gives one hit.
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

    // Where a segment, thickened by a radius, first enters an AABB.
    class SegmentBounds
    {
    public:
        // Prepares the per-axis divisions once, since one segment is tested against many boxes.
        // from + delta is the segment's end, at fraction 1; the radius grows the boxes instead of
        // the segment.
        SegmentBounds(const btVector3& from, const btVector3& delta, btScalar radius) : from(from), reach(radius, radius, radius)
        {
            for (int i = 0; i < 3; ++i)
            {
                // An axis with almost no movement has no usable inverse, as dividing would give
                // huge or infinite values, so Enters checks such an axis by position alone.
                parallel[i] = btFabs(delta[i]) <= btScalar(1e-12);
                inverse[i] = parallel[i] ? btScalar(0) : btScalar(1) / delta[i];
            }
        }

        // The entry fraction, when the segment enters the box before `limit`.
        bool Enters(const btDbvtVolume& box, btScalar limit, btScalar& entry) const
        {
            // Growing the box by the radius on each side covers a little more at its corners than
            // a sphere can reach. The extra may cost a shape test but loses no hit.
            const btVector3 low = box.Mins() - reach, high = box.Maxs() + reach;
            // Narrows the interval of fractions inside the box axis by axis. From x = 0 with delta
            // 10 and radius 1, a box from 4 to 6 becomes 3 to 7 and gives 0.3 to 0.7. A start
            // inside the box keeps enter at 0.
            btScalar enter = 0, leave = limit;
            for (int i = 0; i < 3; ++i)
            {
                if (parallel[i])
                {
                    if (from[i] < low[i] || from[i] > high[i])
                        return false;
                    continue;
                }
                btScalar near = (low[i] - from[i]) * inverse[i], far = (high[i] - from[i]) * inverse[i];
                // Movement towards the negative side meets the high face first.
                if (near > far)
                    btSwap(near, far);
                enter = btMax(enter, near);
                leave = btMin(leave, far);
                if (enter > leave)
                    return false;
            }
            entry = enter;
            return true;
        }

    private:
        btVector3 from, reach, inverse;
        bool parallel[3];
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
        // The point lies on the ray's own path; for a sphere cast that is where the centre stands
        // at the hit, not the touched surface.
        hit.point = ray.origin + FromBullet(delta) * fraction;
        hit.rigidBody = RigidBodyOf(object);
        // A zero normal is passed on as it is, since normalizing it would divide by zero. A hit
        // without an owning RigidBody gets a default Vector3.
        hit.normal = hit.rigidBody ? FromBullet(normal.length2() > 0 ? normal.normalized() : normal) : ke::Vector3();
        hit.fraction = fraction;
    }
}

bool PhysicsWorld::Raycast(Physics::RaycastHit& hit, Ray ray, float maxDistance, int layerMask) const
{
    if (!dynamicsWorld ||
        !AcceptsQuery("Raycast", {ray.origin.x, ray.origin.y, ray.origin.z, ray.dir.x, ray.dir.y, ray.dir.z, maxDistance}))
        return false;
    ShapeCast cast;
    cast.from = ToBullet(ray.origin);
    // ray.dir is not normalized here, so maxDistance counts in lengths of dir: a dir of length 2
    // with maxDistance 5 reaches 10 units.
    cast.delta = ToBullet(ray.dir) * maxDistance;
    const btCollisionObject* object = CastClosest(cast, layerMask);
    // On a miss, hit keeps what the caller had in it.
    if (!object)
        return false;
    FillHit(hit, ray, cast.delta, cast.fraction, cast.normal, object);
    return true;
}

bool PhysicsWorld::SphereCast(Physics::RaycastHit& hit, Ray ray, float radius, float maxDistance, int layerMask) const
{
    if (!dynamicsWorld || !AcceptsQuery("SphereCast", {ray.origin.x, ray.origin.y, ray.origin.z, ray.dir.x, ray.dir.y,
                                                       ray.dir.z, radius, maxDistance}))
        return false;
    ShapeCast cast;
    cast.from = ToBullet(ray.origin);
    cast.delta = ToBullet(ray.dir) * maxDistance;
    cast.radius = radius;
    const btCollisionObject* object = radius >= 0.0f ? CastClosest(cast, layerMask) : nullptr;
    if (!object)
        return false;
    FillHit(hit, ray, cast.delta, cast.fraction, cast.normal, object);
    return true;
}

// Returns the object of the nearest hit and leaves its fraction and normal in cast. The walk
// relies on Against to return true for a hit nearer than cast.fraction and to lower that value,
// because it prunes boxes by it.
const btCollisionObject* PhysicsWorld::CastClosest(ShapeCast& cast, int layerMask) const
{
    if (!dynamicsWorld)
        return nullptr;
    const SegmentBounds segment(cast.from, cast.delta, cast.radius);
    const MaskedLayerFilter filter(layerMask);
    // Holds because Init creates the broad phase as a btDbvtBroadphase; another kind would make
    // this cast invalid.
    const btDbvtBroadphase& tree = static_cast<const btDbvtBroadphase&>(*broadphase);
    queryStack.clear();
    // Bullet keeps moving and resting proxies in separate trees, and a tree without proxies has a
    // null root.
    for (const btDbvt& set : tree.m_sets)
    {
        btScalar entry;
        if (set.m_root && segment.Enters(set.m_root->volume, cast.fraction, entry))
            queryStack.push_back(QueryNode{set.m_root, entry});
    }

    // Nearest boxes first; boxes entered after the closest hit so far are skipped.
    btCollisionObject* closest = nullptr;
    while (!queryStack.empty())
    {
        const QueryNode top = queryStack.back();
        queryStack.pop_back();
        if (top.entry > cast.fraction)
            continue;
        // A btDbvtNode keeps childs and data in the same storage, so the leaf test must come
        // before either is read.
        if (top.node->isleaf())
        {
            auto* object = static_cast<btCollisionObject*>(static_cast<btBroadphaseProxy*>(top.node->data)->m_clientObject);
            if (object && filter.ShouldCollide(uint32_t(object->getUserIndex())) && cast.Against(*object))
                closest = object;
            continue;
        }
        btScalar entries[2];
        const bool enters[2] = {segment.Enters(top.node->childs[0]->volume, cast.fraction, entries[0]),
                                segment.Enters(top.node->childs[1]->volume, cast.fraction, entries[1])};
        // With entries 0.2 and 0.5 the child at 0.5 is pushed first and the one at 0.2 on top, so
        // the nearer is popped next. When neither child is entered, both pushes are skipped.
        const int nearer = enters[0] && enters[1] ? (entries[1] < entries[0] ? 1 : 0) : (enters[0] ? 0 : 1);
        const int farther = 1 - nearer;
        if (enters[farther])
            queryStack.push_back(QueryNode{top.node->childs[farther], entries[farther]});
        if (enters[nearer])
            queryStack.push_back(QueryNode{top.node->childs[nearer], entries[nearer]});
    }
    return closest;
}

// A body appears once per touched sub-shape, so a compound touched at children 0 and 2 is listed
// twice.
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
