// The world's own ray and sphere casts against Bullet's world calls (rayTest and convexSweepTest
// with the same layer filter), over random queries into a scene of every shape kind.
#include "PhysicsTestSupport.h"

#include <cmath>
#include <random>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include "KEngine/Physics/PhysicsLayers.h"

namespace
{
    btVector3 Bt(const ke::Vector3& v)
    {
        return btVector3(v.x, v.y, v.z);
    }

    // The object's user index is read as its layer index and put through the layer filter with the
    // query's mask. A proxy without a client object is never seen.
    bool Sees(int mask, const btBroadphaseProxy* proxy)
    {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return object && MaskedLayerFilter(mask).ShouldCollide(uint32_t(object->getUserIndex()));
    }

    // The override replaces Bullet's own group and mask test entirely, so the layer mask alone
    // decides which objects a ray can hit.
    struct MaskedRay : public btCollisionWorld::ClosestRayResultCallback
    {
        MaskedRay(const btVector3& from, const btVector3& to, int mask) : ClosestRayResultCallback(from, to), mask(mask) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override { return Sees(mask, proxy); }
        int mask;
    };

    // The same filter for sweeps, needed because Bullet's ray and convex callbacks are separate
    // classes.
    struct MaskedSweep : public btCollisionWorld::ClosestConvexResultCallback
    {
        MaskedSweep(const btVector3& from, const btVector3& to, int mask) : ClosestConvexResultCallback(from, to), mask(mask) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override { return Sees(mask, proxy); }
        int mask;
    };

    struct Answer
    {
        bool hit = false;
        Physics::RaycastHit result;
    };

    // `delta` is the whole path, direction times maximum distance, and the fraction is a share of
    // it. With a direction of length 2, a distance of 10 and a fraction of 0.25, the point lies 5
    // units from the origin. For a sphere cast this is the sphere's centre at the hit, not the
    // point of contact.
    void Fill(Answer& answer, const Ray& ray, const btVector3& delta, float fraction, const btVector3& normal,
              const btCollisionObject* object)
    {
        answer.hit = true;
        answer.result.point = ray.origin + ke::Vector3(delta.x(), delta.y(), delta.z()) * fraction;
        answer.result.rigidBody = static_cast<RigidBody*>(object->getUserPointer());
        // A zero normal is passed through as it is, because normalising it would divide by zero.
        const btVector3 unit = normal.length2() > 0 ? normal.normalized() : normal;
        answer.result.normal = answer.result.rigidBody ? ke::Vector3(unit.x(), unit.y(), unit.z()) : ke::Vector3();
        answer.result.fraction = fraction;
    }

    // The queries as Bullet's world answers them.
    Answer BulletRaycast(PhysicsWorld& world, const Ray& ray, float maxDistance, int mask)
    {
        const btVector3 from = Bt(ray.origin), delta = Bt(ray.dir) * maxDistance;
        MaskedRay result(from, from + delta, mask);
        world.GetDynamicsWorld()->rayTest(from, from + delta, result);
        Answer answer;
        if (result.hasHit())
            Fill(answer, ray, delta, result.m_closestHitFraction, result.m_hitNormalWorld, result.m_collisionObject);
        return answer;
    }

