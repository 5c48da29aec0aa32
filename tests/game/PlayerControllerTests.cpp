// The player controller on the arena, driven by replayed input records: camera-relative movement,
// facing the cursor, god mode, the ammo HUD, regeneration, death and restart, melee, footsteps and
// the warnings of a player that lacks what it needs.

#include "PlayerTestSupport.h"

#include <cmath>
#include "CaptureSink.h"
#include "Gloamrun/EnemyCreepController.h"
#include "Gloamrun/PostProcessingEffect.h"
#include "Gloamrun/TouchGamepads.h"
#include "KEngine/Audio/AudioClip.h"
#include "KEngine/KMath.h"
#include "KEngine/TimeSystem.h"
#include "KEngine/UI/UIComponents.h"

namespace
{
    const int W = SDL_SCANCODE_W, A = SDL_SCANCODE_A, S = SDL_SCANCODE_S, D = SDL_SCANCODE_D;
    const int SPACE = SDL_SCANCODE_SPACE, LSHIFT = SDL_SCANCODE_LSHIFT, K = SDL_SCANCODE_K;

    // Leaves out the vertical part, so that falling or settling on the floor does not count as
    // walking.
    float GroundSpeed(ke::Vector3 v)
    {
        return std::sqrt(v.x * v.x + v.z * v.z);
    }

    // Does not step the arena, so the caller has to do so before it relies on the component being
    // active.
    tinystl::shared_ptr<Health> AddHealthObject(Arena& arena, ke::Vector3 at, int amount)
    {
        tinystl::shared_ptr<GameObject> object = arena.AddObject(at);
        tinystl::shared_ptr<Health> health = tinystl::make_shared<Health>();
        health->amount = amount;
        object->AddComponent(health);
        return health;
    }
}

TEST_CASE("The player moves with WASD relative to the camera's yaw, at speed whatever the key count", "[player]")
{
    // `direction` is the expected unit direction on the ground, and all zero when the player
    // should stand still. The yaw comes last and has a default, so that rows with an unturned
    // camera can leave it out.
    struct Case
    {
        const char* name;
        std::vector<int> keys;
        bool playerCanDie;
        ke::Vector3 direction;
        float speed;
        float cameraYawDegrees = 0.0f;
    };
    // Two keys at right angles must not add up: without normalising, W and D together would give 5
    // * 1.41 = 7.07 instead of 5.
    const float diagonal = 1.0f / std::sqrt(2.0f);
    const std::vector<Case> cases = {
        {"W away from the camera", {W}, true, {0, 0, 1}, 5.0f},
        {"A to the camera's left", {A}, true, {-1, 0, 0}, 5.0f},
        {"W and S cancel", {W, S}, true, {0, 0, 0}, 0.0f},
        {"W and D at speed, not more", {W, D}, true, {diagonal, 0, diagonal}, 5.0f},
        {"god mode: shift sprints at three times the speed", {W, LSHIFT}, false, {0, 0, 1}, 15.0f},
        {"playerCanDie: shift does not sprint", {W, LSHIFT}, true, {0, 0, 1}, 5.0f},
        {"W with the camera turned a quarter to the right", {W}, true, {1, 0, 0}, 5.0f, 90.0f},
    };
    for (const Case& c : cases)
    {
        INFO(c.name);
        PlayerSetup setup;
        setup.playerCanDie = c.playerCanDie;
        PlayerArena p(Repeat(Hold(c.keys), 40), setup);
        // Only the yaw is replaced, while pitch and roll keep the fixture's values. This is done
        // before the first step, so the whole run is steered by the turned camera.
        const ke::Vector3 cameraEuler = p.camera->transform()->GetEulerAngles();
        p.camera->transform()->SetEulerAngles({cameraEuler.x, Mathf::DegToRad(c.cameraYawDegrees), cameraEuler.z});
        p.Step(40);
        const ke::Vector3 v = p.Velocity();
        // The 40 steps, two thirds of a second, give the body time to get up to speed before it is
        // measured.
        CHECK(GroundSpeed(v) == Approx(c.speed).margin(0.2));
        // A standing player has no direction, and the divisions below would be by a speed of about
        // zero.
        if (c.speed > 0.0f)
        {
            CHECK(v.x / GroundSpeed(v) == Approx(c.direction.x).margin(0.02));
            CHECK(v.z / GroundSpeed(v) == Approx(c.direction.z).margin(0.02));
        }
        CHECK(p.Position().y == Approx(0.0f).margin(0.05));
    }
}

