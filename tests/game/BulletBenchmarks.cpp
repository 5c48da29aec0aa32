// The bullet system under a heavy fight: 100 player bullets and 2,000 particles among 300 enemy
// bodies. Its fixed step beside the same 100 sphere casts alone, its draw beside appending the
// same instances, and one bullet hole enabled at the cap beside adding a plain object; each
// figure with its reference of the same run and the ratio.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>
// Before the physics fixtures, whose Sphere() hides the geometry type.
#include "KEngine/Render/Camera.h"
#include "KEngine/Render/InstancedMeshRenderer.h"
#include "GameTestSupport.h"
#include "Gloamrun/BulletDecal.h"
#include "Gloamrun/BulletSystem.h"
#include "KEngine/KTime.h"
#include "KEngine/Physics/PhysicsWorld.h"
#include "KEngine/Physics/RigidBody.h"
#include "TestSupport.h"

namespace
{
    using Clock = std::chrono::steady_clock;

    int Samples()
    {
        return ke::test::SkipBenchmarks() ? 1 : 200;
    }

    double MedianUs(std::vector<double> times)
    {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }

    // Median microseconds of `measured`, each sample after an untimed `prepare`.
    template <class Prepare, class Measured>
    double TimeUs(int samples, Prepare prepare, Measured measured)
    {
        std::vector<double> times;
        for (int i = 0; i < samples; ++i)
        {
            prepare();
            const Clock::time_point start = Clock::now();
            measured();
            times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        return MedianUs(times);
    }

    void Report(const char* what, double us, const char* reference, double referenceUs, const char* limit)
    {
        std::printf("  %-52s %9.1f us   %-40s %9.1f us   ratio %.2f%s%s%s\n", what, us, reference, referenceUs,
                    us / referenceUs, *limit ? " (" : "", limit, *limit ? ")" : "");
    }

    // 300 zombies on "enemy" in a 20 x 15 grid 3 units apart; 100 bullets fly down lanes that
    // graze the columns, so that every sweep tests bodies and misses them by 0.05.
    struct Fight
    {
        Fight() : arena(BulletSettingsYaml("  radius: 0.05\n  lifeTime: 100\n", "  hasColision: false\n  applyGravity: true\n"
                                           "  lifeTimeToScale: true\n  lifeTime: 100\n", false))
        {
            for (int i = 0; i < 300; ++i)
            {
                BodyDesc zombie;
                zombie.position = {float(i % 20) * 3.0f - 30.0f, 1.0f, float(i / 20) * 3.0f};
                zombie.layer = "enemy";
                zombie.colliders = {Sphere(0.5f)};
                zombie.configure = [](RigidBody& body) { body.gravityFactor = 0.0f; };
                AddBody(*arena.scene, zombie);
            }
            arena.Step();
            system = SceneSystem<BulletSystem>::Get(arena.scene);
            REQUIRE(system);
            REQUIRE(system->bullets.size() == 3);
            for (BulletSystem::BulletsVector& pool : system->bullets)
                pool.renderer = tinystl::make_shared<InstancedMeshRenderer>();
        }

        // The 100 bullets at the start of their lanes and 2,000 particles over the field.
        void Reload()
        {
            for (BulletSystem::BulletsVector& pool : system->bullets)
                pool.bullets.clear();
            for (int i = 0; i < 100; ++i)
                system->CreateBullet(StartOf(i), {0.0f, 0.0f, 40.0f}, Color(1.0f, 0.8f, 0.3f, 1.0f));
            for (int i = 0; i < 2000; ++i)
                system->CreateBullet(i % 2, {float(i % 50) - 25.0f, 1.5f, float(i / 50)}, {1.0f, 2.0f, 0.5f},
                                     Color(0.4f, 0.35f, 0.35f, 1.0f));
        }

        static ke::Vector3 StartOf(int bullet)
        {
            return {float(bullet % 19) * 3.0f - 30.0f + 0.6f, 1.0f, float(bullet / 19) * 0.5f};
        }

        Arena arena;
        BulletSystem* system = nullptr;
    };
}

TEST_CASE("Bullet system: a fixed step and a draw of 100 bullets and 2,000 particles among 300 bodies", "[!benchmark]")
{
    Fight fight;
    const int samples = Samples();
    BulletSystem& system = *fight.system;
    // Steps of the clock only: the world and the bodies stand still between samples.
    const auto reload = [&fight] {
        fight.Reload();
        TimeClock::Update(ClockSettings{1.0f, 60});
    };
    const double update = TimeUs(samples, reload, [&system] { system.Update(); });
    CHECK(system.bullets[BulletSystem::kPlayerBulletsPool].bullets.size() == 100);

    // The same sweeps as the step makes, alone.
    PhysicsWorld& world = *fight.arena.scene->physicsWorld;
    const int mask = Physics::GetLayerCollisionMask("playerBullet");
    const float radius = 0.05f, length = 40.0f / 60.0f + 2.0f * radius;
    int hits = 0;
    const double casts = TimeUs(samples, [] {}, [&] {
        for (int i = 0; i < 100; ++i)
        {
            const ke::Vector3 from = Fight::StartOf(i) + ke::Vector3{0.0f, 0.0f, 40.0f / 60.0f - radius};
            Physics::RaycastHit hit;
            hits += world.SphereCast(hit, Ray(from, {0.0f, 0.0f, 1.0f}), radius, length, mask);
        }
    });
    CHECK(hits == 0);
    Report("BulletSystem::Update", update, "the same 100 sphere casts alone", casts, "limits 1000 us, 1.2");
    // Its two parts: the bullets' step is the casts and little else; the particles add the rest.
    const double bulletsOnly = TimeUs(samples, [&] {
        reload();
        system.bullets[BulletSystem::kDamageParticlesPool].bullets.clear();
        system.bullets[BulletSystem::kBloodParticlesPool].bullets.clear();
    }, [&system] { system.Update(); });
    const double particlesOnly = TimeUs(samples, [&] {
        reload();
        system.bullets[BulletSystem::kPlayerBulletsPool].bullets.clear();
    }, [&system] { system.Update(); });
    Report("  of it, the 100 bullets alone", bulletsOnly, "the same 100 sphere casts alone", casts, "");
    Report("  of it, the 2,000 particles alone", particlesOnly, "the same 100 sphere casts alone", casts, "");

    // Drawing: the instances of the three pools, beside appending the same records.
    fight.Reload();
    const ManualCamera camera{};
    const double draw = TimeUs(samples, [] {}, [&system, &camera] { system.Draw(camera); });
    size_t drawn = 0;
    ke::vector<InstancedMeshRenderer::InstanceInfo> records;
    for (const BulletSystem::BulletsVector& pool : system.bullets)
    {
        drawn += pool.renderer->instances.size();
        records.insert(records.end(), pool.renderer->instances.begin(), pool.renderer->instances.end());
    }
    CHECK(drawn == 2100);
    InstancedMeshRenderer plain;
    const double append = TimeUs(samples, [] {}, [&plain, &records] {
        plain.Clear();
        for (const InstancedMeshRenderer::InstanceInfo& record : records)
            plain.EmplaceBack(record.transform, record.color);
    });
    Report("BulletSystem::Draw of 2,100 projectiles", draw, "EmplaceBack of their 2,100 records", append,
           "limit 300 us");
}

TEST_CASE("Bullet holes: one enabled at the cap of 200", "[!benchmark]")
{
    Arena arena;
    const auto makeObject = [](bool hole) {
        auto object = tinystl::make_shared<GameObject>();
        object->AddComponent(tinystl::make_shared<Transform>());
        if (hole)
            object->AddComponent(tinystl::make_shared<BulletDecal>());
        return object;
    };
    for (int i = 0; i < 200; ++i)
        arena.scene->AddGameObject(makeObject(true));
    BulletDecalsSystem& decals = *SceneSystem<BulletDecalsSystem>::Get(arena.scene);
    REQUIRE(decals.decalObjects.size() == 200);

    const int samples = Samples();
    tinystl::shared_ptr<GameObject> next;
    const double atCap = TimeUs(samples, [&] { next = makeObject(true); }, [&] { arena.scene->AddGameObject(next); });
    CHECK(decals.decalObjects.size() == 200);
    // Reference: the scene taking in a plain object and letting the oldest plain one go.
    std::vector<tinystl::shared_ptr<GameObject>> plain;
    for (int i = 0; i < 200; ++i)
    {
        plain.push_back(makeObject(false));
        arena.scene->AddGameObject(plain.back());
    }
    size_t oldest = 0;
    const double addRemove = TimeUs(samples, [&] { next = makeObject(false); }, [&] {
        arena.scene->AddGameObject(next);
        arena.scene->RemoveGameObject(plain[oldest++ % plain.size()]);
    });
    Report("a bullet hole enabled at the cap (the oldest removed)", atCap, "add one plain object, remove another",
           addRemove, "limit 10 us");
}
