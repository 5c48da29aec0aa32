// Ray, sphere-cast and overlap queries with layer masks.
#include "PhysicsTestSupport.h"

namespace
{
    struct QueryScene
    {
        QueryScene()
            : physics(MakeSettings({{"A", {"all"}}, {"B", {"all"}}, {"staticGeom", {"all"}, {}, true}}))
        {
            scene = MakePhysicsScene();
            // This box is 1 wide around x = 5, so its near face is at 4.5, the number the ray
            // checks rest on. The one behind it has its near face at 9.5.
            wall = AddStatic({5.0f, 1.0f, 0.0f}, "A", {Box({1.0f, 2.0f, 4.0f})});
            back = AddStatic({10.0f, 1.0f, 0.0f}, "B", {Box({1.0f, 2.0f, 4.0f})});
            // The twin's two boxes span x from -1.5 to -0.5 and from 0.5 to 1.5, which leaves a
            // gap in the middle. At z = 8 it lies clear of the rays cast from kOrigin.
            twin = AddStatic({0.0f, 1.0f, 8.0f}, "B",
                             {Box({1.0f, 1.0f, 1.0f}, {-1.0f, 0.0f, 0.0f}), Box({1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f})});
        }

        tinystl::shared_ptr<RigidBody> AddStatic(ke::Vector3 position, const char* layer,
                                                  std::vector<tinystl::shared_ptr<Collider>> colliders)
        {
            BodyDesc desc;
            desc.position = position;
            desc.isStatic = true;
            desc.layer = layer;
            desc.colliders = std::move(colliders);
            return AddBody(*scene, desc);
        }

        PhysicsWorld& World() { return *scene->physicsWorld; }

        // Declared first so that it is destroyed last: members go in reverse order, so the bodies
        // and the scene are released while the physics setup still exists.
        ScopedPhysics physics;
        tinystl::shared_ptr<Scene> scene;
        tinystl::shared_ptr<RigidBody> wall, back, twin;
    };

    const ke::Vector3 kOrigin{0.0f, 1.0f, 0.0f};
    const ke::Vector3 kAlongX{1.0f, 0.0f, 0.0f};
}

TEST_CASE("Ray casts: closest hit, scaled direction, layer masks, misses")
{
    QueryScene q;
    // Catch runs the case anew for each section, so every section starts with a fresh scene and
    // with this hit filled in from the wall.
    Physics::RaycastHit hit;
    REQUIRE(q.World().Raycast(hit, Ray(kOrigin, kAlongX), 20.0f, -1));
    CHECK(hit.rigidBody == q.wall.get());
    CHECK(hit.fraction == Approx(4.5f / 20.0f));
    CHECK(hit.point.x == Approx(4.5f));
    CHECK(hit.normal.x == Approx(-1.0f));

    SECTION("a direction of length 2 reaches twice as far")
    {
        // The reach is the direction's length times the distance: 2 * 5 = 10, and 4.5 / 10 is the
        // fraction. With a unit direction, a distance of 4 ends before the face at 4.5.
        REQUIRE(q.World().Raycast(hit, Ray(kOrigin, kAlongX * 2.0f), 5.0f, -1));
        CHECK(hit.fraction == Approx(4.5f / 10.0f));
        CHECK(hit.point.x == Approx(4.5f));
        CHECK_FALSE(q.World().Raycast(hit, Ray(kOrigin, kAlongX), 4.0f, -1));
    }
    SECTION("a mask without the wall's layer sees the body behind it")
    {
        REQUIRE(q.World().Raycast(hit, Ray(kOrigin, kAlongX), 20.0f, Physics::GetLayerAsMask("B")));
        CHECK(hit.rigidBody == q.back.get());
        CHECK(hit.point.x == Approx(9.5f));
    }
    SECTION("a miss leaves the hit as it was")
    {
        const Physics::RaycastHit before = hit;
        // A mask of 0 selects no layer, while -1 has every bit set and the second ray misses
        // because it points away from the wall.
        CHECK_FALSE(q.World().Raycast(hit, Ray(kOrigin, kAlongX), 20.0f, 0));
        CHECK_FALSE(q.World().Raycast(hit, Ray(kOrigin, {-1.0f, 0.0f, 0.0f}), 20.0f, -1));
        CHECK(hit.rigidBody == before.rigidBody);
        CHECK(hit.fraction == before.fraction);
    }
}

TEST_CASE("Sphere casts report the sphere's centre at impact")
{
    QueryScene q;
    Physics::RaycastHit hit;
    REQUIRE(q.World().SphereCast(hit, Ray(kOrigin, kAlongX), 0.5f, 20.0f, -1));
    CHECK(hit.rigidBody == q.wall.get());
    // The centre stops one radius before the face, at 4.5 - 0.5 = 4. The cast is iterative, hence
    // the wider margin.
    CHECK(hit.point.x == Approx(4.0f).margin(0.02f));
    CHECK(hit.point.y == Approx(1.0f));
    CHECK(hit.point.z == Approx(0.0f));
    CHECK(hit.fraction == Approx(4.0f / 20.0f).margin(0.001f));
    CHECK(hit.normal.x == Approx(-1.0f).margin(0.01f));

    REQUIRE(q.World().SphereCast(hit, Ray(kOrigin, kAlongX), 0.5f, 20.0f, Physics::GetLayerAsMask("B")));
    CHECK(hit.rigidBody == q.back.get());
    CHECK_FALSE(q.World().SphereCast(hit, Ray(kOrigin, {0.0f, 1.0f, 0.0f}), 0.5f, 20.0f, -1));
}

TEST_CASE("Sphere overlaps list each overlapping sub-shape")
{
    QueryScene q;
    CHECK(q.World().OverlapSphere({0.0f, 1.0f, 0.0f}, 0.5f, -1).empty());

    // The sphere reaches x = 4.8 and so dips 0.3 into the wall.
    const auto one = q.World().OverlapSphere({4.6f, 1.0f, 0.0f}, 0.2f, -1);
    REQUIRE(one.size() == 1);
    CHECK(one[0] == q.wall.get());

    // From the middle of the gap, a radius of 0.8 passes both inner faces at 0.5. The body is
    // listed once per box, so a caller that wants distinct bodies has to drop the repeats.
    const auto twice = q.World().OverlapSphere({0.0f, 1.0f, 8.0f}, 0.8f, -1);
    REQUIRE(twice.size() == 2);
    CHECK(twice[0] == q.twin.get());
    CHECK(twice[1] == q.twin.get());

    CHECK(q.World().OverlapSphere({0.0f, 1.0f, 8.0f}, 0.8f, Physics::GetLayerAsMask("A")).empty());
}
