// The emitter's simulation on the fixed-step clock with a fixed seed: emission counts and ages,
// the backlog and pre-warm limits, bursts, spin, sources and the scene's particle list.
#include "TestSupport.h"

#include <cmath>
#include "CaptureSink.h"
#include "KEngine/GameObject.h"
#include "KEngine/KMath.h"
#include "KEngine/KTime.h"
#include "KEngine/Render/ParticleEmitter.h"
#include "KEngine/Render/ParticleSystem.h"
#include "KEngine/Scene.h"
#include "KEngine/Transform.h"

using Catch::Matchers::WithinAbs;

namespace
{
    // One step is 1/20 = 0.05 s, and the expected counts and ages in the tests are multiples of
    // it: 100 particles per second give 100 * 0.05 = 5 per step.
    constexpr int32_t stepsPerSecond = 20;

    // Puts both sources of variation, the clock and the random sequence, back to a known start.
    // The replay test calls it a second time for that reason and then expects identical particles.
    // A rate other than the default must also be passed to Step, as the pause test does with 10.
    void StartClock(int32_t ups = stepsPerSecond)
    {
        TimeClock::Init(ClockSettings{1.0f, ups});
        Random::SetSeed(42);
    }

    // Advances the clock alone; no scene or emitter is updated by it. Seven steps followed by one
    // Update therefore look to the emitter like a single long gap. A time scale of 0 still counts
    // as a step but leaves the delta time at 0.
    void Step(int count = 1, float timeScale = 1.0f, int32_t ups = stepsPerSecond)
    {
        for (int i = 0; i < count; ++i)
            TimeClock::Update(ClockSettings{timeScale, ups});
    }

    // Owns a scene with one object that carries a transform and the emitter under test. Tests
    // reach the emitter through the shared pointer, so they can change its fields and call Update
    // directly without going through the scene.
    struct EmitterScene
    {
        tinystl::shared_ptr<Scene> scene = tinystl::make_shared<Scene>();
        tinystl::shared_ptr<GameObject> object = tinystl::make_shared<GameObject>();
        tinystl::shared_ptr<ParticleEmitter> emitter = tinystl::make_shared<ParticleEmitter>();

        // Pass false for add when a field has to be set before the emitter goes live: the initial
        // burst is spawned as the object enters the scene, so setting initialBurst afterwards
        // would be too late for it. The caller then adds the object itself.
        explicit EmitterScene(const ke::Vector3& position = {0.0f, 0.0f, 0.0f}, bool add = true)
        {
            scene->Init(false);
            object->AddComponent(tinystl::make_shared<Transform>());
            // The position is set before the emitter is attached, so the emitter finds its
            // starting place already in the transform.
            object->transform()->SetPosition(position);
            object->AddComponent(emitter);
            if (add)
                scene->AddGameObject(object);
        }
        // The scene is shut down while the object and emitter members are still alive, since
        // members are released after the destructor body has run.
        ~EmitterScene() { scene->Term(); }

        // The lookup uses ParticleSystem's own type, which is what makes the static cast valid.
        // The result is dereferenced without a check, so the scene must have been initialised
        // first.
        ParticleSystem& System() { return *static_cast<ParticleSystem*>(scene->GetSystem(ParticleSystem::TypeOf())); }
    };

