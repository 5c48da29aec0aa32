// Step time of a crowded world: the level peaks at a few hundred live bodies. The world's step
// (damping, swept-body clamping, Bullet's step, contact tracking) beside Bullet's own step of the
// same world.
#include "PhysicsTestSupport.h"

#include "KEngine/TimeSystem.h"

#include <btBulletDynamicsCommon.h>

TEST_CASE("Physics step benchmarks", "[!benchmark]")
{
    ScopedPhysics physics;
    auto scene = MakePhysicsScene();
    AddMeshFloor(*scene, 60.0f, 2);
    for (int i = 0; i < 500; ++i)
    {
        BodyDesc sphere;
        sphere.position = {float(i % 25) * 2.0f - 25.0f, 0.5f + float(i / 250), float((i / 25) % 10) * 2.0f - 10.0f};
        sphere.colliders = {Sphere(0.5f)};
        AddBody(*scene, sphere);
    }
    // Settle first, then keep the crowd moving the way creeps do.
    StepScene(*scene, 30);
    auto keepMoving = [&] {
        for (const auto& go : scene->GetAllGameObjects())
        {
            if (auto body = go->GetComponent<RigidBody>(); body && !body->isStatic)
                body->SetLinearVelocity({1.0f, body->GetLinearVelocity().y, 0.5f});
        }
    };
    PhysicsWorld& world = *scene->physicsWorld;
    REQUIRE(world.GetBodyCount() == 501);

    KELMIR_BENCHMARK("PhysicsWorld::Update, 500 moving spheres on a mesh floor")(Catch::Benchmark::Chronometer meter)
    {
        keepMoving();
        meter.measure([&] { world.Update(); });
        CHECK(!world.GetCurrentContacts().empty());
    };
    btDiscreteDynamicsWorld* bullet = world.GetDynamicsWorld();
    REQUIRE(bullet);
    const btScalar dt = btScalar(Time::deltaTime());
    KELMIR_BENCHMARK("raw btDiscreteDynamicsWorld::stepSimulation, the same world")(Catch::Benchmark::Chronometer meter)
    {
        keepMoving();
        meter.measure([&] { return bullet->stepSimulation(dt, 0); });
    };
}