TEST_CASE("The player faces the cursor on the ground, and keeps its facing with the cursor on it or above the horizon", "[player]")
{
    // The records must exist before the arena that replays them is built, so a throwaway arena
    // with the same default setup turns the world points into screen points first.
    ke::Vector2 right, onPlayer;
    {
        PlayerArena probe;
        right = probe.ScreenPointOf({3.0f, 0.0f, 0.0f});
        // Only 0.05 from the player at the origin, too near to give a usable direction.
        onPlayer = probe.ScreenPointOf({0.05f, 0.0f, 0.0f});
    }
    InputStep aboveHorizon = MouseAt(right);
    // Far beyond the upper edge of the screen, so the ray through the cursor rises and never meets
    // the ground.
    aboveHorizon.mousePos.y = -2000.0f;
    const std::vector<InputStep> steps = Repeat(MouseAt(right), 10) + Repeat(MouseAt(onPlayer), 10) + Repeat(aboveHorizon, 10);

    PlayerArena p(steps);
    p.Step(10);
    // The target at (3, 0, 0) lies along +x from the player. The two later stretches have to leave
    // exactly this facing in place.
    CHECK(p.Forward().x == Approx(1.0f).margin(0.01));
    CHECK(p.Forward().y == Approx(0.0f).margin(0.01));
    p.Step(10);
    CHECK(p.Forward().x == Approx(1.0f).margin(0.01));
    p.Step(10);
    CHECK(p.Forward().x == Approx(1.0f).margin(0.01));
}

TEST_CASE("The ammo HUD shows the current gun in its three forms", "[player]")
{
    // The inputs are the first three arguments of MakeGun, and the gun is shown before any shot is
    // fired.
    struct Case
    {
        const char* name;
        int32_t ammo;
        float reloadingTime;
        int32_t shotsInMagazine;
        const char* text;
    };
    // With a magazine the text is what is loaded and what is left outside it: 300 - 30 gives "30 /
    // 270". Without one all the ammo counts as loaded, so 40 gives "40 / 0" even though the
    // magazine size is 1.
    const std::vector<Case> cases = {
        {"unlimited, no magazine", -1, 0.0f, 1, "\xE2\x88\x9E"},
        {"unlimited with a magazine", -1, 1.5f, 30, "30 / \xE2\x88\x9E"},
        {"limited with a magazine", 300, 1.5f, 30, "30 / 270"},
        {"limited, no magazine", 40, 0.0f, 1, "40 / 0"},
    };
    for (const Case& c : cases)
    {
        INFO(c.name);
        PlayerSetup setup;
        setup.withHudText = true;
        setup.configure = [&c](PlayerController& controller) {
            controller.startGun = MakeGun(c.ammo, c.reloadingTime, c.shotsInMagazine);
        };
        PlayerArena p({}, setup);
        p.Step(2);
        CHECK(p.hudText->text == c.text);
    }
}

TEST_CASE("God mode: invincible, shift+K kills every other Health, SPACE jumps at most every 0.25 s", "[player]")
{
    struct Case
    {
        bool playerCanDie;
        int playerAfterDamage;
        int targetAfterKill;
        bool jumps;
    };
    // The same script runs in both modes. In god mode the 40 damage is ignored, the target of 50
    // drops to 0 and SPACE jumps. With playerCanDie the player falls to 60, and neither shortcut
    // does anything.
    for (const Case& c : {Case{false, 100, 0, true}, Case{true, 60, 50, false}})
    {
        INFO("playerCanDie " << c.playerCanDie);
        // SPACE at 0.33 s and again 0.08 s later (a jump needs 0.25 s since the last, the first
        // counting from 0), shift+K at 0.93 s.
        const std::vector<InputStep> steps = Repeat(Idle(), 20) + Repeat(Press({SPACE}), 1) + Repeat(Idle(), 4) +
                                             Repeat(Press({SPACE}), 1) + Repeat(Idle(), 30) +
                                             Repeat(Press({K}, {LSHIFT}), 1) + Repeat(Idle(), 10);
        PlayerSetup setup;
        setup.playerCanDie = c.playerCanDie;
        setup.configure = [](PlayerController& controller) { controller.jumpVelocity = 6.0f; };
        PlayerArena p(steps, setup);
        const tinystl::shared_ptr<Health> target = AddHealthObject(p.arena, {10.0f, 0.0f, 10.0f}, 50);
        p.Step(2);
        p.health->DoDamage(40);
        CHECK(p.health->GetAmount() == c.playerAfterDamage);

        float highest = 0.0f;
        int takeOffs = 0;
        float previousVy = 0.0f;
        // These 50 steps cover both SPACE presses but end before shift+K, which falls in the ten
        // steps after the loop.
        for (int i = 0; i < 50; ++i)
        {
            p.Step();
            highest = std::max(highest, p.Position().y);
            const float vy = p.Velocity().y;
            // A take-off is counted when the upward speed crosses 5 from below. The jump velocity
            // is 6, so the body is still above that mark when it is sampled after the jump, and
            // staying above it in the next step does not count again.
            takeOffs += (vy > 5.0f && previousVy < 5.0f) ? 1 : 0;
            previousVy = vy;
        }
        CHECK((highest > 1.0f) == c.jumps);
        CHECK(takeOffs == (c.jumps ? 1 : 0));
        p.Step(10);
        CHECK(target->GetAmount() == c.targetAfterKill);
        // The kill spares the player's own health, so the amount is the same as right after the
        // damage.
        CHECK(p.health->GetAmount() == c.playerAfterDamage);
    }
}