    Answer BulletSphereCast(PhysicsWorld& world, const Ray& ray, float radius, float maxDistance, int mask)
    {
        const btVector3 from = Bt(ray.origin), delta = Bt(ray.dir) * maxDistance;
        btSphereShape sphere(radius);
        MaskedSweep result(from, from + delta, mask);
        world.GetDynamicsWorld()->convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                                  btTransform(btQuaternion::getIdentity(), from + delta), result);
        Answer answer;
        if (result.hasHit())
            Fill(answer, ray, delta, result.m_closestHitFraction, result.m_hitNormalWorld, result.m_hitCollisionObject);
        return answer;
    }

    // Every shape kind, rotated and scaled, on three layers; a quarter of the bodies falling.
    struct ShapeZoo
    {
        // The settings are put in place by the member initialiser before the scene is made, so the
        // layer names used below can be resolved when the bodies are added.
        ShapeZoo() : physics(MakeSettings({{"A", {"all"}}, {"B", {"all"}}, {"staticGeom", {"all"}, {}, true}}))
        {
            scene = MakePhysicsScene();
            auto floor = tinystl::make_shared<MeshCollider>();
            // This mesh and the cube below stay triangle meshes, while the hull sets isConvex, so
            // the same cube geometry is queried in both forms.
            floor->mesh = MakeQuadMesh(12.0f, 4);
            Add({0, 0, 0}, {}, {1, 1, 1}, "staticGeom", {floor});
            auto cube = tinystl::make_shared<MeshCollider>();
            cube->mesh = MakeCubeMesh();
            Add({-6, 1.5f, 4}, ke::Quaternion::FromEulerAngles({0.2f, 0.5f, 0.0f}), {2.0f, 3.0f, 1.5f}, "staticGeom", {cube});
            auto hull = tinystl::make_shared<MeshCollider>();
            hull->mesh = MakeCubeMesh();
            hull->isConvex = true;
            Add({5, 2, -5}, ke::Quaternion::FromEulerAngles({0.4f, 0.1f, 0.7f}), {1.5f, 1.5f, 1.5f}, "A", {hull});

            // A fixed seed keeps the scene the same from run to run, so a failing query index can
            // be reproduced.
            std::mt19937 random(7);
            std::uniform_real_distribution<float> unit(-1.0f, 1.0f), size(0.3f, 1.5f);
            // Shape, layer and motion follow i % 5, i % 3 and i % 4. These have no common factors,
            // so within 40 bodies every shape kind occurs on both layers and both resting and
            // falling. Body 20, for instance, is a falling sphere on layer B.
            for (int i = 0; i < 40; ++i)
            {
                const ke::Vector3 at{unit(random) * 9.0f, 1.0f + (unit(random) + 1.0f) * 3.0f, unit(random) * 9.0f};
                const ke::Quaternion rotation = ke::Quaternion::FromEulerAngles({unit(random) * 3.0f, unit(random) * 3.0f, unit(random) * 3.0f});
                const char* layer = i % 3 == 0 ? "A" : "B";
                std::vector<tinystl::shared_ptr<Collider>> colliders;
                ke::Vector3 scale{1, 1, 1};
                ke::Vector3 centerOfMass{0, 0, 0};
                switch (i % 5)
                {
                case 0:
                    colliders = {Sphere(size(random))};
                    // The sphere is scaled evenly on all axes, while the box in the next case gets
                    // a different scale on each.
                    scale = ke::Vector3(1, 1, 1) * size(random) * 1.5f;
                    break;
                case 1:
                    colliders = {Box({size(random), size(random), size(random)})};
                    scale = {size(random), size(random), size(random)};
                    break;
                case 2:
                {
                    auto capsule = tinystl::make_shared<CapsuleCollider>();
                    capsule->radius = size(random) * 0.5f;
                    capsule->height = size(random);
                    colliders = {capsule};
                    break;
                }
                case 3:
                    // Two colliders: a compound.
                    colliders = {Box({size(random), size(random), size(random)}, {0.5f, 0, 0}), Sphere(size(random) * 0.5f, {-0.7f, 0.2f, 0})};
                    break;
                default:
                    // One collider off its centre of mass: a compound too.
                    colliders = {Box({size(random), size(random), size(random)}, {0, 0.3f, 0})};
                    centerOfMass = {0.2f, 0, 0.1f};
                    break;
                }
                Add(at, rotation, scale, layer, colliders, centerOfMass, i % 4 == 0);
            }
            // Falling bodies stay in the broad phase's moving tree, resting ones reach its other tree.
            StepScene(*scene, 10);
        }

        void Add(ke::Vector3 at, ke::Quaternion rotation, ke::Vector3 scale, const char* layer,
                 std::vector<tinystl::shared_ptr<Collider>> colliders, ke::Vector3 centerOfMass = {0, 0, 0}, bool isDynamic = false)
        {
            BodyDesc desc;
            desc.position = at;
            desc.scale = scale;
            desc.isStatic = !isDynamic;
            desc.layer = layer;
            desc.colliders = std::move(colliders);
            desc.rotation = rotation;
            // The centre of mass is captured by value, because the function object is stored in
            // the description and runs later, inside AddBody.
            desc.configure = [centerOfMass](RigidBody& rb) { rb.centerOfMass = centerOfMass; };
            AddBody(*scene, desc);
        }

        PhysicsWorld& World() { return *scene->physicsWorld; }

        // Declared before the scene so that it is constructed first and destroyed last; the scene
        // then never outlives the physics set up for it.
        ScopedPhysics physics;
        tinystl::shared_ptr<Scene> scene;
    };

    struct Query
    {
        Ray ray;
        float maxDistance;
        int mask;
    };

    std::vector<Query> RandomQueries(int count)
    {
        std::mt19937 random(2024);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f), length(1.0f, 30.0f);
        // The layer names are looked up here, so a ShapeZoo must already exist. A mask of -1 has
        // every layer bit set and 0 has none, which also tests queries that should find nothing.
        const int masks[] = {-1, -1, Physics::GetLayerAsMask("A"), Physics::GetLayerAsMask("B"),
                             Physics::GetLayerAsMask("A") | Physics::GetLayerAsMask("staticGeom"), 0};
        std::vector<Query> queries;
        for (int i = 0; i < count; ++i)
        {
            const ke::Vector3 origin{unit(random) * 12.0f, (unit(random) + 1.0f) * 5.0f, unit(random) * 12.0f};
            // The shift by 0.3 tilts the directions downwards on average, towards the floor and
            // the bodies, so more of the queries hit.
            ke::Vector3 dir{unit(random), unit(random) - 0.3f, unit(random)};
            // Lengths other than one scale the reach.
            dir = dir.Normalized() * (i % 7 == 0 ? 2.0f : 1.0f);
            // Masks repeat every 6 queries and the doubled directions every 7, so the longer reach
            // meets every mask in turn.
            queries.push_back({Ray(origin, dir), length(random), masks[i % 6]});
        }
        return queries;
    }

    // Bullet's casts stop within about a centimetre of a surface (its convex casts iterate to that
    // distance), so its hits lie up to that much before the exact ones along the normal, and a query
    // that grazes a body within it may hit there and miss here. Two bodies hit at the same fraction
    // may come in either order.
    constexpr float kBulletTolerance = 0.012f;

    // Handles three outcomes in order: only one side hits, both hit different bodies, or both hit
    // the same body. The first two are accepted only where Bullet's tolerance can explain them.
    void CheckSame(PhysicsWorld& world, const Query& q, float radius, const Answer& own, const Answer& bullet, const char* what, int index)
    {
        // Turns fractions into distances. With a maximum distance of 10 and a direction of length
        // 2 the reach is 20, so a difference of 0.0005 in the fraction is 0.01, just within the
        // tolerance.
        const float reach = q.maxDistance * q.ray.dir.Length();
        INFO(what << " query " << index << ": own hit " << own.hit << " at " << own.result.fraction << ", Bullet hit " << bullet.hit
                  << " at " << bullet.result.fraction);
        if (own.hit != bullet.hit)
        {
            if (bullet.hit)
            {
                // A slightly thicker cast of our own hits the same body.
                Physics::RaycastHit thicker;
                // For a plain ray the radius is 0, so this becomes a sphere cast of radius 0.012.
                // It must hit before the body it found can be compared.
                REQUIRE(world.SphereCast(thicker, q.ray, radius + kBulletTolerance, q.maxDistance, q.mask));
                CHECK(thicker.rigidBody == bullet.result.rigidBody);
            }
            else
            {
                // Our hit grazes the body or ends the reach.
                const float facing = std::fabs(ke::Vector3::DotProduct(own.result.normal, q.ray.dir.Normalized()));
                // A value below 0.1 means the path meets the surface at less than about 6 degrees.
                // The other allowed case is a hit within the tolerance of the path's end. The
                // inner parentheses are needed because Catch cannot take apart an expression with
                // ||.
                CHECK((facing < 0.1f || (1.0f - own.result.fraction) * reach <= kBulletTolerance));
            }
            return;
        }
        if (!own.hit)
            return;
        if (own.result.rigidBody != bullet.result.rigidBody)
        {
            CHECK(std::fabs(own.result.fraction - bullet.result.fraction) * reach <= kBulletTolerance);
            return;
        }
        // Only the distance along the normal is compared. On a grazing path a gap of 0.012 across
        // the surface can be ten times as long along the ray, so comparing the points directly
        // would reject good answers.
        CHECK(std::fabs(ke::Vector3::DotProduct(own.result.point - bullet.result.point, own.result.normal)) <= kBulletTolerance);
        // A sphere that starts overlapping has the penetration solver's normal there.
        if (own.result.fraction > 0.0f)
            CHECK(ke::Vector3::DotProduct(own.result.normal, bullet.result.normal) >= 0.95f);
    }
}

