// Contact events: counted per sub-shape pair, delivered after the step to both bodies, enter
// events only for a first contact, triggers for sensors.
#include "PhysicsTestSupport.h"

namespace
{
    // A body of two unit boxes two units apart along x.
    BodyDesc TwinBoxes(float height, bool isStatic)
    {
        BodyDesc desc;
        desc.position = {0.0f, height, 0.0f};
        desc.isStatic = isStatic;
        desc.layer = isStatic ? "staticGeom" : "";
        // The boxes cover x from -1.5 to -0.5 and from 0.5 to 1.5. Of two such bodies stacked on
        // each other, each box meets just its counterpart, which gives two touching pairs and not
        // four.
        desc.colliders = {Box({1.0f, 1.0f, 1.0f}, {-1.0f, 0.0f, 0.0f}), Box({1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f})};
        return desc;
    }

    // A unit box just above the floor of AddFloor, touching it within a few steps.
    BodyDesc BoxAboveFloor()
    {
        BodyDesc desc;
        desc.position = {0.0f, 0.6f, 0.0f};
        desc.colliders = {Box({1.0f, 1.0f, 1.0f})};
        return desc;
    }

    // Steps until `done` holds, at most `limit` steps; the steps taken.
    int StepUntil(Scene& scene, const std::function<bool()>& done, int limit = 240)
    {
        int steps = 0;
        // The condition is tested before each step, so nothing is stepped if it already holds.
        // Reaching the limit is not reported as a failure, so callers check the outcome
        // themselves.
        while (!done() && steps < limit)
        {
            scene.Update();
            ++steps;
        }
        return steps;
    }
}

TEST_CASE("Two sub-shape pairs touching: two collision events and one enter, for each body")
{
    ScopedPhysics physics;
    auto scene = MakePhysicsScene();
    auto ground = AddBody(*scene, TwinBoxes(0.0f, true));
    // The upper boxes start with their undersides at 1.2 - 0.5 = 0.7, a gap of 0.2 above the
    // ground boxes, so both logs are attached before any contact exists.
    auto falling = AddBody(*scene, TwinBoxes(1.2f, false));
    EventLog groundLog, fallingLog;
    groundLog.Attach(*ground);
    fallingLog.Attach(*falling);

    StepUntil(*scene, [&] { return fallingLog.collisions > 0; });
    // Both pairs begin to touch in the same step. Each gives a collision event, but the enter
    // event belongs to the pair of bodies and comes once.
    CHECK(fallingLog.collisions == 2);
    CHECK(fallingLog.enters == 1);
    CHECK(groundLog.collisions == 2);
    CHECK(groundLog.enters == 1);
    CHECK(fallingLog.triggers == 0);
    REQUIRE(falling->bodiesInContact.size() == 1);
    CHECK(falling->bodiesInContact[0].mBodyID == ground->pBody);
    // There is one entry per touching body, and its count is the number of touching sub-shape
    // pairs. The contact between the bodies ends when that count is used up.
    CHECK(falling->bodiesInContact[0].mCount == 2);

    // Each body sees itself as bodyA; the ground pushes the falling body up.
    for (const OnCollisionEvent& e : fallingLog.collisionEvents)
    {
        CHECK(e.bodyA == falling);
        CHECK(e.bodyB == ground);
    }
    for (size_t i = 0; i < groundLog.collisionEvents.size(); ++i)
    {
        CHECK(groundLog.collisionEvents[i].bodyA == ground);
        // Both logs hold the events in the same order, so equal positions describe the same pair,
        // seen from opposite sides.
        CHECK(groundLog.collisionEvents[i].impulseA == -fallingLog.collisionEvents[i].impulseA);
    }
    CHECK(fallingLog.collisionEvents[0].impulseA.y > 0.0f);

    SECTION("a lasting contact gives no further events")
    {
        StepScene(*scene, 60);
        CHECK(fallingLog.collisions == 2);
        CHECK(fallingLog.enters == 1);
        CHECK(falling->GetContactedObjects().size() == 1);
        CHECK(falling->GetContactedObjects()[0] == ground->gameObject());
    }
    SECTION("a contact that ends and begins again enters again")
    {
        // Lifts the body clear of the ground; the velocity is set to zero as well so that it falls
        // from rest.
        falling->SetPosition({0.0f, 5.0f, 0.0f});
        falling->SetLinearVelocity({0.0f, 0.0f, 0.0f});
        // The ending of the contact is noticed by stepping, after which both sides must have
        // dropped their entry.
        StepScene(*scene, 2);
        CHECK(falling->bodiesInContact.empty());
        CHECK(ground->bodiesInContact.empty());
        StepUntil(*scene, [&] { return fallingLog.enters == 2; });
        CHECK(fallingLog.enters == 2);
        CHECK(groundLog.enters == 2);
    }
    SECTION("a body enabled again while touching starts without contacts and enters again")
    {
        // Switching off and on replaces the physics body. The body's own list is empty at once,
        // while the ground's list is checked after the next step.
        falling->SetEnabled(false);
        falling->SetEnabled(true);
        CHECK(falling->bodiesInContact.empty());
        StepScene(*scene, 1);
        CHECK(fallingLog.enters == 2);
        // The partner dropped the old body and counts the new one.
        REQUIRE(ground->bodiesInContact.size() == 1);
        // The entry must refer to the new physics body; one for the old body would never be
        // counted down.
        CHECK(ground->bodiesInContact[0].mBodyID == falling->pBody);
    }
    SECTION("a removed body's partner loses its count")
    {
        scene->RemoveGameObject(falling->gameObject());
        // The removal reaches the partner's list with the next step.
        StepScene(*scene, 1);
        CHECK(ground->bodiesInContact.empty());
        CHECK(ground->GetContactedObjects().empty());
    }
}

