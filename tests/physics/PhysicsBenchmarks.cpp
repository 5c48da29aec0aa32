// Step time of a crowded world: the level peaks at a few hundred live bodies.
#include "PhysicsTestSupport.h"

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
    const auto& objects = scene->GetAllGameObjects();
    KELMIR_BENCHMARK("step with 500 moving spheres on a mesh floor")
    {
        for (const auto& go : objects)
        {
            if (auto body = go->GetComponent<RigidBody>(); body && !body->isStatic)
                body->SetLinearVelocity({1.0f, body->GetLinearVelocity().y, 0.5f});
        }
        scene->Update();
        return scene->physicsWorld->GetCurrentContacts().size();
    };
}
