// Guns: the copy's timers, magazine and ammo, pellets and spread, the player's gun list, the
// trigger from the input, the shooting light, and the fixed order of the random draws of a shot.

#include "PlayerTestSupport.h"

#include <cmath>
#include "KEngine/Audio/AudioClip.h"
#include "KEngine/KMath.h"
#include "KEngine/Render/Light.h"

namespace
{
    constexpr float pi = 3.14159265f;

    // The muzzle at (0, 1, 0) pointing along +z.
    const ke::Matrix4 muzzle = ke::Matrix4::Transform({0.0f, 1.0f, 0.0f}, ke::Matrix3::Identity(), {1.0f, 1.0f, 1.0f});

    // Drives a gun without a player: the test sets the trigger, steps the arena and calls the
    // gun's Update itself, then reads what landed in the player's bullet pool. One arena can serve
    // several guns in turn, because each gun keeps its own timers and counts.
    struct GunArena
    {
        Arena arena;
        // Members are initialised in the order they are declared, and this one needs the arena's
        // scene, so it has to stay below `arena`.
        BulletSystem& bullets = ArmBulletPools(*arena.scene);

        // Hands out the live list of the pool, not a copy, so a test can clear it between two
        // guns. It indexes the pool list, so it must not be called once the pools have been
        // cleared.
        ke::vector<BulletSystem::Bullet>& Fired() { return bullets.bullets[BulletSystem::kPlayerBulletsPool].bullets; }
        // One fixed step's worth of the gun, the trigger as given; true when it fired.
        bool Tick(Gun& gun, bool trigger)
        {
            // The trigger is set before the step and the update, so the gun decides on this tick's
            // shot with the state asked for in this tick.
            trigger ? gun.PullTrigger() : gun.ReleaseTrigger();
            arena.Step();
            return gun.Update(muzzle, arena.scene);
        }
        // The number of shots fired in `ticks` ticks with the trigger held.
        int HoldFor(Gun& gun, int ticks)
        {
            // The trigger is pulled anew in every tick, not once at the start. It is therefore up
            // to the gun to tell a held trigger from a new press, which the semi-automatic section
            // depends on. Shots are counted, not pellets.
            int shots = 0;
            for (int i = 0; i < ticks; ++i)
                shots += Tick(gun, true) ? 1 : 0;
            return shots;
        }
    };

    // The z of the normalised vector is the cosine of its angle to +z, the muzzle's axis: z = 0.5
    // gives 60 degrees. Rounding can lift z slightly above 1 for a vector straight ahead, where
    // acos would return NaN and spoil the comparisons, hence the min.
    float DegreesFromForward(ke::Vector3 v)
    {
        return std::acos(std::min(1.0f, v.Normalized().z)) * 180.0f / pi;
    }
}

