// The per-scene world: gravity, stepping (never in edit mode), bodies resting on a floor, layers
// deciding which bodies meet, and bodies leaving the world with their components.
#include "PhysicsTestSupport.h"

namespace
{
    // The height is that of the cube's centre. A unit cube resting on a floor whose top is at y =
    // 0 therefore ends at 0.5, the value the resting checks in these tests expect.
    BodyDesc FallingBox(float height, const std::string& layer = "")
    {
        BodyDesc box;
        box.position = {0.0f, height, 0.0f};
        box.layer = layer;
        box.colliders = {Box({1.0f, 1.0f, 1.0f})};
        return box;
    }
}

TEST_CASE("World gravity comes from the settings, per scene, without settings it is the default")
{
    SECTION("settings")
    {
        auto settings = MakeSettings({{"default", {"all"}}});
        settings->gravity = {0.0f, -3.0f, 1.0f};
        // The settings have to be in place before the scenes are made, because each scene's world
        // takes its starting gravity from them.
        ScopedPhysics physics(settings);
        auto first = MakePhysicsScene();
        auto second = MakePhysicsScene();
        CHECK(first->physicsWorld->GetGravity() == ke::Vector3(0.0f, -3.0f, 1.0f));
        first->physicsWorld->SetGravity({0.0f, 0.0f, 0.0f});
        CHECK(second->physicsWorld->GetGravity() == ke::Vector3(0.0f, -3.0f, 1.0f));
        // A scene made after the first world's gravity was changed still starts with the settings'
        // value, so SetGravity must not write back into the shared settings.
        CHECK(MakePhysicsScene()->physicsWorld->GetGravity() == ke::Vector3(0.0f, -3.0f, 1.0f));
        CHECK(first->physicsWorld != second->physicsWorld);
    }
    SECTION("no physics system at all")
    {
        // No ScopedPhysics is alive in this section, so the world has no settings to read and must
        // come up with its built-in gravity.
        auto scene = MakePhysicsScene();
        CHECK(scene->physicsWorld->GetGravity() == ke::Vector3(0.0f, -9.8f, 0.0f));
    }
}

TEST_CASE("A box falls onto a static floor and rests on it, the floor is never moved or updated")
{
    ScopedPhysics physics;
    auto scene = MakePhysicsScene();
    auto floor = AddFloor(*scene);
    auto box = AddBody(*scene, FallingBox(3.0f));
    REQUIRE(box->HasBody());
    REQUIRE(floor->HasBody());
    CHECK(floor->GetFlags() == (Component::IS_ENABLED | Component::IGNORE_RENDER_UPDATE | Component::IGNORE_UPDATE));
    CHECK_FALSE(box->HasFlag(Component::IGNORE_UPDATE));

    StepScene(*scene, 30);
    // With steps of 1/60 s, 30 steps are half a second and about 0.5 * 9.8 * 0.25 = 1.2 m of fall.
    // The box should be near 1.8, well between the start at 3.0 and the rest height of 0.5.
    const float midFall = box->GetPosition().y;
    CHECK(midFall < 3.0f);
    CHECK(midFall > 0.5f);
    // The transform trails the body by one step: components update before the world steps.
    CHECK(box->gameObject()->transform()->GetPosition().y == Approx(box->prevPos.y));

    // A drop of 2.5 m takes about 0.7 s, or some 43 steps of 1/60 s, so the 180 steps run by now
    // leave plenty of time to land and settle.
    StepScene(*scene, 150);
    CHECK(box->GetPosition().y == Approx(0.5f).margin(0.03f));
    CHECK(box->GetLinearVelocity().Length() < 0.1f);
    CHECK(box->gameObject()->transform()->GetPosition().y == Approx(0.5f).margin(0.03f));
    // The exact comparison is deliberate: nothing may write the static floor's transform. The
    // body's own position has passed through the physics world, so it is compared with a
    // tolerance.
    CHECK(floor->gameObject()->transform()->GetPosition().y == -0.5f);
    CHECK(floor->GetPosition().y == Approx(-0.5f));
}