TEST_CASE("Regeneration starts healDelay seconds after the last damage, one point per 1 / healPerSecond", "[player]")
{
    struct Case
    {
        float healPerSecond;
        int afterFourSeconds;
        int afterEightSeconds;
    };
    // Damage at 0.5 s: nothing until 5.5 s, then a point each 1 / healPerSecond seconds.
    for (const Case& c : {Case{1.0f, 70, 73}, Case{2.0f, 70, 75}, Case{0.0f, 70, 70}})
    {
        INFO("healPerSecond " << c.healPerSecond);
        PlayerSetup setup;
        setup.playerCanDie = true;
        setup.configure = [&c](PlayerController& controller) { controller.healPerSecond = c.healPerSecond; };
        PlayerArena p({}, setup);
        p.Step(30);
        p.health->DoDamage(30);
        // Four seconds after the hit the delay is not over, so no case has healed yet.
        p.Step(4 * 60);
        CHECK(p.health->GetAmount() == c.afterFourSeconds);
        p.Step(4 * 60);
        // By now 8 s have passed since the hit, 3 s of them past the delay: one point per second
        // gives 70 + 3 = 73, two per second about 75. The margin of 1 allows for a point that
        // falls right at the edge of the window. A rate of 0 must simply not heal.
        CHECK(p.health->GetAmount() == Approx(c.afterEightSeconds).margin(1));
    }
}

TEST_CASE("A dead player becomes a ragdoll, is never healed, and two SPACE presses request one restart", "[player]")
{
    // Death at step 6; SPACE seven seconds later, and again 0.1 s after that.
    const std::vector<InputStep> steps = Repeat(Idle(), 430) + Repeat(Press({SPACE}), 1) + Repeat(Idle(), 5) +
                                         Repeat(Press({SPACE}), 1) + Repeat(Idle(), 5);
    PlayerSetup setup;
    setup.playerCanDie = true;
    // The test keeps its own pointer to the effect that the controller writes to, so it can read
    // the values after each stretch.
    tinystl::shared_ptr<PostProcessingEffect> effect = tinystl::make_shared<PostProcessingEffect>();
    setup.configure = [&effect](PlayerController& controller) { controller.postprocessingEffect = effect; };
    PlayerArena p(steps, setup);
    const tinystl::shared_ptr<SphereCollider> sphere = p.player->GetComponent<SphereCollider>();
    p.Step(5);
    CHECK(effect->intensity == 0.0f);
    p.health->DoDamage(100);
    p.Step(2);
    REQUIRE(p.controller->isDead);
    CHECK(p.ShowsText("SPACE - Restart"));
    CHECK_FALSE(p.ShowsText("MOUSE LEFT - Shoot"));
    // The standing sphere is swapped for the ragdoll's, with its own radius and centre. Together
    // with all degrees of freedom being released, this lets the body topple over.
    CHECK(sphere->radius == Approx(0.35f));
    CHECK(sphere->center.y == Approx(0.85f));
    CHECK(p.body->allowedDOFs == AllowedDOFs::All);
    CHECK(p.body->GetLinearDamping() == Approx(0.6f));
    CHECK(effect->intensity == 1.0f);
    CHECK(effect->intensityFromLastHit == 1.0f);

    // Well past healDelay: still dead, never healed, no restart without SPACE.
    p.Step(420);
    CHECK(p.health->GetAmount() == 0);
    CHECK(p.controller->isDead);
    CHECK_FALSE(p.controller->isRestarting);

    // The first SPACE asks for the current scene; a request made after it must survive the second.
    p.Step(6);
    CHECK(p.controller->isRestarting);
    // The marker scene is requested after the restart and so replaces it as the pending scene. If
    // the second SPACE asked for a restart again, that request would in turn replace the marker.
    const tinystl::shared_ptr<Scene> marker = tinystl::make_shared<Scene>();
    tinystl::shared_ptr<GameObject> tagged = tinystl::make_shared<GameObject>();
    tagged->tag = "marker";
    marker->AddGameObject(tagged);
    SceneManager::LoadScene(SceneManager::LoadSceneParams(marker));
    p.Step(10);
    // The arena gives up its reference to the old scene before the manager's update carries out
    // the pending load. The scene that is current afterwards shows which request came last.
    p.arena.scene.reset();
    p.arena.manager.Update();
    p.arena.scene = SceneManager::GetCurrentScene();
    REQUIRE(p.arena.scene);
    CHECK(p.arena.scene->FindGameObjectByTag(ke::string("marker")));
}