    bool IsFinite(const ke::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}

TEST_CASE("An enabled emitter is listed in its scene's particle system until it is disabled")
{
    StartClock();
    // Moves the clock off 0 before the emitter is enabled. An emitter enabled at time 0 behaves
    // differently on its next enable, which has a test of its own below.
    Step();
    EmitterScene s;
    REQUIRE(s.System().emitters.size() == 1);
    CHECK(s.System().emitters[0] == s.emitter.get());
    // The scene's fixed update runs the emitter: default 100 per second for 0.05 s.
    Step();
    s.scene->Update();
    CHECK(s.emitter->particles.size() == 5);
    s.emitter->SetEnabled(false);
    CHECK(s.System().emitters.empty());
    // Disabling has already taken the emitter off the list, so this removal finds nothing and must
    // leave the list as it is.
    s.System().Remove(s.emitter.get());
    CHECK(s.System().emitters.empty());
}

TEST_CASE("Emission spawns on schedule, carries the fraction over and ages the new particles")
{
    StartClock();
    Step();
    EmitterScene s;
    s.emitter->emissionPerSecond = 10.0f;
    const float started = s.emitter->lastEmittedParticleTime;
    REQUIRE_THAT(started, WithinAbs(0.05, 1e-6));
    // Seven steps bring the clock from 0.05 to 0.40 s. At 10 per second the 0.35 s gap is worth
    // 3.5 particles: three are born, at 0.15, 0.25 and 0.35 s, and the half stays owed.
    Step(7);
    s.emitter->Update();
    REQUIRE(s.emitter->particles.size() == 3);
    // Born 0.25, 0.15 and 0.05 s before now, then advanced by the step of 0.05 s.
    CHECK_THAT(s.emitter->particles[0].lifetime, WithinAbs(0.30, 1e-4));
    CHECK_THAT(s.emitter->particles[1].lifetime, WithinAbs(0.20, 1e-4));
    CHECK_THAT(s.emitter->particles[2].lifetime, WithinAbs(0.10, 1e-4));
    // The last emission time moves on by three whole intervals of 0.1 s, to 0.35 s, and not to the
    // current 0.40 s. Setting it to the current time would lose the half particle and lower the
    // real rate.
    CHECK_THAT(s.emitter->lastEmittedParticleTime - started, WithinAbs(0.30, 1e-4));
    // Indices start at 1 and follow the order of birth, so the oldest particle comes first in the
    // list.
    CHECK(s.emitter->particles[0].particleIndex == 1);
    CHECK(s.emitter->particles[2].particleIndex == 3);
    // Defaults: white, half-extent 1, not moving, not spinning.
    for (const ParticleEmitter::Particle& p : s.emitter->particles)
    {
        CHECK(p.color == Colors::white);
        CHECK(p.size == 1.0f);
        CHECK(p.velocity.x == 0.0f);
        CHECK(p.velocity.y == 0.0f);
        CHECK(p.velocity.z == 0.0f);
    }
}

TEST_CASE("A long pause spawns at most the emission limit in one update and drops the rest")
{
    StartClock(10);
    Step(1, 1.0f, 10);
    EmitterScene s;
    s.emitter->SetEnabled(false);
    // 200 steps of 0.1 s pass while the emitter is disabled. Enabling it does not move its last
    // emission time, so the next update finds a backlog of 20 s, or 2000 particles at the default
    // 100 per second.
    Step(200, 1.0f, 10);
    s.emitter->SetEnabled(true);
    // The count is taken as a difference because the running total is never assumed to start at 0
    // here.
    const int32_t before = s.emitter->GetTotalParticlesSpawnedCount();
    s.emitter->Update();
    CHECK(s.emitter->GetTotalParticlesSpawnedCount() - before == ParticleEmitter::maxSpawnedPerUpdate);
    // They are the oldest of the missed ones: all retired in the same update.
    CHECK(s.emitter->particles.empty());
    // The last emission time jumps to the present, which is how the rest of the backlog is
    // dropped. The next step of 0.1 s then yields its normal 10 particles instead of another full
    // batch.
    CHECK(s.emitter->lastEmittedParticleTime == float(TimeClock::time()));
    Step(1, 1.0f, 10);
    s.emitter->Update();
    CHECK(s.emitter->particles.size() == 10);
}

TEST_CASE("Pre-warming fills a life's worth of particles and is capped for huge lifetimes")
{
    StartClock();
    Step();
    SECTION("lifetime 2 at 10 per second")
    {
        EmitterScene s;
        // The flag is set after the emitter has been enabled and still takes effect, because the
        // filling happens in the first Update.
        s.emitter->preWarmUp = true;
        s.emitter->lifetime = 2.0f;
        s.emitter->emissionPerSecond = 10.0f;
        Step();
        s.emitter->Update();
        // 2 s at 10 per second make 20 particles. Their ages run from 1.95 s down to 0.05 s, 0.1 s
        // apart, so the emitter looks as if it had been running for a whole life.
        REQUIRE(s.emitter->particles.size() == 20);
        CHECK_THAT(s.emitter->particles.front().lifetime, WithinAbs(1.95, 1e-3));
        CHECK_THAT(s.emitter->particles.back().lifetime, WithinAbs(0.05, 1e-3));
    }
    SECTION("a lifetime of a million seconds")
    {
        // The sink has to exist before the update that logs the warning.
        CaptureSink log;
        EmitterScene s;
        s.emitter->preWarmUp = true;
        // One million seconds at 1 per second ask for 1000000 particles, the number the warning
        // quotes; the cap keeps a long lifetime from turning into a huge allocation.
        s.emitter->lifetime = 1.0e6f;
        s.emitter->emissionPerSecond = 1.0f;
        Step();
        s.emitter->Update();
        CHECK(s.emitter->particles.size() == size_t(ParticleEmitter::maxPreWarmParticles));
        CHECK(log.Contains(LogLevel::Warning, "ParticleEmitter: pre-warming 1000000 particles is capped at 100000"));
    }
}

TEST_CASE("The burst counts a fraction as one more particle and repeats only after a reset")
{
    StartClock();
    Step();
    EmitterScene s({0.0f, 0.0f, 0.0f}, false);
    // 2.5 is rounded up to 3 particles. With the emission rate at 0, whatever appears in the list
    // comes from the burst.
    s.emitter->initialBurst = 2.5f;
    s.emitter->emissionPerSecond = 0.0f;
    s.scene->AddGameObject(s.object);
    CHECK(s.emitter->particles.size() == 3);
    // The clock is past 0 here, so switching the emitter off and on keeps the three particles and
    // does not burst again.
    s.emitter->SetEnabled(false);
    s.emitter->SetEnabled(true);
    CHECK(s.emitter->particles.size() == 3);
    s.emitter->Reset();
    // Reset discards the three old particles and bursts three new ones, so the list still holds 3.
    // The running total is not cleared by it and reaches 6.
    CHECK(s.emitter->particles.size() == 3);
    CHECK(s.emitter->GetTotalParticlesSpawnedCount() == 6);
    // Reset must not leave the emitter listed twice, or the scene would update it twice per step.
    CHECK(s.System().emitters.size() == 1);
}

TEST_CASE("An emitter enabled while the clock reads 0 bursts again at its next enable")
{
    // No Step follows on purpose: the emitter is enabled at time 0, and its last emission time
    // stays 0. The second enable finds that 0 and bursts once more, giving a total of 2. Update is
    // never called, so regular emission adds nothing.
    StartClock();
    EmitterScene s({0.0f, 0.0f, 0.0f}, false);
    s.emitter->initialBurst = 1.0f;
    s.scene->AddGameObject(s.object);
    CHECK(s.emitter->lastEmittedParticleTime == 0.0f);
    s.emitter->SetEnabled(false);
    s.emitter->SetEnabled(true);
    CHECK(s.emitter->GetTotalParticlesSpawnedCount() == 2);
}

TEST_CASE("A paused clock gives the emitter no velocity instead of a division by zero")
{
    StartClock();
    Step();
    EmitterScene s;
    s.emitter->inheritEmitterVelocity = 1.0f;
    s.object->transform()->SetPosition({3.0f, 0.0f, 0.0f});
    // The emitter has moved 3 units while the time scale is 0, so a plain distance over time would
    // be 3 / 0.
    Step(1, 0.0f);
    REQUIRE(TimeClock::deltaTime() == 0.0);
    s.emitter->Update();
    CHECK(IsFinite(s.emitter->emitterVelocitySmoothed));
    s.object->transform()->SetPosition({4.0f, 0.0f, 0.0f});
    Step();
    s.emitter->Update();
    REQUIRE_FALSE(s.emitter->particles.empty());
    // From x = 3 to x = 4 in 0.05 s is 20 units per second. The paused update must therefore have
    // recorded x = 3; measured from the origin, the result would be 4 / 0.05 = 80.
    CHECK_THAT(s.emitter->emitterVelocitySmoothed.x, WithinAbs(20.0, 1e-3));
    for (const ParticleEmitter::Particle& p : s.emitter->particles)
        CHECK(IsFinite(p.velocity));
}

TEST_CASE("With a fixed seed, velocities stay within their distribution and never change over a life")
{
    StartClock();
    Step();
    EmitterScene s;
    s.emitter->initialVelocity.mean = ke::Vector3{0.0f, 2.0f, 0.0f};
    s.emitter->initialVelocity.randomness = 0.5f;
    s.emitter->emissionPerSecond = 40.0f;
    s.emitter->lifetime = 0.5f;
    // One second at 40 per second is 40 births, of which the older half has already passed the
    // lifetime of 0.5 s when the update ends.
    Step(20);
    s.emitter->Update();
    // A copy, because the updates below retire and add particles in the emitter's own list, and
    // the replay at the end compares against this state.
    const ke::vector<ParticleEmitter::Particle> first = s.emitter->particles;
    // Half a second's worth at 40 per second, give or take the particle at each end.
    REQUIRE(first.size() >= 18);
    REQUIRE(first.size() <= 21);
    for (const ParticleEmitter::Particle& p : first)
    {
        // The random part of the velocity must lie in a ball of radius 0.5 around the mean, so its
        // squared length is at most 0.25; the small extra allows for float rounding.
        const ke::Vector3 d = p.velocity - s.emitter->initialVelocity.mean;
        CHECK(d.x * d.x + d.y * d.y + d.z * d.z <= 0.25f + 1e-5f);
        CHECK(p.lifetime <= 0.5f);
    }
    // In steady state about a life's worth is alive (float clock steps round some away); survivors keep their velocity.
    for (int i = 0; i < 10; ++i)
    {
        Step();
        s.emitter->Update();
        CHECK(s.emitter->particles.size() >= 16);
        CHECK(s.emitter->particles.size() <= 21);
    }
    Step();
    // The newest particle is picked because it is certain to outlive one more step. It is found
    // again by its index, since its place in the list shifts as older ones are retired.
    const ke::Vector3 kept = s.emitter->particles.back().velocity;
    const int32_t index = s.emitter->particles.back().particleIndex;
    s.emitter->Update();
    bool found = false;
    for (const ParticleEmitter::Particle& p : s.emitter->particles)
        if (p.particleIndex == index)
        {
            found = true;
            CHECK(p.velocity.x == kept.x);
            CHECK(p.velocity.y == kept.y);
        }
    // Without this check the test would pass even if the particle had vanished, as the comparisons
    // in the loop would never run.
    CHECK(found);

    // The same seed replays the same particles.
    StartClock();
    Step();
    // The first emitter still exists but is no longer updated, so it takes nothing from the
    // reseeded random sequence. The same calls in the same order then give equal floats, compared
    // without a tolerance.
    EmitterScene again;
    again.emitter->initialVelocity = s.emitter->initialVelocity;
    again.emitter->emissionPerSecond = 40.0f;
    again.emitter->lifetime = 0.5f;
    Step(20);
    again.emitter->Update();
    REQUIRE(again.emitter->particles.size() == first.size());
    for (size_t i = 0; i < first.size(); ++i)
    {
        CHECK(again.emitter->particles[i].velocity.x == first[i].velocity.x);
        CHECK(again.emitter->particles[i].rotation == first[i].rotation);
    }
}

TEST_CASE("Spin speed is stable per particle index and seed, within the curves, in both directions")
{
    StartClock();
    ParticleEmitter a;
    a.rotationSpeedOverLifetimeMin = FloatCurve(1.0f, 1.0f);
    a.rotationSpeedOverLifetimeMax = FloatCurve(3.0f, 3.0f);
    a.randomSeed = 17;
    // The copy takes the curves and the seed with it, so both emitters should give the same spin
    // to particles of the same index.
    ParticleEmitter b = a;
    int negative = 0;
    for (int32_t index = 1; index <= 200; ++index)
    {
        ParticleEmitter::Particle p, q;
        p.particleIndex = q.particleIndex = index;
        // Called directly, without a scene. The two calls agree although they run one after the
        // other, which rules out a spin drawn from the shared random sequence.
        a.UpdateParticle(p, 0.1f);
        b.UpdateParticle(q, 0.1f);
        CHECK(p.rotation == q.rotation);
        // A new particle starts at rotation 0, so its rotation after one step divided by the step
        // is its speed. The flat curves at 1 and 3 are the limits.
        const float speed = std::fabs(p.rotation) / 0.1f;
        CHECK(speed >= 1.0f - 1e-4f);
        CHECK(speed <= 3.0f + 1e-4f);
        negative += p.rotation < 0.0f ? 1 : 0;
    }
    // About 100 of the 200 should turn backwards; the wide band from 61 to 139 catches a direction
    // that is fixed or heavily one-sided.
    CHECK(negative > 60);
    CHECK(negative < 140);
}

TEST_CASE("A particle that reaches its lifetime exactly is frozen and kept until it is older")
{
    ParticleEmitter e;
    e.lifetime = 1.0f;
    e.initialVelocity.mean = ke::Vector3{1.0f, 0.0f, 0.0f};
    ParticleEmitter::Particle p;
    p.velocity = ke::Vector3{1.0f, 0.0f, 0.0f};
    // 0.5 is exact in binary, so two steps add up to exactly 1.0, the lifetime. The second step
    // brings the age to the limit but no longer moves the particle.
    e.UpdateParticle(p, 0.5f);
    const ke::Vector3 at = p.position;
    e.UpdateParticle(p, 0.5f);
    CHECK(p.lifetime == 1.0f);
    CHECK(p.position.x == at.x);
    // An empty size curve gives size 0.
    e.sizeMultiplierOverLifetime.keyValues.clear();
    ParticleEmitter::Particle r;
    e.UpdateParticle(r, 0.1f);
    CHECK(r.size == 0.0f);
}

TEST_CASE("A rectangle source spawns within half of each size around the emitter")
{
    StartClock();
    Step();
    EmitterScene s({10.0f, 0.0f, 0.0f});
    s.emitter->sourceType = ParticleEmitterSourceType::Rectangle;
    s.emitter->sourceSizeA = 4.0f;
    s.emitter->sourceSizeB = 2.0f;
    float maxX = 0.0f, maxZ = 0.0f;
    for (int i = 0; i < 500; ++i)
    {
        // Spawning directly leaves out the schedule and the ageing, so the position is the spawn
        // point itself.
        const ParticleEmitter::Particle& p = s.emitter->SpawnParticle();
        maxX = std::max(maxX, std::fabs(p.position.x - 10.0f));
        maxZ = std::max(maxZ, std::fabs(p.position.z));
        CHECK(p.position.y == 0.0f);
    }
    // Size A spans x and size B spans z: 4 gives at most 2 to either side of x = 10, and 2 gives
    // at most 1 around z = 0.
    CHECK(maxX <= 2.0f);
    CHECK(maxZ <= 1.0f);
    // The lower limits show that the whole rectangle is used. With 500 even draws, staying within
    // 90 percent of the half size each time has a chance of 0.9 to the power 500, practically
    // none.
    CHECK(maxX > 1.8f);
    CHECK(maxZ > 0.9f);
}

TEST_CASE("The maximum bounds cover the source, the travel and the largest size")
{
    ParticleEmitter e;
    e.sourceType = ParticleEmitterSourceType::Rectangle;
    e.sourceSizeA = 4.0f;
    e.sourceSizeB = 2.0f;
    e.lifetime = 2.0f;
    e.initialVelocity.mean = ke::Vector3{0.0f, 1.0f, 0.0f};
    e.initialVelocity.randomness = 0.5f;
    e.initialSize = 0.5f;
    e.sizeMultiplierOverLifetime = FloatCurve(1.0f, 3.0f);
    const AABB box = e.ComputeMaximumLocalAABB();
    // Speed factor: the sum of 100 samples of 1 times 0.01.
    CHECK_THAT(box.min.x, WithinAbs(-0.5 * 2.0 - 2.0 - 1.5, 1e-3));
    CHECK_THAT(box.max.y, WithinAbs(1.5 * 2.0 + 1.5, 1e-3));
    // The slowest upward speed is 1 - 0.5 = 0.5, so no particle sinks below its source and the
    // size of 1.5 alone counts downwards.
    CHECK_THAT(box.min.y, WithinAbs(-1.5, 1e-3));
    CHECK_THAT(box.max.z, WithinAbs(0.5 * 2.0 + 1.0 + 1.5, 1e-3));
    // Without particles the current bounds are a point at the origin.
    const AABB current = e.ComputeCurrentLocalAABB();
    CHECK(current.min.x == 0.0f);
    CHECK(current.max.x == 0.0f);
}