TEST_CASE("The world's own ray and sphere casts answer as Bullet's world calls do")
{
    ShapeZoo zoo;
    // The broad phase keeps moving objects in the first tree and settled ones in the second. Both
    // must hold something, or the queries would leave one of the two unexercised.
    const auto* tree = static_cast<const btDbvtBroadphase*>(zoo.World().GetDynamicsWorld()->getBroadphase());
    CHECK(tree->m_sets[0].m_leaves > 0);
    CHECK(tree->m_sets[1].m_leaves > 0);
    // Made after the zoo, because the masks need its layers.
    const std::vector<Query> queries = RandomQueries(3000);
    int hits = 0;
    for (size_t i = 0; i < queries.size(); ++i)
    {
        const Query& q = queries[i];
        Answer own;
        own.hit = zoo.World().Raycast(own.result, q.ray, q.maxDistance, q.mask);
        const Answer bullet = BulletRaycast(zoo.World(), q.ray, q.maxDistance, q.mask);
        CheckSame(zoo.World(), q, 0.0f, own, bullet, "ray", int(i));
        // Only the rays are counted. At least a fifth of the 3000 must hit, since two sides that
        // both miss agree without testing anything.
        hits += own.hit;

        // The radii cycle through 0.05, 0.25, 0.45, 0.65 and 0.85. The cycle of 5 shares no factor
        // with the 6 masks, so every radius is used with every mask.
        const float radius = 0.05f + float(i % 5) * 0.2f;
        Answer ownCast;
        ownCast.hit = zoo.World().SphereCast(ownCast.result, q.ray, radius, q.maxDistance, q.mask);
        const Answer bulletCast = BulletSphereCast(zoo.World(), q.ray, radius, q.maxDistance, q.mask);
        CheckSame(zoo.World(), q, radius, ownCast, bulletCast, "sphere cast", int(i));
    }
    // The scene is hit often enough for the comparison to mean something.
    CHECK(hits > int(queries.size()) / 5);
}