TEST_CASE("Edit-mode scenes are not stepped, a world without its scene does nothing")
{
    ScopedPhysics physics;
    SECTION("edit mode: rigid bodies are not enabled and the world never steps")
    {
        auto scene = MakePhysicsScene(true);
        auto box = AddBody(*scene, FallingBox(3.0f));
        CHECK_FALSE(box->HasBody());
        StepScene(*scene, 10);
        scene->RenderUpdate();
        CHECK(box->gameObject()->transform()->GetPosition().y == 3.0f);
        CHECK(scene->physicsWorld->IsLive());
    }
    SECTION("an expired scene")
    {
        // This world belongs to no scene's own member. The inner block drops the only scene
        // pointer held here, so the world must not keep its scene alive, and the two updates below
        // must cope with the scene being gone.
        auto world = tinystl::make_shared<PhysicsWorld>();
        {
            auto scene = MakePhysicsScene();
            world->Init(scene);
        }
        world->Update();
        world->RenderUpdate();
        CHECK(world->interpolationFactor == 0.0f);
    }
}

TEST_CASE("Layers decide which bodies meet")
{
    struct Case
    {
        const char* what;
        std::vector<LayerDesc> layers;
        bool boxStopsOnFloor;
    };
    // In each layer the second value lists the layers it collides with and the fourth marks it
    // static. The third case shows that naming the other layer on one side is enough, and the last
    // that two static layers stay apart even when both say "all".
    const std::vector<Case> cases = {
        {"both collide with everything", {{"box", {"all"}}, {"staticGeom", {"all"}, {}, true}}, true},
        {"neither names the other", {{"box"}, {"staticGeom", {}, {}, true}}, false},
        {"the box names the floor", {{"box", {"staticGeom"}}, {"staticGeom", {}, {}, true}}, true},
        {"two static layers never meet", {{"box", {"all"}, {}, true}, {"staticGeom", {"all"}, {}, true}}, false},
    };
    for (const Case& c : cases)
    {
        // Catch runs the test case again for each section, so every row gets its own settings and
        // scene. The row's text serves as the section name and has to be unique.
        SECTION(c.what)
        {
            ScopedPhysics physics(MakeSettings(c.layers));
            auto scene = MakePhysicsScene();
            AddFloor(*scene);
            auto box = AddBody(*scene, FallingBox(1.0f, "box"));
            StepScene(*scene, 60);
            // The box starts at 1.0 and rests at 0.5 if the floor stops it. Without contact, 60
            // steps of 1/60 s take it about 4.9 m down, so 0.4 separates the two results clearly.
            CHECK((box->GetPosition().y > 0.4f) == c.boxStopsOnFloor);
        }
    }
    SECTION("no settings: nothing collides")
    {
        ScopedPhysics physics(nullptr);
        // The sink must exist before the scene and bodies do, so that a warning logged while they
        // are added is caught as well.
        CaptureSink sink;
        auto scene = MakePhysicsScene();
        AddFloor(*scene);
        auto box = AddBody(*scene, FallingBox(1.0f));
        StepScene(*scene, 60);
        CHECK(box->GetPosition().y < 0.0f);
        CHECK(sink.Contains(LogLevel::Warning, "unknown layer index"));
    }
}

