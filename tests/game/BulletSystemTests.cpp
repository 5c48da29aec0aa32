// The bullet system on the arena: lifetimes, sweeps against walls and dummies with their hit
// effects, pooled lights, falling and shrinking particles, the drawn instances, and the calls it
// ignores.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>
// Before the physics fixtures, whose Sphere() hides the geometry type.
#include "KEngine/Render/Camera.h"
#include "KEngine/Render/InstancedMeshRenderer.h"
#include "KEngine/Render/Light.h"
#include "CaptureSink.h"
#include "GameTestSupport.h"
#include "Gloamrun/BulletSystem.h"
#include "Gloamrun/Health.h"
#include "KEngine/KMath.h"
#include "KEngine/KTime.h"

namespace
{
    // These serve both as indices into system->bullets and as the pool argument of CreateBullet.
    // The CreateBullet overload without an index fills the kPlayer pool.
    constexpr int kSparks = BulletSystem::kDamageParticlesPool;
    constexpr int kBlood = BulletSystem::kBloodParticlesPool;
    constexpr int kPlayer = BulletSystem::kPlayerBulletsPool;
    const Color kTracer{1.0f, 0.5f, 0.25f, 1.0f};

    // Builds an arena whose scene has bullet settings and gives short access to the three pools.
    // The settings go in through the arena's constructor because the system is expected to have
    // its pools as soon as the arena exists.
    struct BulletArena
    {
        explicit BulletArena(bool withLight = false, const std::string& playerFields = kArenaPlayerBullets,
                             const std::string& particleFields = kArenaParticles)
            : arena(BulletSettingsYaml(playerFields, particleFields, withLight))
        {
            system = SceneSystem<BulletSystem>::Get(arena.scene);
            REQUIRE(system);
            REQUIRE(system->bullets.size() == 3);
            // Seeding comes after the arena is built, so whatever the setup draws cannot shift the
            // sequence, and particle counts and spreads repeat from run to run.
            Random::SetSeed(1);
        }

        // Returns the live pool, not a copy. References to single bullets in it are short-lived:
        // adding or removing bullets may move the elements, so tests index again after such steps
        // or copy first.
        BulletSystem::BulletsVector& Pool(int index) { return system->bullets[size_t(index)]; }
        size_t Count(int index) { return Pool(index).bullets.size(); }
        size_t ObjectsTagged(const char* tag) { return arena.scene->FindAllGameObjectByTag(ke::string(tag)).size(); }

        Arena arena;
        BulletSystem* system = nullptr;
    };

    // The pool's instances after a draw at the interpolation factor; a pool without a renderer
    // gets one that is never initialised (only its instance list is read).
    const ke::vector<InstancedMeshRenderer::InstanceInfo>& DrawAt(BulletSystem& system, int index, float factor)
    {
        BulletSystem::BulletsVector& pool = system.bullets[size_t(index)];
        if (!pool.renderer)
            pool.renderer = tinystl::make_shared<InstancedMeshRenderer>();
        // Sets the interpolation factor that DrawBullets works with. No simulation step is run, so
        // the same state can be drawn at several factors in a row.
        TimeClock::RenderUpdate(true, factor);
        system.DrawBullets(pool);
        // This is the renderer's own list, which the next draw of the same pool replaces. Read or
        // copy what is needed before calling DrawAt again.
        return pool.renderer->instances;
    }

    template <class T>
    const T& First(const ke::vector<T>& list)
    {
        // REQUIRE ends the test here on an empty list, before the element access below could read
        // out of bounds.
        REQUIRE(!list.empty());
        return list[0];
    }

    // Goes through the full matrix to read the scale along the instance's own axes, so the result
    // does not depend on which way the projectile points.
    ke::Vector3 DrawnSize(const InstancedMeshRenderer::InstanceInfo& instance)
    {
        return ke::Matrix4::FromAffineTransform(instance.transform).ScaleVector3D();
    }
}