TEST_CASE("A gun's rate, pellets, magazine and ammo", "[gun]")
{
    SECTION("shotsPerSecond 0 allows one shot per 100000 s")
    {
        GunArena g;
        // The arguments of MakeGun are the ammo, the reload time, the shots in a magazine and the
        // shots per second. An ammo of -1 means unlimited, and a reload time of 0 means the gun
        // has no magazine.
        tinystl::shared_ptr<Gun> gun = MakeGun(-1, 0.0f, 1, 0.0f);
        CHECK(g.HoldFor(*gun, 120) == 1);
        // The first of the 120 ticks fires and sets the timer, the other 119 take 1/60 s each,
        // about 1.98 s in all. A float near 100000 moves in steps of 1/128, so each subtraction
        // rounds. Approx's default tolerance is relative, about 1.2 here: it absorbs that rounding
        // but still fails for a timer that never ran down.
        CHECK(gun->bulletReloadingTimer == Approx(100000.0f - 119.0f / 60.0f));
    }
    SECTION("3 pellets a shot fire three bullets in one tick and use one unit of ammo")
    {
        GunArena g;
        tinystl::shared_ptr<Gun> gun = MakeGun(10, 0.0f, 1, 1.0f);
        gun->bulletsInShot = 3;
        CHECK(g.HoldFor(*gun, 1) == 1);
        CHECK(g.Fired().size() == 3);
        CHECK(gun->GetCurrentAmmo() == 9);
        // With no reload time the whole remaining ammo counts as being in the magazine, 9 here
        // although the magazine size is 1, which leaves 0 outside it.
        CHECK(gun->GetCurrentAmmoInMagazine() == 9);
        CHECK(gun->GetCurrentAmmoNotInMagazine() == 0);
    }
    SECTION("semi-automatic: holding fires once, a new press fires again after the cool-down")
    {
        GunArena g;
        tinystl::shared_ptr<Gun> gun = MakeGun(-1, 0.0f, 1, 10.0f);
        gun->shootOnlyOnTrigger = true;
        // At 10 shots per second the cool-down is 0.1 s, or 6 ticks. The 30 held ticks would be
        // time enough for several shots, so the single shot shows that the missing release blocks
        // the rest, not the timer.
        CHECK(g.HoldFor(*gun, 30) == 1);
        CHECK_FALSE(g.Tick(*gun, false));
        CHECK(g.HoldFor(*gun, 30) == 1);
        // Pressed again inside the cool-down: nothing.
        g.Tick(*gun, false);
        // The last shot was the first of the 30 held ticks, so the cool-down is long over and this
        // press fires. The next press comes two ticks later, 0.033 s into a cool-down of 0.1 s.
        CHECK(g.Tick(*gun, true));
        g.Tick(*gun, false);
        CHECK_FALSE(g.Tick(*gun, true));
    }
    SECTION("an empty magazine reloads; the tick the reload completes fires")
    {
        GunArena g;
        tinystl::shared_ptr<Gun> gun = MakeGun(5, 0.5f, 2, 60.0f);
        // At 60 shots per second the gun fires in every tick, so two ticks empty the magazine of
        // 2. The second shot starts the reload at once, and 3 of the 5 rounds remain in reserve.
        CHECK(g.HoldFor(*gun, 2) == 2);
        CHECK(gun->magazineReloadingTimer == Approx(0.5f));
        CHECK(gun->GetCurrentAmmoInMagazine() == 0);
        CHECK(gun->GetCurrentAmmoNotInMagazine() == 3);
        // 30 ticks of 1/60 s: the 30th completes the reload and fires in the same call.
        CHECK(g.HoldFor(*gun, 29) == 0);
        CHECK(g.Tick(*gun, true));
        // The reload put in 2 and the shot of the same tick took 1, so 1 is loaded and 1 is in
        // reserve. The 100 ticks that follow are enough for one shot, a 30-tick reload of the last
        // round and its shot.
        CHECK(gun->GetCurrentAmmoInMagazine() == 1);
        // The last shot empties the gun; a reload fills what is left, then it stops.
        CHECK(g.HoldFor(*gun, 100) == 2);
        CHECK_FALSE(gun->HasAmmo());
    }
    SECTION("a gun without a magazine never reloads and keeps firing below zero in the count")
    {
        GunArena g;
        tinystl::shared_ptr<Gun> gun = MakeGun(-1, 0.0f, 1, 60.0f);
        CHECK(g.HoldFor(*gun, 5) == 5);
        // The count starts at the magazine size of 1 and each of the five shots takes one: 1 - 5 =
        // -4. The getter hides this raw number and reports unlimited ammo instead, so callers
        // never see the negative count.
        CHECK(gun->currentShotsInMagazine == -4);
        CHECK(gun->GetCurrentAmmoInMagazine() == Gun::unlimitedAmmo);
    }
    SECTION("without a BulletSystem pool the shot still counts")
    {
        GunArena g;
        // The system stays in the scene but has no pool to put a bullet in. Only the gun's own
        // results can be checked from here on.
        g.bullets.bullets.clear();
        tinystl::shared_ptr<Gun> gun = MakeGun(3, 0.0f, 1, 1.0f);
        CHECK(g.HoldFor(*gun, 1) == 1);
        CHECK(gun->GetCurrentAmmo() == 2);
    }
}

TEST_CASE("Reload starts only when the magazine is not full and can be refilled", "[gun]")
{
    // One state of a gun before Reload and the timer expected after it. A timer of 0 means that no
    // reload was started.
    struct Case
    {
        const char* name;
        int32_t ammo;
        float reloadingTime;
        int32_t inMagazine;
        float timerAfter;
    };
    // The magazine holds 30 in every row. The reserve is the ammo minus what is loaded: 300 - 10
    // leaves 290 and the reload starts, 10 - 10 leaves nothing and it does not. The -3 in the last
    // row is a count that a gun without a magazine reaches by firing.
    const std::vector<Case> cases = {
        {"full magazine", 300, 1.5f, 30, 0.0f},
        {"partly empty, reserve left", 300, 1.5f, 10, 1.5f},
        {"partly empty, nothing in reserve", 10, 1.5f, 10, 0.0f},
        {"unlimited with a reload time", -1, 1.5f, 10, 1.5f},
        {"unlimited without a reload time: the timer stays 0", -1, 0.0f, -3, 0.0f},
    };
    for (const Case& c : cases)
    {
        INFO(c.name);
        tinystl::shared_ptr<Gun> gun = MakeGun(c.ammo, c.reloadingTime, 30);
        gun->currentShotsInMagazine = c.inMagazine;
        gun->Reload();
        // Exact comparison is fine here: no tick runs after Reload, so the timer is either still 0
        // or the reload time itself.
        CHECK(gun->magazineReloadingTimer == c.timerAfter);
    }
}

