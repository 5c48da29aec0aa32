// Crowds of zombies chasing the player on a flat mesh floor, each posing the generated zombie's
// skeleton as the game's do: the whole fixed step beside Bullet's
// own step of the same world, the controllers' Update beside the raw body calls it makes, and a
// wave of zombies instantiated from one serialized form beside Bullet creating the same bodies.
// Each line gives the engine's median, the reference's and their ratio, measured in this run.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <btBulletDynamicsCommon.h>
#include "ZombieTestSupport.h"
#include "KEngine/Render/MeshRenderer.h"
#include "KEngine/SerializationContext.h"
#include "KEngine/TimeSystem.h"

namespace
{
    // When benchmarks are skipped each measurement still runs once, so the checks around it keep
    // their value although the timing means little.
    int Runs(int measured)
    {
        return ke::test::SkipBenchmarks() ? 1 : measured;
    }

    // Takes seconds and prints milliseconds. 0.0012 s beside a reference of 0.0008 s gives 1.2000
    // ms, 0.8000 ms and a ratio of 1.50. The budget is only printed, so going over it fails no
    // test.
    void PrintRatio(const char* what, double seconds, const char* reference, double referenceSeconds, double budgetMs)
    {
        printf("  %-52s %8.4f ms (budget %.1f)   %-40s %8.4f ms   ratio %.2f\n", what, seconds * 1e3, budgetMs, reference,
               referenceSeconds * 1e3, seconds / referenceSeconds);
    }

    // `count` zombies in a grid around a target that walks a circle, settled for a second.
    struct Crowd
    {
        // Declared first and therefore destroyed last, after the pointers to the objects that live
        // in it.
        Arena arena;
        ZombieModel model;
        tinystl::shared_ptr<GameObject> player;
        std::vector<Zombie> zombies;
        float angle = 0.0f;

        explicit Crowd(int count)
        {
            AddMeshFloor(*arena.scene, 80.0f, 4);
            player = arena.AddObject({0.0f, 0.0f, 0.0f}, "Player");
            for (int i = 0; i < count; ++i)
            {
                ZombieDesc desc;
                // Rows of 25, 2.5 units apart: zombie 27 is in column 2 of row 1, at x = -25 and z
                // = -27.5.
                desc.position = {float(i % 25) * 2.5f - 30.0f, 0.05f, float(i / 25) * 2.5f - 30.0f};
                desc.mesh = model.mesh;
                zombies.push_back(AddZombie(arena, desc, model.clips));
            }
            for (int i = 0; i < 60; ++i)
                Step();
        }
        // Each call moves the target 0.01 radians on a circle of radius 10, about 0.1 units, so a
        // full round takes some 628 steps and the crowd has to keep correcting its course.
        void MovePlayer()
        {
            angle += 0.01f;
            player->transform()->SetPosition({10.0f * std::cos(angle), 0.0f, 10.0f * std::sin(angle)});
        }
        void Step()
        {
            MovePlayer();
            arena.Step();
        }
    };

    // Every run advances the simulation, so the runs time successive moments of one chase and not
    // the same state again.
    double WholeStep(Crowd& crowd, int runs)
    {
        return kelmir::test::MedianSeconds([&] { crowd.Step(); }, runs);
    }

    // Steps the world that the crowd already lives in, without moving the player or running the
    // scene's own step. With 0 as the maximum of substeps Bullet takes one step of exactly dt;
    // otherwise it would collect time and might do several fixed steps, or none, in a run.
    double RawBulletStep(Crowd& crowd, int runs)
    {
        btDiscreteDynamicsWorld* world = crowd.arena.scene->physicsWorld->GetDynamicsWorld();
        REQUIRE(world);
        const btScalar dt = btScalar(Time::deltaTime());
        return kelmir::test::MedianSeconds([&] { world->stepSimulation(dt, 0); }, runs);
    }
}

TEST_CASE("Zombie crowds chasing the player: the whole fixed step", "[!benchmark]")
{
    for (const auto& [count, budgetMs] : {std::pair{200, 1.5}, std::pair{500, 4.0}})
    {
        Crowd crowd(count);
        // The crowd's own steps are timed first, so the raw runs start from a chase in progress
        // with its contacts in place.
        const double step = WholeStep(crowd, Runs(200));
        const double raw = RawBulletStep(crowd, Runs(200));
        char what[96];
        snprintf(what, sizeof(what), "fixed step, %d zombies chasing", count);
        PrintRatio(what, step, "raw btDiscreteDynamicsWorld::stepSimulation", raw, budgetMs);
        // The raw runs went past the scene's step, so one regular step follows before the zombies
        // are inspected.
        StepChecked(crowd.arena);
        int upright = 0, posed = 0;
        for (const Zombie& zombie : crowd.zombies)
        {
            // An up vector with y above 0.5 means a tilt of less than 60 degrees. The check below
            // allows a few falls: of 500 zombies more than 450 must be upright.
            upright += zombie.object->transform()->GetUp().y > 0.5f ? 1 : 0;
            const tinystl::shared_ptr<MeshRenderer> renderer = zombie.object->GetComponent<MeshRenderer>();
            posed += zombie.animator->currentAnimation && renderer && renderer->bonesFinalMatrices.size() == 12 ? 1 : 0;
        }
        // The crowd keeps its feet while it chases, every skeleton posed by a clip.
        CHECK(upright > count * 9 / 10);
        CHECK(posed == count);
    }
}