TEST_CASE("A bullet lives until the steps since its creation add up to its lifetime, and is not moved in that step")
{
    // Collisions are off so that nothing but the lifetime can end the bullet.
    BulletArena b(false, "  lifeTime: 0.25\n  hasColision: false\n");
    b.system->CreateBullet({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 6.4f}, kTracer);
    REQUIRE(b.Count(kPlayer) == 1);
    // The velocity is stored split into a unit direction and a speed: (0, 0, 6.4) becomes dir.z 1
    // and speed 6.4.
    const BulletSystem::Bullet& created = b.Pool(kPlayer).bullets[0];
    CHECK(created.speed == Approx(6.4f));
    CHECK(created.dir.z == Approx(1.0f));
    CHECK(created.timeLeft == 0.25f);
    CHECK(created.color == kTracer);
    // 64 steps per second: the 16th step reaches 0.25 s exactly.
    b.arena.Step(15, 64);
    // A step of 1/64 s is exact in binary, so the sum has no rounding error. After 15 steps
    // 0.015625 s is left and the bullet is at z 1.5; a step of 1/60 could miss the limit by a
    // rounding.
    REQUIRE(b.Count(kPlayer) == 1);
    CHECK(b.Pool(kPlayer).bullets[0].pos.z == Approx(6.4f * 15.0f / 64.0f));
    b.arena.Step(1, 64);
    CHECK(b.Count(kPlayer) == 0);
}