TEST_CASE("Bodies leave the world when their components are disabled or their objects removed")
{
    ScopedPhysics physics;
    auto scene = MakePhysicsScene();
    auto floor = AddFloor(*scene);
    auto box = AddBody(*scene, FallingBox(1.0f));
    PhysicsWorld& world = *scene->physicsWorld;
    CHECK(world.GetBodyCount() == 2);

    // The id is copied because disabling the component gives up the body, and the checks below
    // need the old value to show that it no longer finds anything.
    const PhysicsBodyId oldId = box->pBody;
    box->SetEnabled(false);
    CHECK_FALSE(box->HasBody());
    CHECK(world.GetBodyCount() == 1);
    CHECK(world.GetBody(oldId) == nullptr);
    // Without a body the component answers with the transform's position, so callers may ask for
    // it whether or not the body exists.
    CHECK(box->GetPosition() == box->gameObject()->transform()->GetPosition());

    box->SetEnabled(true);
    CHECK(box->HasBody());
    // Enabling again makes a new body under a new id. The old id must stay dead and not lead to
    // the replacement, while the new one leads back to the component.
    CHECK(box->pBody != oldId);
    CHECK(world.GetUserData(oldId) == nullptr);
    CHECK(world.GetUserData(box->pBody) == box.get());

    // The test still holds the floor's component, so the body has to go when the object is removed
    // from the scene, not when the last pointer to the component is dropped.
    scene->RemoveGameObject(floor->gameObject());
    CHECK(world.GetBodyCount() == 1);
    scene->Term();
    CHECK(world.GetBodyCount() == 0);
    CHECK_FALSE(world.IsLive());
}

TEST_CASE("Ids of bodies a world released never name the bodies of its next life")
{
    ScopedPhysics physics;
    auto scene = MakePhysicsScene();
    auto box = AddBody(*scene, FallingBox(1.0f));
    const PhysicsBodyId oldId = box->pBody;
    PhysicsWorld& world = *scene->physicsWorld;
    // A second Init on a live world drops its bodies, but the box's component is not told and
    // keeps its old id. That leaves the stale id the rest of the test needs.
    REQUIRE(world.Init(scene));
    CHECK(world.GetBody(oldId) == nullptr);
    auto next = AddBody(*scene, FallingBox(3.0f));
    REQUIRE(next->HasBody());
    CHECK(next->pBody != oldId);
    // The stale component going away leaves the new body alone.
    scene->RemoveGameObject(box->gameObject());
    CHECK(world.GetBody(next->pBody) != nullptr);
}

TEST_CASE("A box rests on a triangle-mesh floor and meets it once")
{
    ScopedPhysics physics;
    auto scene = MakePhysicsScene();
    auto floor = AddMeshFloor(*scene, 10.0f, 4);
    auto box = AddBody(*scene, FallingBox(2.0f));
    EventLog log;
    // The log is attached before the first step so that the first contact is counted too.
    log.Attach(*box);
    StepScene(*scene, 180);
    CHECK(box->GetPosition().y == Approx(0.5f).margin(0.03f));
    // The box can touch several triangles at once, but they all belong to one body, so the contact
    // counts as one enter and one entry in the contact list.
    CHECK(log.enters == 1);
    // This is a REQUIRE because the next line reads element 0, which must not happen on an empty
    // list.
    REQUIRE(box->bodiesInContact.size() == 1);
    CHECK(box->bodiesInContact[0].mBodyID == floor->pBody);
}

TEST_CASE("A body added asleep stays put until something wakes it")
{
    ScopedPhysics physics;
    auto scene = MakePhysicsScene();
    BodyDesc desc = FallingBox(2.0f);
    // The flag goes through the configure hook because it matters at the moment the body is
    // created; setting it after AddBody would be too late.
    desc.configure = [](RigidBody& rb) { rb.activateOnCreation = false; };
    auto box = AddBody(*scene, desc);
    StepScene(*scene, 10);
    // An exact match is right here: a sleeping body is not integrated, so its position must not
    // change by even a rounding error.
    CHECK(box->GetPosition().y == 2.0f);
    CHECK_FALSE(box->IsActive());
    box->SetLinearVelocity({0.0f, 0.0f, 0.0f});
    CHECK_FALSE(box->IsActive());  // a zero velocity wakes nothing
    box->Activate();
    StepScene(*scene, 10);
    CHECK(box->GetPosition().y < 2.0f);
}