TEST_CASE("The touch sticks steer: half a stick moves at half speed, the right one aims and fires past half", "[player]")
{
    struct Case
    {
        const char* name;
        ke::Vector2 move;
        ke::Vector2 shoot;
        float speed;
        bool fires;
    };
    // The length of the move stick scales the speed: 0.5 gives 2.5 of 5, and the diagonal of
    // 0.7071 twice has length 1 and gives the full 5. The last two rows lie on either side of the
    // firing threshold of one half.
    const std::vector<Case> cases = {
        {"half the move stick forward", {0.0f, 0.5f}, {0.0f, 0.0f}, 2.5f, false},
        {"full move stick, diagonal", {0.70710678f, 0.70710678f}, {0.0f, 0.0f}, 5.0f, false},
        {"shoot stick to the right, at 0.4", {0.0f, 0.0f}, {0.4f, 0.0f}, 0.0f, false},
        {"shoot stick to the right, at 0.6", {0.0f, 0.0f}, {0.6f, 0.0f}, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        INFO(c.name);
        PlayerSetup setup;
        setup.configure = [](PlayerController& controller) { controller.startGun = MakeGun(-1, 0.0f, 1, 60.0f); };
        // The records are idle, so movement, aim and fire can only come from the sticks, which are
        // set once below and held for all 40 steps.
        PlayerArena p(Repeat(Idle(), 40), setup);
        BulletSystem& bullets = ArmBulletPools(*p.arena.scene);
        TouchGamepadsSystem* sticks = SceneSystem<TouchGamepadsSystem>::Get(p.arena.scene);
        REQUIRE(sticks);
        sticks->enabled = true;
        sticks->move = c.move;
        sticks->shoot = c.shoot;
        p.Step(40);
        CHECK(GroundSpeed(p.Velocity()) == Approx(c.speed).margin(0.1));
        // The pool must hold bullets exactly when the row says that the stick fires.
        CHECK(bullets.bullets[BulletSystem::kPlayerBulletsPool].bullets.empty() != c.fires);
        // Also checked at 0.4, where no shot is fired: aiming starts below the threshold for
        // firing. The stick's x axis is the camera's right, and a dot product of 1 means the
        // player faces along it.
        if (c.shoot.x > 0.0f)
            CHECK(ke::Vector3::DotProduct(p.Forward(), p.camera->transform()->GetRight()) == Approx(1.0f).margin(0.01));
    }
}

TEST_CASE("SetWon keeps the first win time, and the win fade rises over one second", "[player]")
{
    tinystl::shared_ptr<PostProcessingEffect> effect = tinystl::make_shared<PostProcessingEffect>();
    PlayerSetup setup;
    setup.configure = [&effect](PlayerController& controller) { controller.postprocessingEffect = effect; };
    PlayerArena p({}, setup);
    p.Step(10);
    CHECK(effect->winScreenFade == 0.0f);
    p.controller->SetWon();
    // Kept to compare with after the second SetWon, which comes half a second later and must not
    // start the fade anew.
    const float winTime = p.controller->winTime;
    p.Step(30);
    p.controller->SetWon();
    CHECK(p.controller->winTime == winTime);
    CHECK(effect->winScreenFade == Approx(0.5f).margin(0.05));
    p.Step(40);
    // 70 steps after the win are about 1.17 s, so the fade has reached its end and must stay at 1.
    CHECK(effect->winScreenFade == 1.0f);
}

TEST_CASE("Zombies within 1.5 of the player are told to attack", "[player]")
{
    PlayerArena p;
    // Builds a zombie from a body on the enemy layer and attaches the controller to that body's
    // object, so that both sit on the same object.
    auto addZombie = [&p](ke::Vector3 at) {
        BodyDesc desc;
        desc.position = at;
        desc.layer = "enemy";
        desc.colliders = {Sphere(0.4f, {0.0f, 0.4f, 0.0f})};
        const tinystl::shared_ptr<RigidBody> body = AddBody(*p.arena.scene, desc);
        tinystl::shared_ptr<EnemyCreepController> creep = tinystl::make_shared<EnemyCreepController>();
        body->gameObject()->AddComponent(creep);
        return creep;
    };
    const tinystl::shared_ptr<EnemyCreepController> near = addZombie({1.2f, 0.0f, 0.0f});
    const tinystl::shared_ptr<EnemyCreepController> far = addZombie({4.0f, 0.0f, 0.0f});
    // No attack starts within a second of the (never happened) last roll.
    p.Step(61);
    // Both are made ready by hand, so the distance is the only thing that separates them: 1.2 is
    // inside the range of 1.5, and 4.0 is not.
    near->isReadyToAttack = true;
    far->isReadyToAttack = true;
    p.Step();
    CHECK(near->attackTimeLeft > 0.0f);
    CHECK(far->attackTimeLeft == 0.0f);
}

TEST_CASE("Footsteps draw one clip per 2 units walked", "[player]")
{
    for (const size_t clips : {size_t(0), size_t(2)})
    {
        INFO(clips << " clips");
        PlayerSetup setup;
        setup.configure = [clips](PlayerController& controller) {
            for (size_t i = 0; i < clips; ++i)
                controller.footstepSounds.push_back(tinystl::make_shared<AudioClip>());
        };
        // 2 s of walking at 5 units per second: 10 units, five steps of 2 (the start counts from
        // the origin, where the player stands).
        PlayerArena p(Repeat(Hold({W}), 121), setup);
        // The first step runs before the state is read, so draws made while the player starts up
        // are not counted as footsteps.
        p.Step();
        const uint64_t start = Random::GetSeed();
        p.Step(121);
        SplitMix64RandGenerator expected;
        expected.seed(start);
        // The fifth step is due at 10 units, just where the walk ends, and getting up to speed may
        // leave the player slightly short of it. Four draws or five are therefore both accepted.
        const int draws = clips ? 4 : 0;
        for (int i = 0; i < draws; ++i)
            expected.next();
        // The generator's state moves by the same amount with each draw, so comparing states
        // counts the draws. One further draw below gives the state for five.
        const bool fourDraws = Random::GetSeed() == expected.x;
        expected.next();
        const bool fiveDraws = Random::GetSeed() == expected.x;
        CHECK(p.Position().z == Approx(10.0f).margin(0.5));
        // With an empty list the walk must not touch the generator at all, so that a player
        // without sounds leaves the random sequence of the rest of the game as it is.
        if (clips)
            CHECK((fourDraws || fiveDraws));
        else
            CHECK(Random::GetSeed() == start);
    }
}

TEST_CASE("A player without a RigidBody, Health, SphereCollider or main camera warns once and skips what needs it", "[player]")
{
    struct Case
    {
        const char* missing;
        PlayerSetup setup;
    };
    // Each case starts from the default setup and switches off exactly one part, so the single
    // warning expected below can only be about that part.
    std::vector<Case> cases(4);
    cases[0] = {"RigidBody", {}};
    cases[0].setup.withRigidBody = false;
    cases[1] = {"Health", {}};
    cases[1].setup.withHealth = false;
    cases[2] = {"SphereCollider", {}};
    cases[2].setup.withSphereCollider = false;
    cases[3] = {"main camera", {}};
    cases[3].setup.withCamera = false;
    for (Case& c : cases)
    {
        INFO("without " << c.missing);
        c.setup.playerCanDie = true;
        // Declared outside the inner block, so it outlives the arena and also catches messages
        // logged while the arena is torn down.
        CaptureSink log;
        {
            PlayerArena p(Repeat(Hold({W}), 60), c.setup);
            p.Step(30);
            // The case without Health has nothing to damage. In the other three the player must
            // still die, even without a body, a collider or a camera.
            if (p.health)
                p.health->DoDamage(1000);
            p.Step(30);
            if (p.health)
                CHECK(p.controller->isDead);
        }
        int warnings = 0;
        for (const CaptureSink::Message& message : log.messages)
        {
            // Other messages may be logged in the same run, so only warnings that mention the
            // controller are counted.
            if (message.level == LogLevel::Warning && message.text.find("PlayerController") != std::string::npos)
            {
                ++warnings;
                CHECK(message.text.find(c.missing) != std::string::npos);
            }
        }
        // The player ran for 60 steps with W held, before and after its death, so a warning
        // repeated in every step would give far more than one.
        CHECK(warnings == 1);
    }
}