TEST_CASE("Calls the pools cannot take are ignored")
{
    SECTION("a zero, infinite or NaN velocity, a NaN position, or an index outside 0..2")
    {
        BulletArena b;
        const float nan = std::nanf("");
        b.system->CreateBullet({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, kTracer);
        b.system->CreateBullet({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, INFINITY}, kTracer);
        b.system->CreateBullet({0.0f, 1.0f, 0.0f}, {nan, 0.0f, 1.0f}, kTracer);
        b.system->CreateBullet({nan, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, kTracer);
        // The valid indices are 0, 1 and 2, so -1 and 3 are the nearest values on either side.
        b.system->CreateBullet(-1, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, kTracer);
        b.system->CreateBullet(3, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, kTracer);
        for (int pool = 0; pool < 3; ++pool)
            CHECK(b.Count(pool) == 0);
        // A step over the empty pools must run through as well.
        b.arena.Step();
    }
    SECTION("a scene without the settings asset warns once and has no pools")
    {
        // The sink has to exist before the arena, since the warning is logged while the scene
        // starts.
        CaptureSink log;
        Arena arena;
        BulletSystem* system = SceneSystem<BulletSystem>::Get(arena.scene);
        REQUIRE(system);
        CHECK(system->bullets.empty());
        int warnings = 0;
        // Both level and text must match; the bool counts as 0 or 1, so the sum is the number of
        // such messages.
        for (const CaptureSink::Message& message : log.messages)
            warnings += message.level == LogLevel::Warning && message.text == "Failed to find assets required by bulletSystem";
        CHECK(warnings == 1);
        // With no pools there is nothing to index, so every creating call, the step and the draw
        // have to cope with an empty vector.
        system->CreateBullet({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 10.0f}, kTracer);
        system->CreateDamageParticle({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 10.0f});
        system->CreateBloodParticle({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 10.0f});
        arena.Step();
        system->Draw(ManualCamera());
        CHECK(system->bullets.empty());
        CHECK(arena.scene->FindAllGameObjectByTag(ke::string("hole")).empty());
    }
}

TEST_CASE("A bullet that hits stays one step beyond the hit, drawn only up to it, then goes with its light")
{
    // 60 units per second, one unit per step; the wall's face is at z = 4.5.
    BulletArena b(true);
    b.arena.AddWall({0.0f, 1.0f, 5.0f}, {10.0f, 4.0f, 1.0f});
    // The bullet is made after this step, so the counts below start from z 0: four steps bring it
    // to z 4, the fifth sweeps across the wall's face.
    b.arena.Step();
    b.system->CreateBullet({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 60.0f}, kTracer);
    BulletSystem::BulletsVector& pool = b.Pool(kPlayer);
    // Creating the bullet also puts a light into the scene, at the same index in lights as the
    // bullet has in bullets.
    REQUIRE(pool.lights.size() == 1);
    const tinystl::shared_ptr<GameObject> light = pool.lights[0];
    REQUIRE(light->GetScene() == b.arena.scene);
    // The bullet's colour a fifth of the way to black.
    const Color lightColor = light->GetComponent<Light>()->color;
    // Each colour channel is multiplied by 0.8, so 1, 0.5 and 0.25 become 0.8, 0.4 and 0.2. Alpha
    // is not darkened.
    CHECK(lightColor.r == Approx(0.8f));
    CHECK(lightColor.g == Approx(0.4f));
    CHECK(lightColor.b == Approx(0.2f));
    CHECK(lightColor.a == Approx(1.0f));

    // At z 4 the bullet is still short of the face, so there are no sparks yet, and the light has
    // been moved along with it.
    b.arena.Step(4);
    CHECK(b.Count(kSparks) == 0);
    CHECK(light->transform()->GetPosition().z == Approx(4.0f));
    b.arena.Step();
    // The sweep from z 3.95 over 1.1 touches the face at 4.45: a fraction of 0.5 / 1.1.
    REQUIRE(b.Count(kPlayer) == 1);
    const BulletSystem::Bullet& hit = pool.bullets[0];
    // The position is not cut back to the hit: it takes the whole step to z 5, inside the wall.
    // What hides the part behind the face is the shortened timeLeft.
    CHECK(hit.pos.z == Approx(5.0f));
    const float fraction = 0.5f / 1.1f;
    // The fraction is about 0.4545, which leaves about 0.0076 s. That is less than one step, so
    // the next step removes the bullet.
    CHECK(hit.timeLeft == Approx(fraction / 60.0f).epsilon(0.01));
    // The two factors, about 0.40 and 0.50, lie on either side of the hit: drawn before it, absent
    // after it.
    CHECK(DrawAt(*b.system, kPlayer, fraction - 0.05f).size() == 1);
    CHECK(DrawAt(*b.system, kPlayer, fraction + 0.05f).empty());
    CHECK(b.Count(kSparks) >= 3);
    CHECK(b.Count(kSparks) <= 9);
    // Sparks start at the bullet's centre at the moment of contact, one radius of 0.05 in front of
    // the face, and not at the bullet's end position.
    CHECK(b.Pool(kSparks).bullets[0].prevPos.z == Approx(4.45f).margin(0.01f));
    CHECK(b.ObjectsTagged("hole") == 1);
    CHECK(b.Count(kBlood) == 0);

    b.arena.Step();
    CHECK(b.Count(kPlayer) == 0);
    CHECK(pool.lights.empty());
    // The light leaves the scene but is kept for reuse, so lights and lightsPool together hold it
    // exactly once at any time.
    REQUIRE(pool.lightsPool.size() == 1);
    CHECK(pool.lightsPool[0] == light);
    CHECK(!light->GetScene());
    // The next bullet takes the pooled light back into the scene.
    b.system->CreateBullet({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -60.0f}, kTracer);
    CHECK(pool.lightsPool.empty());
    CHECK(pool.lights[0] == light);
    CHECK(light->GetScene() == b.arena.scene);
}

TEST_CASE("Hits damage and push what they hit, and spray blood or sparks by whether it has health")
{
    struct Case
    {
        const char* name;
        // Zero and above builds a dummy with that amount, which makes 0 a dummy that is dead
        // before the shot.
        int32_t health;  // -1: a body without Health
        int32_t healthAfter;
        bool pushed;
        bool blood;
    };
    const std::vector<Case> cases = {
        {"a living dummy is hurt and pushed", 100, 80, true, true},
        {"a dead dummy is damaged again but not pushed", 0, 0, false, true},
        {"a body without health is pushed and sparks", -1, -1, true, false},
    };
    for (const Case& c : cases)
    {
        INFO(c.name);
        BulletArena b;
        tinystl::shared_ptr<RigidBody> body;
        tinystl::shared_ptr<Health> health;
        if (c.health >= 0)
        {
            health = b.arena.AddDummy({0.0f, 1.0f, 5.0f}, 100);
            // Set directly after creation, so no damage has been dealt before the bullet arrives.
            health->amount = c.health;
            body = health->gameObject()->GetComponent<RigidBody>();
        }
        else
        {
            BodyDesc box;
            box.position = {0.0f, 1.0f, 5.0f};
            box.layer = "enemy";
            box.colliders = {Box({1.0f, 1.0f, 1.0f})};
            // Without gravity the box stays in the bullet's path while the steps run, and any
            // velocity along z comes from the hit.
            box.configure = [](RigidBody& rb) { rb.gravityFactor = 0.0f; };
            body = AddBody(*b.arena.scene, box);
        }
        b.arena.Step();
        b.system->CreateBullet({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 60.0f}, kTracer);
        // At one unit per step the fifth step goes from z 4 to 5 and crosses the body's front.
        b.arena.Step(5);
        if (health)
        {
            CHECK(health->amount == c.healthAfter);
            // For the dead dummy the amount stays 0 either way, so the time of the last damage is
            // what shows that the hit reached Health.
            CHECK(health->GetLastDamageTime() > 0.0f);
        }
        // The world steps after the systems: the impulse shows in the velocity.
        CHECK((body->GetLinearVelocity().z > 0.0f) == c.pushed);
        // Having a Health component decides the effect, not being alive: the dead dummy bleeds
        // too. The other pool must stay empty, and a hole is left just where sparks fly.
        const size_t particles = b.Count(c.blood ? kBlood : kSparks);
        CHECK(particles >= 3);
        CHECK(particles <= 9);
        CHECK(b.Count(c.blood ? kSparks : kBlood) == 0);
        CHECK(b.ObjectsTagged("hole") == (c.blood ? 0u : 1u));
    }
}

TEST_CASE("Bullets on the shipped layers bring a dummy's health to 0")
{
    BulletArena b;
    const tinystl::shared_ptr<Health> health = b.arena.AddDummy({0.0f, 1.0f, 6.0f}, 100);
    b.arena.Step();
    // Each hit takes 20, as in the table above, so five shots bring 100 to exactly 0. Twenty steps
    // at 40 units per second cover about 13 units, enough for each bullet to reach the dummy at z
    // 6 before the next is fired.
    for (int shot = 0; shot < 5; ++shot)
    {
        b.system->CreateBullet({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 40.0f}, kTracer);
        b.arena.Step(20);
    }
    CHECK(health->amount == 0);
    CHECK(health->IsDead());
}

TEST_CASE("Hit effects draw the shared generator in a fixed order and make 3 to 9 particles")
{
    BulletArena b;
    const ke::Vector3 at{0.0f, 1.0f, 0.0f};
    const ke::Vector3 velocity{0.0f, 0.0f, 10.0f};
    for (uint64_t seed = 1; seed <= 200; ++seed)
    {
        // The test draws the expected values itself, then resets the seed and lets the system draw
        // the same sequence. One draw more, fewer or in another order in the system makes the two
        // drift apart.
        Random::SetSeed(seed);
        // The cast drops the fraction, so a draw of 3.0 gives 3 and 9.99 gives 9.
        const int count = int(Random::Range(3.0f, 10.0f));
        std::vector<Color> colors;
        std::vector<ke::Vector3> velocities;
        for (int i = 0; i < count; ++i)
        {
            // Each channel is drawn in its own statement because C++ leaves the evaluation order
            // of function arguments open; drawn inside the Color call they could come in another
            // order.
            const float r = Random::Range(0.4f, 0.5f);
            const float g = Random::Range(0.0f, 0.1f);
            const float bl = Random::Range(0.0f, 0.1f);
            colors.push_back(Color(r, g, bl, 1.0f));
            // The spread is at most half the incoming speed. For a velocity of length 10 the sum
            // is between 5 and 15 long, and the factor 0.4 turns that into 2 to 6.
            velocities.push_back((velocity + Random::InsideUnitSphere() * velocity.Length() * 0.5f) * 0.4f);
        }
        // The value is not used here, but the system draws one more number after the particles,
        // and leaving it out would make the final comparison of generator states fail.
        Random::Range(0.9f, 1.1f);
        const uint64_t after = Random::GetSeed();

        Random::SetSeed(seed);
        // Emptied for every seed, so that index i is this seed's particle and the count is not a
        // running total.
        b.Pool(kBlood).bullets.clear();
        b.system->CreateBloodParticle(at, velocity);
        INFO("seed " << seed);
        REQUIRE(b.Count(kBlood) == size_t(count));
        CHECK(count >= 3);
        CHECK(count <= 9);
        for (int i = 0; i < count; ++i)
        {
            const BulletSystem::Bullet& p = b.Pool(kBlood).bullets[size_t(i)];
            CHECK(p.color == colors[size_t(i)]);
            // Direction times speed gives back the velocity; the margin covers the rounding of
            // splitting it.
            CHECK(p.dir.x * p.speed == Approx(velocities[size_t(i)].x).margin(1e-4));
            CHECK(p.dir.z * p.speed == Approx(velocities[size_t(i)].z).margin(1e-4));
        }
        // Equal states mean that the effect used exactly as many draws as the sequence above, so
        // later users of the shared generator are not shifted.
        CHECK(Random::GetSeed() == after);
    }
}

TEST_CASE("Particles fall with gravity at their own speed and shrink to nothing over their life")
{
    BulletArena b;
    const float s = 5.0f;
    b.system->CreateBullet(kSparks, {0.0f, 1.0f, 0.0f}, {s, 0.0f, 0.0f}, Color(0.4f, 0.35f, 0.35f, 1.0f));
    // No time has passed, so timeLeft equals the lifetime and the size is the full one.
    const ke::Vector3 fullSize = DrawnSize(First(DrawAt(*b.system, kSparks, 0.0f)));
    CHECK(fullSize.x == Approx(0.06f));
    b.arena.Step(30);
    const BulletSystem::Bullet& p = First(b.Pool(kSparks).bullets);
    // Gravity changes dir and leaves speed alone. After 30 steps, 0.5 s, dir.y is -10 * 0.5 / 5 =
    // -1, so the velocity is (5, -5, 0) and dir is no longer a unit vector.
    CHECK(p.dir.y == Approx(-10.0f * 0.5f / s));
    CHECK(p.speed == s);
    CHECK(p.pos.y < 1.0f);
    // Drawn at timeLeft / lifeTime of the full size.
    CHECK(DrawnSize(First(DrawAt(*b.system, kSparks, 0.0f))).x == Approx(0.06f * p.timeLeft / 0.6f).margin(1e-5));
    // Now 35 steps have passed, about 0.583 of 0.6 s. The spark still exists, at roughly 3 percent
    // of its full size.
    b.arena.Step(5);
    REQUIRE(b.Count(kSparks) == 1);
    CHECK(DrawnSize(First(DrawAt(*b.system, kSparks, 0.0f))).x < 0.06f * 0.1f);
}

TEST_CASE("A step of free particles moves each one alone, keeps its colour and removes the expired from the back")
{
    BulletArena b;
    // Four sparks; the first and the third have one step to live.
    const float speeds[4] = {2.0f, 3.0f, 5.0f, 7.0f};
    for (int i = 0; i < 4; ++i)
        b.system->CreateBullet(kSparks, {float(i), 1.0f, -float(i)}, {0.0f, 0.0f, speeds[i]},
                               Color(0.1f * float(i + 1), 0.2f, -0.0f, 0.5f));
    // One millisecond is shorter than a step, so these two expire in the next one while their
    // neighbours live on.
    b.Pool(kSparks).bullets[0].timeLeft = 0.001f;
    b.Pool(kSparks).bullets[2].timeLeft = 0.001f;
    // A copy is needed, since the step moves bullets within the vector and overwrites the old
    // values.
    const std::vector<BulletSystem::Bullet> before(b.Pool(kSparks).bullets.begin(), b.Pool(kSparks).bullets.end());
    b.arena.Step();
    // Read after the step and narrowed to float, so that the expected values below can match
    // without a tolerance.
    const float dt = float(TimeClock::deltaTime());
    // The gaps are filled from the back: the fourth spark takes the third's place, then the first's.
    const ke::vector<BulletSystem::Bullet>& after = b.Pool(kSparks).bullets;
    REQUIRE(after.size() == 2);
    // Walking from the back, the spark that fills a gap has already been moved this step, so none
    // is skipped or moved twice: 0 1 2 3 becomes 0 1 3, then 3 1.
    const size_t sources[2] = {3, 1};
    for (size_t k = 0; k < 2; ++k)
    {
        INFO("spark " << sources[k]);
        const BulletSystem::Bullet& was = before[sources[k]];
        const BulletSystem::Bullet& is = after[k];
        ke::Vector3 dir = was.dir;
        // Gravity goes into the direction first and the position then uses the new direction.
        // Swapping the two, or regrouping the products, changes the result and breaks the exact
        // comparisons.
        dir.y -= 10.0f * dt / was.speed;
        const ke::Vector3 pos = was.pos + dir * was.speed * dt;
        CHECK(is.prevPos == was.pos);
        CHECK(is.pos == pos);
        CHECK(is.dir == dir);
        CHECK(is.speed == was.speed);
        CHECK(is.timeLeft == was.timeLeft - dt);
        // Compared as bytes because the blue channel is -0.0, which == would treat as equal to
        // 0.0.
        CHECK(std::memcmp(&is.color, &was.color, sizeof(Color)) == 0);
    }
}

TEST_CASE("Fast projectiles are drawn stretched along their flight, slow ones at their size")
{
    struct Case
    {
        float speed;
        float lengthOverWidth;
    };
    // The length is the width times speed / 7, but never less than the width: 14 gives 2, 70 gives
    // 10, and 3 would give 0.43 but stays at 1.
    for (const Case c : {Case{14.0f, 2.0f}, Case{7.0f, 1.0f}, Case{3.0f, 1.0f}, Case{70.0f, 10.0f}})
    {
        INFO("speed " << c.speed);
        BulletArena b(false, "  radius: 0.05\n  hasColision: false\n");
        b.system->CreateBullet({0.0f, 1.0f, 0.0f}, {c.speed, 0.0f, 0.0f}, kTracer);
        const InstancedMeshRenderer::InstanceInfo& instance = First(DrawAt(*b.system, kPlayer, 0.0f));
        const ke::Vector3 size = DrawnSize(instance);
        // The width is twice the radius of 0.05 whatever the speed; at speed 14 the length is 0.2.
        CHECK(size.x == Approx(0.1f));
        CHECK(size.y == Approx(0.1f));
        CHECK(size.z == Approx(0.1f * c.lengthOverWidth));
        CHECK(instance.color == kTracer);
        // The stretched axis lies along the flight, here world x.
        const ke::Matrix4 m = ke::Matrix4::FromAffineTransform(instance.transform);
        // Column 2 is the instance's local z axis with its scale in it. Its x part equals the
        // whole length just when the axis lies along world x, and fabs accepts either sense.
        CHECK(std::fabs(m.GetColumn(2).x) == Approx(size.z));
    }
}

TEST_CASE("Drawing interpolates from the last step's start, clamped to the step")
{
    BulletArena b(false, "  hasColision: false\n");
    b.system->CreateBullet({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 60.0f}, kTracer);
    b.arena.Step();
    // The step went from z 0 to z 1, so the drawn z equals the factor itself, and 1.5 must give 1
    // rather than run ahead of the simulation.
    for (const float factor : {0.0f, 0.25f, 1.0f, 1.5f})
    {
        const ke::AffineTransform& t = First(DrawAt(*b.system, kPlayer, factor)).transform;
        // The w of the third row is the z translation.
        CHECK(t.data_[2].w == Approx(std::min(factor, 1.0f)));
    }
}

TEST_CASE("Settings that cannot drive a projectile are refused with an error naming them, and the scene runs without bullets")
{
    // The loader keeps numbers finite; a negative radius is what a document can still hold.
    CaptureSink log;
    Arena arena(BulletSettingsYaml("  radius: -1\n", kArenaParticles, false));
    BulletSystem* system = SceneSystem<BulletSystem>::Get(arena.scene);
    REQUIRE(system);
    // One refused settings object leaves all three pools out, although the particle settings here
    // are the ones that work in the other tests.
    CHECK(system->bullets.empty());
    bool named = false;
    for (const CaptureSink::Message& message : log.messages)
        named = named || (message.level == LogLevel::Error && message.text.find("the radius of bullet settings") == 14);
    CHECK(named);
    system->CreateBullet({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 10.0f}, kTracer);
    arena.Step();
}

TEST_CASE("Particles that collide make hits that make particles, up to the pool's limit")
{
    CaptureSink log;
    // Sparks fall on the floor, and each one that lands throws up more.
    BulletArena b(false, kArenaPlayerBullets, "  radius: 0.03\n  lifeTime: 100\n  applyGravity: true\n");
    // The wall's near face is at z 2.5 and turns the bullet into the first sparks; the floor's top
    // is at y 0. With a lifetime of 100 s, no spark expires by age within the 600 steps, which are
    // 10 s.
    b.arena.AddWall({0.0f, 1.0f, 3.0f}, {20.0f, 20.0f, 1.0f});
    b.arena.AddWall({0.0f, -0.5f, 0.0f}, {40.0f, 1.0f, 40.0f});
    b.arena.Step();
    b.system->CreateBullet({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 60.0f}, kTracer);
    // The step limit ends the loop if growth stalls, and the check after it then fails instead of
    // the test hanging.
    for (int step = 0; step < 600 && b.Count(kSparks) < BulletSystem::kMaxProjectilesPerPool; ++step)
        b.arena.Step();
    CHECK(b.Count(kSparks) == BulletSystem::kMaxProjectilesPerPool);
    b.arena.Step();
    // A step removes sparks that hit as well as adding new ones, so the count may drop below the
    // limit but must not pass it.
    CHECK(b.Count(kSparks) <= BulletSystem::kMaxProjectilesPerPool);
    int warnings = 0;
    for (const CaptureSink::Message& message : log.messages)
        warnings += message.level == LogLevel::Warning && message.text.find("no more are made") != std::string::npos;
    // Counted over the whole run: reaching the limit is reported once, not once for every particle
    // refused.
    CHECK(warnings == 1);
}

TEST_CASE("A light prefab without a Light warns once at the start, and the pool's bullets fly unlit")
{
    CaptureSink log;
    // The object used as light, $3, has a Transform and nothing else. Both particle pools share
    // $2, which has no light, so the one warning can come from the player pool alone.
    const std::string yaml = "BulletSystemSettings$0:\n"
                             "  bulletSettings: $1\n"
                             "  bulletDamageParticleSettings: $2\n"
                             "  bloodParticle: $2\n"
                             "  bulletHole: $4\n"
                             "BulletSettings$1:\n"
                             "  light: $3\n"
                             "BulletSettings$2:\n"
                             "  hasColision: false\n"
                             "GameObject$3:\n"
                             "  components: [$5]\n"
                             "Transform$5: {}\n"
                             "Prefab$4:\n"
                             "  tag: hole\n"
                             "  components: [$6]\n"
                             "Transform$6: {}\n";
    Arena arena(yaml);
    BulletSystem* system = SceneSystem<BulletSystem>::Get(arena.scene);
    REQUIRE(system);
    REQUIRE(system->bullets.size() == 3);
    int warnings = 0;
    for (const CaptureSink::Message& message : log.messages)
        warnings += message.level == LogLevel::Warning && message.text.find("is not usable") != std::string::npos;
    CHECK(warnings == 1);
    BulletSystem::BulletsVector& pool = system->bullets[size_t(kPlayer)];
    system->CreateBullet({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 10.0f}, kTracer);
    CHECK(pool.bullets.size() == 1);
    // Here lights stays empty while bullets does not, so the steps below must move the bullet
    // without using its index in lights.
    CHECK(pool.lights.empty());
    arena.Step(3);
    CHECK(pool.bullets.size() == 1);
}
