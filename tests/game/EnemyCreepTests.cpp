// The zombie controller: steering, the attack and its one blow, falling over, the death phases
// (corpse rebuild, event, blood, sinking), missing parts and the order of its random draws.

#include <AL/al.h>
#include "AudioTestSupport.h"
#include "CaptureSink.h"
#include "ZombieTestSupport.h"
#include "Gloamrun/CorpseRemoveSystem.h"
#include "Gloamrun/GloamrunGame.h"
#include "KEngine/Audio/AudioClip.h"
#include "KEngine/Audio/AudioSourceComponent.h"
#include "KEngine/KMath.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/MeshRenderer.h"
#include "KEngine/TimeSystem.h"

namespace
{
    // The expected speeds below are worked out with this value, so it has to match the fixed step
    // of the arena.
    constexpr float dt = 1.0f / 60.0f;

    // A quarter turn about X, which lays the up axis flat: its y component drops from 1 to about
    // 0.
    ke::Quaternion Lying()
    {
        return ke::Quaternion::FromAngleAxis(1.5707964f, ke::Vector3(1.0f, 0.0f, 0.0f));
    }

    // Moves the physics body at once. Both velocities are cleared, since a body that kept its spin
    // or speed would drift out of the given pose in the next step.
    void SetPose(RigidBody& body, ke::Vector3 position, ke::Quaternion rotation)
    {
        body.SetTransform(ke::Matrix4::Transform(position, rotation.ToMatrix(), ke::Vector3(1.0f, 1.0f, 1.0f)));
        body.SetLinearVelocity({0.0f, 0.0f, 0.0f});
        body.SetAngularVelocity({0.0f, 0.0f, 0.0f});
    }

    // A slow zombie floating without gravity, facing a target 10 units ahead along +Z, after
    // more than a second of scene time (no attack starts earlier).
    struct AttackArena
    {
        Arena arena;
        ZombieClips clips;
        tinystl::shared_ptr<Health> target;
        Zombie zombie;

        // At 0.5 units a second the zombie covers at most about 0.6 of the 10 units in these 70
        // steps, so the target stays well ahead. The steps last 1.17 s, past the first second, and
        // the REQUIRE makes sure that the first Attack() of a test can start.
        AttackArena()
        {
            target = AddTarget(arena, {0.0f, 0.5f, 10.0f});
            ZombieDesc desc;
            desc.speed = 0.5f;
            desc.gravityFactor = 0.0f;
            zombie = AddZombie(arena, desc, clips);
            StepChecked(arena, 70);
            REQUIRE(zombie.controller->isReadyToAttack);
        }
        // Relies on AddTarget giving the target 100 health, so an unhurt target reads 0.
        int Lost() const { return 100 - target->GetAmount(); }
    };

    // Compares pointers, so only this very object counts as found. The scene must have a
    // CorpseRemoveSystem.
    bool InCorpseList(Arena& arena, const tinystl::shared_ptr<GameObject>& object)
    {
        for (const tinystl::shared_ptr<GameObject>& corpse : SceneSystem<CorpseRemoveSystem>::Get(arena.scene)->corpses)
            if (corpse == object)
                return true;
        return false;
    }

    // Counts warnings only, by substring: other levels are passed over, and one message can match
    // several names.
    int CountWarningsNaming(const CaptureSink& log, const std::string& part)
    {
        int count = 0;
        for (const CaptureSink::Message& message : log.messages)
            if (message.level == LogLevel::Warning && message.text.find(part) != std::string::npos)
                ++count;
        return count;
    }
}