TEST_CASE("Spread: 0 fires along the muzzle, 10 tilts by up to 5 degrees with the vertical part a fifth", "[gun]")
{
    GunArena g;
    tinystl::shared_ptr<Gun> straight = MakeGun(-1, 0.0f, 1, 60.0f);
    straight->bulletsInShot = 4;
    REQUIRE(g.HoldFor(*straight, 1) == 1);
    for (const BulletSystem::Bullet& bullet : g.Fired())
    {
        // For a direction of unit length, z near 1 leaves no room for x or y, so this one check
        // covers both sideways and vertical spread.
        CHECK(bullet.dir.z == Approx(1.0f));
        CHECK(bullet.speed == Approx(40.0f));
        CHECK(bullet.pos.y == Approx(1.0f));
    }

    // The straight pellets must go, or they would be measured along with those of the second gun.
    g.Fired().clear();
    tinystl::shared_ptr<Gun> wide = MakeGun(-1, 0.0f, 1, 60.0f);
    wide->spread = 10.0f;
    // One shot with 400 pellets gives enough samples for the largest angle to come close to the
    // limit, which the lower bounds below need. The spread is the full cone, so a spread of 10
    // tilts a pellet by at most 5 degrees.
    wide->bulletsInShot = 400;
    REQUIRE(g.HoldFor(*wide, 1) == 1);
    float largest = 0.0f;
    float largestVertical = 0.0f;
    for (const BulletSystem::Bullet& bullet : g.Fired())
    {
        const ke::Vector3 v = bullet.dir * bullet.speed;
        largest = std::max(largest, DegreesFromForward(v));
        // The speed cancels out, so this is the vertical part of the direction: the sine of the
        // angle above or below the horizontal.
        largestVertical = std::max(largestVertical, std::fabs(v.y) / bullet.speed);
    }
    CHECK(largest <= 5.0f + 1e-3f);
    CHECK(largest > 4.0f);
    // The sine of 5 degrees is 0.0872, a fifth of it 0.01743. Flattening shortens the vector to
    // about 0.9963, and scaling it back to length 1 raises the vertical part to about 0.0175. The
    // slack of 1e-4 covers that difference.
    CHECK(largestVertical <= std::sin(5.0f * pi / 180.0f) / 5.0f + 1e-4f);
    CHECK(largestVertical > std::sin(4.0f * pi / 180.0f) / 5.0f);
}

TEST_CASE("The player's guns: the start gun first, ammo added per template, the last gun with ammo in use", "[gun]")
{
    PlayerArena p;
    PlayerController& c = *p.controller;
    REQUIRE(c.guns.size() == 1);
    // Held for the whole test, so that the last check can tell that the current gun is the very
    // object the player began with. The player fires a copy, and the template in `startGun` stays
    // a separate object.
    const tinystl::shared_ptr<Gun> start = c.guns[0];
    CHECK(start != c.startGun);
    CHECK(c.GetCurrentGun() == start);

    c.AddGun(tinystl::shared_ptr<Gun>());
    CHECK(c.guns.size() == 1);
    // Unlimited stays unlimited.
    c.AddGun(c.startGun);
    CHECK(c.guns.size() == 1);
    CHECK(start->GetCurrentAmmo() == Gun::unlimitedAmmo);

    const tinystl::shared_ptr<Gun> rifle = MakeGun(300, 1.5f, 30);
    const tinystl::shared_ptr<Gun> shotgun = MakeGun(60, 2.0f, 6);
    c.AddGun(rifle);
    c.AddGun(shotgun);
    REQUIRE(c.guns.size() == 3);
    CHECK(c.GetCurrentGun() == c.guns[2]);
    c.AddGun(rifle);
    CHECK(c.guns.size() == 3);
    // A template that was added before is recognised, and its ammo goes to the existing copy: 300
    // + 300 = 600. The list does not grow, so the order of the guns is the order in which they
    // were first gained.
    CHECK(c.guns[1]->GetCurrentAmmo() == 600);

    // An empty gun is skipped; gaining it again makes it current only without a later gun.
    c.guns[1]->currentAmmo = 0;
    // The rifle has ammo again, but the shotgun behind it in the list still has some too, and the
    // last gun with ammo wins.
    c.AddGun(rifle);
    CHECK(c.GetCurrentGun() == c.guns[2]);
    c.guns[2]->currentAmmo = 0;
    CHECK(c.GetCurrentGun() == c.guns[1]);
    c.guns[1]->currentAmmo = 0;
    CHECK(c.GetCurrentGun() == start);
}