TEST_CASE("A body passing a sensor: collision events and one trigger enter, no collision enter")
{
    ScopedPhysics physics;
    auto scene = MakePhysicsScene();
    BodyDesc trigger;
    trigger.isStatic = true;
    trigger.isTrigger = true;
    trigger.layer = "staticGeom";
    trigger.colliders = {Sphere(1.0f)};
    auto sensor = AddBody(*scene, trigger);
    BodyDesc ball;
    ball.position = {0.0f, 2.0f, 0.0f};
    ball.colliders = {Sphere(0.25f)};
    auto body = AddBody(*scene, ball);
    EventLog sensorLog, bodyLog;
    sensorLog.Attach(*sensor);
    bodyLog.Attach(*body);

    // The ball meets the sensor at a height of 1 + 0.25 = 1.25 and leaves it at -1.25, so below -2
    // the whole pass is over.
    StepUntil(*scene, [&] { return body->GetPosition().y < -2.0f; });
    CHECK(body->GetPosition().y < -2.0f);  // not stopped by the sensor
    // One trigger event for the whole pass, although the overlap lasts for many steps.
    CHECK(bodyLog.triggers == 1);
    CHECK(sensorLog.triggers == 1);
    CHECK(bodyLog.collisions >= 1);
    // A sensor contact still raises the general collision event, but its first contact is reported
    // as a trigger and not as an enter.
    CHECK(bodyLog.enters == 0);
    CHECK(sensorLog.enters == 0);
}

TEST_CASE("A handler removing its own object during delivery is safe")
{
    ScopedPhysics physics;
    auto scene = MakePhysicsScene();
    auto floor = AddFloor(*scene);
    auto body = AddBody(*scene, BoxAboveFloor());
    int calls = 0;
    // The object is removed from inside its own event. The test holds its own pointer to the body,
    // which is why the body can still be asked about its state afterwards.
    body->onCollision.Subscribe([&](const OnCollisionEvent& e) {
        ++calls;
        scene->RemoveGameObject(e.bodyA->gameObject());
    });
    StepUntil(*scene, [&] { return calls > 0; });
    CHECK(calls >= 1);
    CHECK_FALSE(body->HasBody());
    StepScene(*scene, 2);
    // The floor must not keep an entry for the body that vanished during delivery.
    CHECK(floor->bodiesInContact.empty());
}

TEST_CASE("Handlers removing the other body's rigid body or object during delivery are safe")
{
    for (bool removeObject : {false, true})
    {
        INFO("remove object " << removeObject);
        ScopedPhysics physics;
        auto scene = MakePhysicsScene();
        auto floor = AddFloor(*scene);
        auto box = AddBody(*scene, BoxAboveFloor());
        // A weak pointer watches the box without keeping it alive, so the end of the test can tell
        // whether anything still holds it.
        tinystl::weak_ptr<RigidBody> watchedBox = box;
        int boxEvents = 0;
        box->onCollision.Subscribe([&](const OnCollisionEvent&) { ++boxEvents; });
        // The floor's handler runs first for the floor-first pair; it takes the box away at once.
        floor->onCollisionEnter.Subscribe([&, removeObject](const OnCollisionEvent& e) {
            // The local pointer keeps the object alive while it, or its component, is being
            // removed. It is null when the body no longer belongs to an object, and then there is
            // nothing left to remove.
            const tinystl::shared_ptr<GameObject> other = e.bodyB->gameObject();
            if (!other)
                return;
            if (removeObject)
                scene->RemoveGameObject(other);
            else
                other->RemoveComponent(e.bodyB);
        });
        // Gives up the test's own reference. With it still held, the final check on the weak
        // pointer could not succeed.
        box = {};
        StepUntil(*scene, [&] { return !floor->bodiesInContact.empty() || boxEvents > 0; });
        // The box still receives its event although the floor's handler has just removed it, so
        // the delivery has to keep both bodies alive until it is done.
        CHECK(boxEvents > 0);
        StepScene(*scene, 2);
        CHECK(floor->bodiesInContact.empty());
        // The floor is the one body left in the world.
        CHECK(scene->physicsWorld->GetBodyCount() == 1);
        CHECK_FALSE(watchedBox.lock());
    }
}

TEST_CASE("A triangle-mesh shape outlives its mesh while a body uses it")
{
    ScopedPhysics physics;
    auto scene = MakePhysicsScene();
    auto floor = AddMeshFloor(*scene, 10.0f, 2);
    REQUIRE(floor->HasBody());
    // The mesh goes away as if its asset was unloaded: only the body holds the shape now.
    auto floorCollider = floor->gameObject()->GetComponent<MeshCollider>();
    // The weak pointer is taken before the collider lets go. That it is empty afterwards shows
    // that the body holds on to the shape and not to the mesh.
    const tinystl::weak_ptr<Mesh> mesh = floorCollider->mesh;
    floorCollider->mesh = {};
    REQUIRE_FALSE(mesh.lock());
    BodyDesc boxDesc;
    boxDesc.position = {0.0f, 2.0f, 0.0f};
    boxDesc.colliders = {Box({1.0f, 1.0f, 1.0f})};
    auto box = AddBody(*scene, boxDesc);
    // 120 steps let the box fall the 1.5 units and settle. Resting at half its size, 0.5, shows
    // that the triangles still collide without the mesh.
    StepScene(*scene, 120);
    CHECK(box->GetPosition().y == Approx(0.5f).margin(0.03f));
    // Shutting the scene down takes the bodies out of the world, and with them goes the use of the
    // shape that had outlived its mesh.
    scene->Term();
    CHECK_FALSE(floor->HasBody());
}