TEST_CASE("An attack lands its damage once, 0.4 s after it starts, and a fall before the blow cancels it")
{
    struct Case
    {
        const char* name;
        // Step after the start at which the zombie dies, or falls over; -1 for never.
        int dieAt;
        int fallAt;
        int expectedLost;
    };
    const std::vector<Case> cases = {
        {"a plain attack", -1, -1, 10},
        {"a zombie that dies mid-attack still lands the blow", 5, -1, 10},
        {"a fall before the blow cancels it", -1, 10, 0},
    };
    for (const Case& c : cases)
    {
        INFO(c.name);
        AttackArena a;
        // Called right after the 70 settling steps, so step 1 below is the first to run down the
        // 0.7 s. The blow falls due at 0.3 s left, after 24 steps.
        a.zombie.controller->Attack();
        CHECK(a.zombie.animator->currentAnimation == a.clips.attack);
        CHECK(a.zombie.controller->attackTimeLeft == Approx(0.7f));
        // The second Attack comes at step 10, when 9 steps have left 0.55 s. If it started the
        // attack over, the blow would move to about step 33 and the checks from step 25 on would
        // find nothing lost.
        for (int step = 1; step <= 60; ++step)
        {
            // Steps count from 1, so -1 never matches. Death at step 5 comes well before the blow
            // is due.
            if (step == c.dieAt)
                a.zombie.health->DoDamage(1000);
            // The pose is set before the step runs, so the controller sees the zombie lying in
            // this very step.
            if (step == c.fallAt)
                SetPose(*a.zombie.body, a.zombie.Position(), Lying());
            // It lies for one step only, which shows that the blow stays cancelled once the zombie
            // is upright again. For a fallAt of -1 the sum is 0, which no step equals.
            if (step == c.fallAt + 1)
                SetPose(*a.zombie.body, a.zombie.Position(), ke::Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
            // A second attack while one runs changes nothing.
            if (step == 10 && c.fallAt < 0)
                a.zombie.controller->Attack();
            StepChecked(a.arena);
            // attackTimeLeft reaches 0.3 after 24 steps of 1/60 s; float rounding may cost one more.
            if (step < 24)
                CHECK(a.Lost() == 0);
            // Checked on every step up to 60, so a blow landing twice would show as 20 lost.
            if (step >= 25)
                CHECK(a.Lost() == c.expectedLost);
        }
        // The attack ends after 42 steps, so by step 60 the plain case walks again. The other two
        // are left out: one zombie is dead, and the other lay at step 10, less than a second ago.
        if (c.dieAt < 0 && c.fallAt < 0)
            CHECK(a.zombie.animator->currentAnimation == a.clips.walk);
    }
}

TEST_CASE("After a fall a zombie attacks again only a second after its last step spent lying")
{
    AttackArena a;
    // One step on its side is enough to bring up the roll clip and to record the time of the roll.
    SetPose(*a.zombie.body, a.zombie.Position(), Lying());
    StepChecked(a.arena);
    CHECK(a.zombie.animator->currentAnimation == a.clips.roll);
    const float rolledAt = a.zombie.controller->lastRollTime;
    SetPose(*a.zombie.body, a.zombie.Position(), ke::Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    const SceneTime* sceneTime = SceneSystem<SceneTime>::Get(a.arena.scene);
    REQUIRE(sceneTime);
    // A second is 60 steps; the other ten leave room for rounding and still bound the loop.
    for (int step = 1; step <= 70; ++step)
    {
        StepChecked(a.arena);
        // Tried on every step, since a call that comes too early changes nothing. Whether it was
        // accepted shows in attackTimeLeft.
        a.zombie.controller->Attack();
        const bool started = a.zombie.controller->attackTimeLeft > 0.0f;
        const float sinceRoll = float(sceneTime->time()) - rolledAt;
        INFO("step " << step << ", " << sinceRoll << " s after the roll");
        // An upright zombie must not renew the time of its roll, or the wait would never end.
        CHECK(a.zombie.controller->lastRollTime == rolledAt);
        // Works both ways: an attack before a full second fails, and so does a refusal after it.
        // The scene's clock decides and not the step count, because 60 added steps may land just
        // beside 1.0.
        REQUIRE(started == (sinceRoll >= 1.0f));
        if (started)
            return;
        // The roll clip stays until a second has passed.
        CHECK(a.zombie.animator->currentAnimation == a.clips.roll);
    }
    // Success leaves through the return in the loop, so this is reached only when 70 steps pass
    // without an attack.
    FAIL("no attack started after the fall");
}

TEST_CASE("Steering after one step: the turn towards the target, the forward run and readiness to attack")
{
    struct Case
    {
        const char* name;
        ke::Vector3 target;
        // Expected angular velocity about Y and forward (Z) velocity after one step.
        float angularY;
        float forwardZ;
        bool ready;
    };
    // speed 3, acc 6, angularSpeed 1, angularAcc 6 at 60 steps a second. Behind and off the line
    // the turn goes at the full rate (an error of 1, clamped to 0.5: angularAcc * dt); facing away
    // the run is the forward pull of 8 clamped to `speed`, at 0.8 of the acceleration.
    const std::vector<Case> cases = {
        {"behind and off the line", {1.0f, 0.5f, -5.0f}, 6.0f * dt, 3.0f / 3.0f * 6.0f * dt * 0.8f, false},
        {"exactly behind", {0.0f, 0.5f, -5.0f}, 0.0f, 3.0f / 3.0f * 6.0f * dt * 0.8f, false},
        {"at the target", {0.0f, 0.5f, 0.0f}, 0.0f, 3.0f / 3.0f * 6.0f * dt * 0.8f, false},
        {"straight ahead", {0.0f, 0.5f, 5.0f}, 0.0f, 3.0f / 3.0f * 6.0f * dt, true},
    };
    // With dt at 1/60 the full rates come to 0.1: the turn is 0.1 radians a second or none, and
    // the run is 0.08 when not facing the target and 0.1 when facing it. Exactly behind and at the
    // target there is no side to turn to, so no turn is expected.
    for (const Case& c : cases)
    {
        INFO(c.name);
        Arena arena;
        ZombieClips clips;
        AddTarget(arena, c.target);
        ZombieDesc desc;
        desc.speed = 3.0f;
        desc.acc = 6.0f;
        desc.angularSpeed = 1.0f;
        desc.angularAcc = 6.0f;
        // Without gravity or a floor no friction or contact alters the velocities, which come from
        // the steering alone.
        desc.gravityFactor = 0.0f;
        Zombie zombie = AddZombie(arena, desc, clips);
        // A single step from rest, so each velocity is just its acceleration times dt.
        StepChecked(arena);
        const ke::Vector3 angular = zombie.body->GetAngularVelocity();
        const ke::Vector3 linear = zombie.body->GetLinearVelocity();
        // Angular damping 0.1 takes a fraction of a percent in the step.
        CHECK(angular.y == Approx(c.angularY).margin(0.001));
        // Steering must turn about the vertical axis only; any part about X or Z would tip the
        // zombie.
        CHECK(angular.x == Approx(0.0f).margin(1e-5));
        CHECK(angular.z == Approx(0.0f).margin(1e-5));
        CHECK(linear.z == Approx(c.forwardZ).epsilon(0.01));
        // The flag is already set after one step when the target is straight ahead, although no
        // attack starts in the first second. It does not include that wait.
        CHECK(zombie.controller->isReadyToAttack == c.ready);
    }
}

TEST_CASE("A zombie chasing on the floor closes in on its target and stays upright")
{
    Arena arena;
    AddArenaFloor(arena);
    ZombieClips clips;
    AddTarget(arena, {8.0f, 0.0f, 12.0f});
    Zombie zombie = AddZombie(arena, ZombieDesc{}, clips);
    // Ten seconds of chase, enough to arrive and then to stay near the target for the checks.
    StepChecked(arena, 600);
    const ke::Vector3 position = zombie.Position();
    // Measured on the floor plane, so the height at which the zombie stands does not count.
    CHECK(ke::Vector3::Distance(ke::Vector3(position.x, 0.0f, position.z), ke::Vector3(8.0f, 0.0f, 12.0f)) < 1.5f);
    // Above 0.9 allows a tilt of about 25 degrees.
    CHECK(zombie.object->transform()->GetUp().y > 0.9f);
    // Neither the landing nor the chase may cost any of the zombie's 60 health.
    CHECK(zombie.health->GetAmount() == 60);
}

TEST_CASE("At death the body is rebuilt as a smaller corpse before creepDeath is raised, once")
{
    struct Case
    {
        const char* name;
        ke::Vector3 position;
        bool killByDamage;
    };
    const std::vector<Case> cases = {
        {"killed by damage", {0.0f, 0.5f, 0.0f}, true},
        {"fallen below -10", {0.0f, -10.5f, 0.0f}, false},
    };
    for (const Case& c : cases)
    {
        INFO(c.name);
        Arena arena;
        GameEvents events;
        ZombieClips clips;
        AddTarget(arena, {0.0f, 0.5f, 20.0f});
        ZombieDesc desc;
        desc.position = c.position;
        desc.gravityFactor = 0.0f;
        Zombie zombie = AddZombie(arena, desc, clips);

        int raised = 0;
        // Subscribed before the first step, since the zombie placed at -10.5 dies without any
        // damage from the test. The checks sit inside the handler because they must hold at the
        // moment of the event: subscribers may rely on a finished corpse.
        events.creepDeath.Subscribe([&](EnemyCreepController* dying) {
            ++raised;
            CHECK(dying == zombie.controller.get());
            CHECK(zombie.body->HasBody());
            CHECK(zombie.body->layer == "enemyCorpse");
            // Radius and centre height are both 0.45, so the bottom of the smaller sphere lies at
            // the object's origin.
            CHECK(zombie.collider->radius == Approx(0.45f));
            CHECK(zombie.collider->center.y == Approx(0.45f));
            CHECK(zombie.body->GetFriction() == Approx(0.7f));
            CHECK(zombie.body->GetCenterOfMassOffset().z == Approx(1.0f));
            CHECK(zombie.body->GetLinearDamping() == 0.5f);
            CHECK(zombie.body->GetAngularDamping() == 0.8f);
            // The corpse keeps the momentum of the chase.
            CHECK(zombie.body->GetLinearVelocity().z > 0.0f);
            CHECK(InCorpseList(arena, zombie.object));
            CHECK(zombie.animator->currentAnimation == clips.dead);
        });
        // Gives the living zombie time to pick up speed towards its target, which the check on the
        // corpse's momentum needs.
        StepChecked(arena, 10);
        if (c.killByDamage)
        {
            CHECK(raised == 0);
            // Exactly the full health of 60, so reaching zero has to be enough to die.
            zombie.health->DoDamage(60);
        }
        // Two more seconds as a corpse. A zombie still below -10 stays there, and its death must
        // not be raised on every step.
        StepChecked(arena, 120);
        CHECK(raised == 1);
        // Holds for the fallen zombie as well, so the drop below -10 has to go through Health and
        // not only through the controller.
        CHECK(zombie.health->IsDead());
        CHECK(zombie.controller->wasDead);
    }
}

TEST_CASE("A corpse bleeds a second after death, then sinks 0.2 units from 6 s to 9 s with its body off")
{
    Arena arena;
    AddArenaFloor(arena);
    ZombieClips clips;
    ZombieDesc desc;
    // Without a target the zombie stays put, so the decal and the sinking can be compared with a
    // resting place.
    desc.targetTag = "";
    Zombie zombie = AddZombie(arena, desc, clips);
    // Serves as the prefab and is never added to the scene itself, so the count by tag starts at 0
    // and finds placed copies only.
    auto blood = tinystl::make_shared<GameObject>();
    blood->tag = "blood";
    blood->AddComponent(tinystl::make_shared<Transform>());
    zombie.controller->bloodDecal = blood;
    // A second to land and come to rest before the death.
    StepChecked(arena, 60);

    auto bloodCount = [&] { return arena.scene->FindAllGameObjectByTag(ke::string("blood")).size(); };
    zombie.health->DoDamage(1000);
    // Steps 59 and 61 enclose the one second mark, which leaves a step on either side for
    // rounding.
    StepChecked(arena, 59);
    CHECK(bloodCount() == 0);
    StepChecked(arena, 2);
    REQUIRE(bloodCount() == 1);
    const ke::Vector3 decal = arena.scene->FindGameObjectByTag(ke::string("blood"))->transform()->GetPosition();
    CHECK(decal.y == Approx(0.0f).margin(0.01));
    // The decal lies on the floor near the corpse, not necessarily right beneath its origin, hence
    // the wide margin.
    CHECK(decal.x == Approx(zombie.Position().x).margin(0.6));
    CHECK(decal.z == Approx(zombie.Position().z).margin(0.6));

    // Until 6 s the corpse lies where physics leaves it.
    StepChecked(arena, 6 * 60 - 62);
    // Now 59 + 2 + 298 = 359 steps after the death, one short of 6 s. This height is the reference
    // for all the sinking below.
    const ke::Vector3 atRest = zombie.Position();
    CHECK(zombie.body->IsEnabled());
    // Step 362 is just past 6 s and the corpse has sunk only about 0.002, so a jump at the start
    // of the sinking would show.
    StepChecked(arena, 3);
    CHECK(zombie.Position().y == Approx(atRest.y).margin(0.01));
    // Step 452 is 7.53 s after the death, about half of the 3 s of sinking, so about 0.1 of the
    // 0.2 units. The floor would hold up a body that was still on.
    StepChecked(arena, 90);
    CHECK(zombie.Position().y == Approx(atRest.y - 0.1f).margin(0.01));
    CHECK_FALSE(zombie.body->IsEnabled());
    // Step 572 is 9.53 s, beyond the end of the sinking, so the depth must have stopped at 0.2.
    StepChecked(arena, 120);
    CHECK(zombie.Position().y == Approx(atRest.y - 0.2f).margin(0.005));
    CHECK(bloodCount() == 1);
}

TEST_CASE("Without a floor under the corpse, or without a decal prefab, no blood is placed")
{
    // Each pass lacks exactly one of the two: without the floor a decal prefab is set, and with
    // the floor there is none.
    for (const bool withFloor : {false, true})
    {
        INFO("floor: " << withFloor);
        Arena arena;
        if (withFloor)
            AddArenaFloor(arena);
        ZombieClips clips;
        ZombieDesc desc;
        desc.targetTag = "";
        desc.gravityFactor = withFloor ? 1.0f : 0.0f;
        // Without a floor the zombie floats 6 units up, out of the ray's reach.
        desc.position = {0.0f, withFloor ? 0.5f : 6.0f, 0.0f};
        Zombie zombie = AddZombie(arena, desc, clips);
        if (!withFloor)
        {
            auto blood = tinystl::make_shared<GameObject>();
            blood->tag = "blood";
            blood->AddComponent(tinystl::make_shared<Transform>());
            zombie.controller->bloodDecal = blood;
        }
        zombie.health->DoDamage(1000);
        // Taken before any step runs, so whatever the death adds to the scene counts, whatever its
        // tag. The 120 steps go a full second past the time of the bleeding.
        const size_t objects = arena.scene->GetAllGameObjects().size();
        StepChecked(arena, 120);
        CHECK(arena.scene->GetAllGameObjects().size() == objects);
    }
}

TEST_CASE("A zombie missing a part it needs warns once naming it and skips what needs it")
{
    struct Case
    {
        const char* part;
        bool withBody, withCollider, withAnimator;
    };
    const std::vector<Case> cases = {
        {"RigidBody", false, true, true},
        {"SphereCollider", true, false, true},
        {"Animator", true, true, false},
    };
    for (const Case& c : cases)
    {
        INFO(c.part);
        // Declared before the arena, so it already listens when the zombie is created and still
        // does when the arena is destroyed.
        CaptureSink log;
        Arena arena;
        AddArenaFloor(arena);
        GameEvents events;
        int raised = 0;
        events.creepDeath.Subscribe([&](EnemyCreepController*) { ++raised; });
        ZombieClips clips;
        AddTarget(arena, {0.0f, 0.0f, 5.0f});
        ZombieDesc desc;
        desc.withBody = c.withBody;
        desc.withCollider = c.withCollider;
        desc.withAnimator = c.withAnimator;
        Zombie zombie = AddZombie(arena, desc, clips);
        StepChecked(arena, 90);
        zombie.controller->Attack();
        zombie.health->DoDamage(1000);
        // Ten seconds cover every phase of the death, including the end of the sinking at 9 s, so
        // each place that needs the missing part has been passed.
        StepChecked(arena, 10 * 60);
        CHECK(raised == 1);
        // The first count asks for one warning about the missing part, the second for one from the
        // controller in all. Together they rule out repeats and complaints about parts that are
        // present.
        CHECK(CountWarningsNaming(log, c.part) == 1);
        CHECK(CountWarningsNaming(log, "EnemyCreepController") == 1);
        // The zombie without a body has nothing to look at here. Without a collider the corpse is
        // not rebuilt and keeps the layer of the living; a missing animator does not prevent the
        // rebuild.
        if (zombie.body)
            CHECK(zombie.body->layer == (c.withCollider ? "enemyCorpse" : "enemy"));
    }
}

TEST_CASE("An empty or unknown target tag leaves a zombie standing, and without Health it never dies")
{
    struct Case
    {
        const char* name;
        const char* tag;
        bool moves;
    };
    const std::vector<Case> cases = {{"empty tag", "", false}, {"unknown tag", "Nobody", false}, {"chasing below -10", "Player", true}};
    for (const Case& c : cases)
    {
        INFO(c.name);
        Arena arena;
        ZombieClips clips;
        // At the zombie's own height, so the chase is level, and far below the -10 at which a
        // zombie with Health would die.
        AddTarget(arena, {0.0f, -20.0f, 5.0f});
        ZombieDesc desc;
        desc.targetTag = c.tag;
        desc.gravityFactor = 0.0f;
        desc.withHealth = false;
        desc.position = {0.0f, -20.0f, 0.0f};
        Zombie zombie = AddZombie(arena, desc, clips);
        StepChecked(arena, 60);
        // Without gravity only the steering can set the body moving, so any speed at all means
        // that it has found a target.
        CHECK((zombie.body->GetLinearVelocity().Length() > 0.0f) == c.moves);
        CHECK_FALSE(zombie.controller->wasDead);
    }
}

TEST_CASE("Random draws of a zombie: texture at enable, a clip per footstep, then death pitch and gain")
{
    // Declared before the arena and therefore destroyed after it, so the audio device outlives the
    // scene that plays on it.
    audio_test::LoopbackAudio audio;
    REQUIRE(audio.started);
    Arena arena;
    ZombieClips clips;
    const std::vector<tinystl::shared_ptr<Texture>> textures = {tinystl::make_shared<Texture>(), tinystl::make_shared<Texture>(),
                                                                tinystl::make_shared<Texture>()};
    const std::vector<tinystl::shared_ptr<AudioClip>> steps = {audio_test::MakeTone(4410), audio_test::MakeTone(4410)};
    const tinystl::shared_ptr<AudioClip> deathSound = audio_test::MakeTone(4410);

    auto renderer = tinystl::make_shared<MeshRenderer>();
    const auto sharedMaterial = tinystl::make_shared<Material>();
    renderer->material = sharedMaterial;
    auto source = tinystl::make_shared<AudioSourceComponent>();

    const uint64_t seed = 0x5eed1234ull;
    // Must come before AddZombie: the texture is drawn as the zombie is enabled, and seeding later
    // would miss that draw.
    Random::SetSeed(seed);
    ZombieDesc desc;
    desc.targetTag = "";
    desc.gravityFactor = 0.0f;
    Zombie zombie = AddZombie(arena, desc, clips, {renderer, source}, [&](EnemyCreepController& controller) {
        controller.randomTextures.assign(textures.data(), textures.data() + textures.size());
        controller.randomSteps.assign(steps.data(), steps.data() + steps.size());
        controller.deathSound = deathSound;
    });
    StepChecked(arena);
    // One step's worth of movement, then death.
    SetPose(*zombie.body, zombie.Position() + ke::Vector3(0.5f, 0.0f, 0.0f), ke::Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    // The shift of 0.5 units counts as walking and brings exactly one footstep, so one clip is
    // drawn before the death.
    StepChecked(arena, 2);
    zombie.health->DoDamage(1000);
    StepChecked(arena);

    // Replays the same seed with the same calls in the same order. A draw added, dropped or moved
    // in the controller shifts all that follow, so a change there has to be made here too. The
    // integer ranges exclude their upper end: Range(0, 3) gives 0 to 2, an index into three
    // textures.
    Random::SetSeed(seed);
    const int32_t texture = Random::Range(0, 3);
    const int32_t step = Random::Range(0, 2);
    const float pitch = Random::Range(0.8f, 1.2f);
    const float gain = Random::Range(0.8f, 1.0f);
    const uint64_t stateAfter = Random::GetSeed();

    // The zombie must get a material of its own; a texture set on the shared one would show on
    // every object that uses it.
    REQUIRE(renderer->material != sharedMaterial);
    REQUIRE(renderer->material->params.textures.size() == 1);
    CHECK(renderer->material->params.textures[0].value == textures[size_t(texture)]);
    CHECK(sharedMaterial->params.textures.empty());

    // One entry for the footstep and one for the death, in the order they were played.
    REQUIRE(source->extraSources.size() == 2);
    ALint buffer = 0;
    alGetSourcei(source->extraSources[0].sourceId, AL_BUFFER, &buffer);
    CHECK(ALuint(buffer) == steps[size_t(step)]->buffer);
    // A footstep plays at plain gain and pitch and takes no draw for them.
    CHECK(source->extraSources[0].gain == 1.0f);
    CHECK(source->extraSources[0].pitch == 1.0f);
    alGetSourcei(source->extraSources[1].sourceId, AL_BUFFER, &buffer);
    CHECK(ALuint(buffer) == deathSound->buffer);
    // Compared exactly, since the same seed and range give the same float.
    CHECK(source->extraSources[1].pitch == pitch);
    CHECK(source->extraSources[1].gain == gain);
    // The generator's state must match too, which catches a further draw after the last one
    // checked.
    CHECK(Random::GetSeed() == stateAfter);
}

TEST_CASE("With one texture every zombie gets it, with several each is about equally likely")
{
    Arena arena;
    ZombieClips clips;
    const std::vector<tinystl::shared_ptr<Texture>> textures = {tinystl::make_shared<Texture>(), tinystl::make_shared<Texture>(),
                                                                tinystl::make_shared<Texture>()};
    for (const size_t count : {size_t(1), size_t(3)})
    {
        INFO(count << " textures");
        std::vector<int> chosen(count, 0);
        std::vector<tinystl::shared_ptr<MeshRenderer>> renderers;
        // One texture needs only a few zombies. With three, 300 give an expected 100 each and a
        // standard deviation of about 8, so the limit of 70 is far enough out for chance hardly
        // ever to reach it.
        const int zombies = count == 1 ? 5 : 300;
        for (int i = 0; i < zombies; ++i)
        {
            auto renderer = tinystl::make_shared<MeshRenderer>();
            renderer->material = tinystl::make_shared<Material>();
            ZombieDesc desc;
            desc.targetTag = "";
            desc.gravityFactor = 0.0f;
            // Two units apart in a row, with a separate row for each count (z = 10 and z = 30), so
            // the zombies of both passes stand clear of each other in the shared arena.
            desc.position = {float(i) * 2.0f, 0.5f, float(count) * 10.0f};
            AddZombie(arena, desc, clips, {renderer}, [&](EnemyCreepController& controller) {
                controller.randomTextures.assign(textures.data(), textures.data() + count);
            });
            renderers.push_back(renderer);
        }
        StepChecked(arena);
        for (const auto& renderer : renderers)
        {
            // Needed before index 0 is read below; it also means that each zombie gets exactly one
            // texture.
            REQUIRE(renderer->material->params.textures.size() == 1);
            for (size_t t = 0; t < count; ++t)
                if (renderer->material->params.textures[0].value == textures[t])
                    ++chosen[t];
        }
        // For a single texture the limit is 4 of 5, so all five zombies must have it.
        for (size_t t = 0; t < count; ++t)
            CHECK(chosen[t] > (count == 1 ? zombies - 1 : 70));
    }
}