TEST_CASE("A gun gained before any other brings the start gun first", "[gun]")
{
    const tinystl::shared_ptr<Gun> start = MakeGun(-1, 0.0f, 1);
    PlayerSetup setup;
    // The configure callback runs before the controller takes its start gun, so clearing the
    // template here leaves the player with an empty list and no current gun.
    setup.configure = [](PlayerController& controller) { controller.startGun.reset(); };
    PlayerArena p({}, setup);
    CHECK(p.controller->guns.empty());
    CHECK_FALSE(p.controller->GetCurrentGun());
    p.controller->startGun = start;
    const tinystl::shared_ptr<Gun> rifle = MakeGun(300, 1.5f, 30);
    p.controller->AddGun(rifle);
    // One AddGun call yields two entries, the start gun's copy at index 0 and the rifle's at index
    // 1. The map is looked up by template and gives the copy in the list.
    REQUIRE(p.controller->guns.size() == 2);
    CHECK(p.controller->gunTemplateToAvailableGun[start] == p.controller->guns[0]);
    CHECK(p.controller->gunTemplateToAvailableGun[rifle] == p.controller->guns[1]);
}

TEST_CASE("The left button fires the current gun from the spawn height along the facing, and R reloads", "[gun]")
{
    InputStep fire = Idle();
    fire.mouseState = 1;
    const InputStep reload = Press({SDL_SCANCODE_R});
    // The three fire records make three shots, since the gun fires 60 per second, one per tick.
    // The idle records after them keep the R press out of the first seven steps.
    const std::vector<InputStep> steps = Repeat(Idle(), 2) + Repeat(fire, 3) + Repeat(Idle(), 3) + Repeat(reload, 1) +
                                         Repeat(Idle(), 3);
    PlayerSetup setup;
    setup.configure = [](PlayerController& controller) {
        controller.startGun = MakeGun(300, 1.5f, 30, 60.0f);
        controller.bulletSpawnOffset = 1.2f;
    };
    PlayerArena p(steps, setup);
    BulletSystem& bullets = ArmBulletPools(*p.arena.scene);
    p.Step(7);
    const ke::vector<BulletSystem::Bullet>& fired = bullets.bullets[BulletSystem::kPlayerBulletsPool].bullets;
    REQUIRE(fired.size() == 3);
    CHECK(fired[0].pos.y == Approx(1.2f).margin(0.01));
    const tinystl::shared_ptr<Gun> gun = p.controller->GetCurrentGun();
    CHECK(gun->GetCurrentAmmoInMagazine() == 27);
    // Three shots leave the magazine at 27 of 30, and a partly used magazine does not reload by
    // itself. Only the R press in the next steps starts the timer.
    CHECK(gun->magazineReloadingTimer == 0.0f);
    p.Step(3);
    // The reload starts at 1.5 s, so the bound leaves room for up to six ticks of 1/60 s to have
    // passed since.
    CHECK(gun->magazineReloadingTimer > 1.4f);
}