TEST_CASE("EnemyCreepController::Update of 500 zombies", "[!benchmark]")
{
    Crowd crowd(500);
    // Calls the controllers directly, with no physics step between the runs, so solver and
    // collision time stay out of the figure.
    const double controllers = kelmir::test::MedianSeconds(
        [&] {
            for (const Zombie& zombie : crowd.zombies)
                zombie.controller->Update();
        },
        Runs(200));
    std::vector<btRigidBody*> bodies;
    btCollisionObjectArray& objects = crowd.arena.scene->physicsWorld->GetDynamicsWorld()->getCollisionObjectArray();
    // upcast gives null for collision objects that are not rigid bodies, and the static floor is
    // filtered out as well. Exactly 500 left means one body per zombie, so both loops do work for
    // the same number.
    for (int i = 0; i < objects.size(); ++i)
        if (btRigidBody* body = btRigidBody::upcast(objects[i]); body && !body->isStaticObject())
            bodies.push_back(body);
    REQUIRE(bodies.size() == 500);
    // The body calls one controller makes per step, straight on Bullet.
    const double raw = kelmir::test::MedianSeconds(
        [&] {
            for (btRigidBody* body : bodies)
            {
                body->activate();
                const btVector3 angular = body->getAngularVelocity();
                // The factor just below 1 writes a changed value while barely slowing the bodies:
                // after 200 runs about 82% of the velocity is left.
                body->setAngularVelocity(angular * btScalar(0.999));
                body->setDamping(0.0f, 0.1f);
                const btVector3 linear = body->getLinearVelocity();
                body->setLinearVelocity(linear * btScalar(0.999));
            }
        },
        Runs(200));
    PrintRatio("EnemyCreepController::Update x 500", controllers, "raw Bullet velocity and damping calls", raw, 0.5);
}

TEST_CASE("A wave of 300 zombies instantiated from one serialized form", "[!benchmark]")
{
    Arena arena;
    AddMeshFloor(*arena.scene, 80.0f, 4);
    ZombieClips clips;
    // The form: a zombie as the prefab has it (clips aside), serialized once.
    Zombie model = AddZombie(arena, ZombieDesc{}, clips);
    // Taken out before bodiesBefore is read, so the model's own body does not count towards the
    // wave.
    arena.scene->RemoveGameObject(model.object);
    model.controller->walkAnimation.reset();
    model.controller->rollAnimation.reset();
    model.controller->attackAnimation.reset();
    model.controller->deadAnimation.reset();
    // Serialized once, outside the measured time; every zombie of every wave is built from this
    // same form.
    SerializationContext form = Object::Serialize(model.object);

    std::vector<tinystl::shared_ptr<GameObject>> wave;
    auto spawnWave = [&] {
        for (int i = 0; i < 300; ++i)
        {
            const tinystl::shared_ptr<GameObject> zombie = tinystl::static_pointer_cast<GameObject>(Object::Instantiate(form));
            // Placed before it joins the scene, so the zombie enters at its own grid cell and not
            // on top of the others.
            zombie->transform()->SetPosition({float(i % 20) * 2.0f - 20.0f, 0.05f, float(i / 20) * 2.0f - 15.0f});
            arena.scene->AddGameObject(zombie);
            wave.push_back(zombie);
        }
    };
    // Kept apart from spawnWave so that removal is not timed. Clearing the vector also lets the
    // size check of the next run start from zero.
    auto clearWave = [&] {
        for (const tinystl::shared_ptr<GameObject>& zombie : wave)
            arena.scene->RemoveGameObject(zombie);
        wave.clear();
    };
    const size_t bodiesBefore = arena.scene->physicsWorld->GetBodyCount();
    double spawn = 0.0;
    {
        std::vector<double> times;
        for (int run = 0; run < Runs(15); ++run)
        {
            // Each wave is timed with a single run because clearWave must come between two waves
            // without being measured. The median is therefore taken here: of 15 sorted times, the
            // one at index 7.
            times.push_back(kelmir::test::MedianSeconds(spawnWave, 1));
            REQUIRE(wave.size() == 300);
            // Compared with the count before the first wave, so in later runs this also shows that
            // clearWave took out every body of the wave before.
            CHECK(arena.scene->physicsWorld->GetBodyCount() == bodiesBefore + 300);
            CHECK(wave.back()->GetComponent<EnemyCreepController>()->IsEnabled());
            clearWave();
        }
        std::sort(times.begin(), times.end());
        spawn = times[times.size() / 2];
    }

    btDiscreteDynamicsWorld* world = arena.scene->physicsWorld->GetDynamicsWorld();
    btSphereShape shape(0.5f);
    // A Bullet world does not own the bodies added to it, and a body only points to its motion
    // state. These vectors own both, so the bodies have to leave the world before the vectors are
    // cleared.
    std::vector<std::unique_ptr<btRigidBody>> rawBodies;
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    const double raw = kelmir::test::MedianSeconds(
        [&] {
            btVector3 inertia;
            // Mass and shape are the same for all 300, so one inertia serves every body.
            shape.calculateLocalInertia(70.0f, inertia);
            for (int i = 0; i < 300; ++i)
            {
                // The same grid as the wave: body 45 is at x = -10, z = -11. The height is the
                // zombies' 0.05 plus the radius of 0.5, since a body's position is the centre of
                // its sphere.
                btTransform pose(btQuaternion::getIdentity(), btVector3(float(i % 20) * 2.0f - 20.0f, 0.55f, float(i / 20) * 2.0f - 15.0f));
                states.push_back(std::make_unique<btDefaultMotionState>(pose));
                rawBodies.push_back(std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(70.0f, states.back().get(), &shape, inertia)));
                world->addRigidBody(rawBodies.back().get());
            }
            for (const auto& body : rawBodies)
                world->removeRigidBody(body.get());
            rawBodies.clear();
            states.clear();
        },
        Runs(15));
    PrintRatio("300 zombies instantiated and added, bodies built", spawn, "raw Bullet: 300 sphere bodies added", raw, 16.0);
}
