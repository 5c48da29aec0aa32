// The camera rig: a snap for the first half second, two smoothed lags after it, and a pull in
// front of "staticGeom" geometry between the target and the camera.

#include "GameTestSupport.h"
#include "Gloamrun/TopDownCameraRig.h"

namespace
{
    const ke::Vector3 offset{0.0f, 16.0f, -9.0f};

    struct RigSetup
    {
        float lerpT = 4.0f;
        float collisionLerpT = 10.0f;
        bool sphereCast = true;
        const char* targetTag = "Player";
    };

    struct RigArena
    {
        Arena arena;
        tinystl::shared_ptr<GameObject> target;
        tinystl::shared_ptr<GameObject> camera;
        tinystl::shared_ptr<TopDownCameraRig> rig;

        explicit RigArena(const RigSetup& setup, ke::Vector3 targetAt = {0.0f, 0.0f, 0.0f})
        {
            target = arena.AddObject(targetAt, "Player");
            camera = arena.AddObject({100.0f, 100.0f, 100.0f});
            rig = tinystl::make_shared<TopDownCameraRig>();
            rig->lerpT = setup.lerpT;
            rig->collisionLerpT = setup.collisionLerpT;
            rig->sphereCast = setup.sphereCast;
            rig->offset = offset;
            rig->targetTag = setup.targetTag;
            camera->AddComponent(rig);
        }
        ke::Vector3 Camera() const { return camera->transform()->GetPosition(); }
        ke::Vector3 Target() const { return target->transform()->GetPosition(); }
        void MoveTarget(ke::Vector3 by) { target->transform()->SetPosition(Target() + by); }
    };

    void CheckNear(ke::Vector3 actual, ke::Vector3 expected, float margin)
    {
        CHECK(actual.x == Approx(expected.x).margin(margin));
        CHECK(actual.y == Approx(expected.y).margin(margin));
        CHECK(actual.z == Approx(expected.z).margin(margin));
    }
}

TEST_CASE("The rig sits at the target's offset during its first half second, then trails a moving target")
{
    RigArena r(RigSetup{});
    CheckNear(r.Camera(), offset, 0.0f);
    // Inside the first 0.5 s the camera follows exactly.
    for (int i = 0; i < 20; ++i)
    {
        r.MoveTarget({0.0f, 0.0f, 0.1f});
        r.arena.Step();
        CheckNear(r.Camera(), r.Target() + offset, 1e-5f);
    }
    r.arena.Step(20);
    // Then it lags behind a target moving at 6 m/s and closes in once it stops.
    for (int i = 0; i < 30; ++i)
    {
        r.MoveTarget({0.0f, 0.0f, 0.1f});
        r.arena.Step();
    }
    const float lag = r.Target().z + offset.z - r.Camera().z;
    CHECK(lag > 0.5f);
    CHECK(lag < 3.0f);
    r.arena.Step(240);
    CheckNear(r.Camera(), r.Target() + offset, 0.01f);
}

TEST_CASE("The rig's edge cases")
{
    SECTION("without a target the camera stays where it is")
    {
        RigSetup setup;
        setup.targetTag = "Nobody";
        RigArena r(setup);
        r.arena.Step(60);
        CheckNear(r.Camera(), {100.0f, 100.0f, 100.0f}, 0.0f);
    }
    SECTION("a rate times the step of at least 1 snaps each tick")
    {
        RigSetup setup;
        setup.lerpT = 60.0f;
        setup.collisionLerpT = 60.0f;
        RigArena r(setup);
        r.arena.Step(40);
        r.MoveTarget({3.0f, 0.0f, 2.0f});
        r.arena.Step();
        CheckNear(r.Camera(), r.Target() + offset, 1e-4f);
    }
}

TEST_CASE("A wall between the target and the camera pulls the camera in front of it, on its layer only")
{
    struct Case
    {
        const char* name;
        bool sphereCast;
        const char* wallLayer;
        bool pulledIn;
    };
    const std::vector<Case> cases = {
        {"static geometry pulls in", true, "staticGeom", true},
        {"without the sweep the camera goes through", false, "staticGeom", false},
        {"another layer is ignored", true, "enemy", false},
    };
    for (const Case& c : cases)
    {
        INFO(c.name);
        RigSetup setup;
        setup.sphereCast = c.sphereCast;
        RigArena r(setup);
        r.arena.Step(40);
        // A wall at z -4 spanning the camera's height, between the target (z 0) and the camera (z -9).
        BodyDesc wall;
        wall.position = {0.0f, 16.0f, -4.0f};
        wall.isStatic = true;
        wall.layer = c.wallLayer;
        wall.colliders = {Box({20.0f, 4.0f, 1.0f})};
        AddBody(*r.arena.scene, wall);
        r.arena.Step(120);
        if (c.pulledIn)
        {
            // The sweep meets the wall's near face at z -3.5; the camera settles half a metre in front.
            CHECK(r.Camera().z == Approx(-3.5f + 0.5f + 0.5f).margin(0.05f));
            CHECK(r.Camera().y == Approx(16.0f).margin(0.01f));
        }
        else
            CheckNear(r.Camera(), offset, 0.01f);

        // The camera slides along in front of the wall as the target walks sideways.
        r.MoveTarget({3.0f, 0.0f, 0.0f});
        r.arena.Step(120);
        CHECK(r.Camera().x == Approx(3.0f).margin(0.01f));
        CHECK((r.Camera().z > -4.0f) == c.pulledIn);
    }
}