TEST_CASE("The random draws of a shot come in a fixed order: per pellet u1 then u2, then clip, gain, pitch, light colour and radius", "[gun]")
{
    InputStep fire = Idle();
    fire.mouseState = 1;
    const std::vector<InputStep> steps = Repeat(Idle(), 3) + Repeat(fire, 1) + Repeat(Idle(), 3);
    const Color prefabColor(1.0f, 0.8f, 0.4f, 1.0f);
    const Color bulletColor(0.0f, 0.4f, 1.0f, 1.0f);
    PlayerSetup setup;
    setup.configure = [&](PlayerController& controller) {
        tinystl::shared_ptr<Gun> gun = MakeGun(-1, 0.0f, 1, 1.0f);
        gun->bulletsInShot = 3;
        // A spread of 30 tilts the pellets by up to 15 degrees, which makes the differences
        // between draws large compared with the margin of 1e-4.
        gun->spread = 30.0f;
        gun->bulletColor = bulletColor;
        controller.startGun = gun;
        for (int i = 0; i < 3; ++i)
            controller.shootingSounds.push_back(tinystl::make_shared<AudioClip>());
        controller.shootingLightPrefab = tinystl::make_shared<GameObject>();
        controller.shootingLightPrefab->AddComponent(tinystl::make_shared<Transform>());
        tinystl::shared_ptr<PointLight> light = tinystl::make_shared<PointLight>();
        light->color = prefabColor;
        light->radius = 4.0f;
        controller.shootingLightPrefab->AddComponent(light);
    };
    PlayerArena p(steps, setup);
    BulletSystem& bullets = ArmBulletPools(*p.arena.scene);
    // The fire record is the fourth, and its shot falls in the fifth step. These four steps stop
    // just before it, so that the state read next is the one the shot's first draw starts from.
    p.Step(4);
    const uint64_t before = Random::GetSeed();
    p.Step();
    const ke::vector<BulletSystem::Bullet>& fired = bullets.bullets[BulletSystem::kPlayerBulletsPool].bullets;
    REQUIRE(fired.size() == 3);

    // The same draws from a generator of the same state.
    SplitMix64RandGenerator expected;
    expected.seed(before);
    // Dividing the 64-bit draw by 2 to the power of 64 maps it to the range 0 to 1.
    auto uniform = [&expected]() { return float(double(expected.next()) * (1.0 / 18446744073709551616.0)); };
    const ke::Vector3 forward = p.Forward();
    for (int i = 0; i < 3; ++i)
    {
        // The first draw scales half the spread: 0.5 gives 7.5 degrees, or 0.131 rad. Tilt and
        // roll are drawn in separate statements because their order is what is being tested, and
        // C++ leaves the evaluation order of function arguments open.
        const float tilt = uniform() * 30.0f * 0.5f * pi / 180.0f;
        const float roll = uniform() * 2.0f * pi;
        // The pellet tilts by `tilt` from the muzzle's axis; the roll turns the tilt about it.
        ke::Vector3 local(std::sin(tilt) * std::sin(roll), -std::sin(tilt) * std::cos(roll), std::cos(tilt));
        local.y /= 5.0f;
        INFO("pellet " << i);
        // Dividing by the muzzle speed of 40 gives the velocity in units of that speed. Flattening
        // makes the pellet's vector shorter than 1, and this product matches it whether the
        // shortening ends up in the direction or in the speed.
        const ke::Vector3 dir = fired[size_t(i)].dir * (fired[size_t(i)].speed / 40.0f);
        const ke::Vector3 right = ke::Vector3::CrossProduct({0.0f, 1.0f, 0.0f}, forward);
        CHECK(ke::Vector3::DotProduct(dir, forward) == Approx(local.z).margin(1e-4));
        CHECK(dir.y == Approx(local.y).margin(1e-4));
        // Compared by magnitude only, so the test does not fix to which side a given roll sends
        // the pellet.
        CHECK(std::fabs(ke::Vector3::DotProduct(dir, right)) == Approx(std::fabs(local.x)).margin(1e-4));
    }
    // The values of these three draws are not compared with the sound. They are skipped so that
    // the two light draws below come from the right place in the sequence.
    expected.next();  // clip
    expected.next();  // gain
    expected.next();  // pitch
    const float brightness = 0.7f + 0.6f * uniform();
    const float radiusFactor = 0.7f + 0.5f * uniform();
    const tinystl::shared_ptr<PointLight> light = p.controller->shootingLight->GetComponent<PointLight>();
    // The base colour is the average of the prefab's and the bullet's: red (1.0 + 0.0) / 2 = 0.5,
    // green (0.8 + 0.4) / 2 = 0.6, blue (0.4 + 1.0) / 2 = 0.7. One brightness between 0.7 and 1.3
    // scales all three.
    CHECK(light->color.r == Approx(0.5f * brightness).margin(1e-5));
    CHECK(light->color.g == Approx(0.6f * brightness).margin(1e-5));
    CHECK(light->color.b == Approx(0.7f * brightness).margin(1e-5));
    CHECK(light->radius == Approx(4.0f * radiusFactor).margin(1e-5));
    // SplitMix64 moves its state by a fixed amount per draw, so equal states mean equally many
    // draws: 3 times 2 for the pellets, 3 for the sound and 2 for the light, 11 in all. An extra
    // draw anywhere in the step fails here.
    CHECK(Random::GetSeed() == expected.x);

    // No shot: the light fades to black at once at 60 updates per second and goes out.
    p.Step();
    CHECK(light->radius == 0.0f);
    CHECK(light->color.r == 0.0f);
}
