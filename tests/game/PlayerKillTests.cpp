// The player and a zombie together on the arena: a replayed click-and-hold aimed at the zombie
// kills it, and the same record replayed again gives the same run.

#include "PlayerTestSupport.h"
#include "ZombieTestSupport.h"
#include "KEngine/KMath.h"

namespace
{
    struct KillRun
    {
        int deaths = 0;
        // Stays -1 until a death is counted, so a run without a kill fails the lower bound on the
        // step.
        int deathStep = -1;
        uint64_t generatorAfter = 0;
        ke::Vector3 corpseAt{0.0f, 0.0f, 0.0f};
        int32_t ammoShown = 0;
    };

    // Builds its own events, player arena and zombie on each call and drops them on return, so the
    // caller can compare two runs field by field.
    KillRun ReplayKill(const std::vector<InputStep>& steps)
    {
        KillRun run;
        GameEvents events;
        events.creepDeath.Subscribe([&run](EnemyCreepController*) { ++run.deaths; });
        PlayerSetup setup;
        setup.configure = [](PlayerController& controller) {
            controller.bulletSpawnOffset = 0.5f;
            tinystl::shared_ptr<Gun> pistol = MakeGun(-1, 0.0f, 1, 4.0f);
            pistol->spread = 2.0f;
            controller.startGun = pistol;
        };
        PlayerArena p(steps, setup);
        // Collision is off by default in this helper; without the true the player's bullets could
        // not hit the zombie.
        ArmBulletPools(*p.arena.scene, true);
        const ZombieClips clips;
        ZombieDesc desc;
        desc.position = {0.0f, 0.0f, 8.0f};
        desc.targetTag = "";
        const Zombie zombie = AddZombie(p.arena, desc, clips);
        for (int i = 0; i < int(steps.size()); ++i)
        {
            p.Step();
            if (run.deaths > 0 && run.deathStep < 0)
                run.deathStep = i;
        }
        // Read after the last step, so it also covers draws made after the kill.
        run.generatorAfter = Random::GetSeed();
        run.corpseAt = zombie.Position();
        CHECK(zombie.health->IsDead());
        CHECK(zombie.controller->wasDead);
        CHECK(zombie.body->layer == "enemyCorpse");
        return run;
    }
}

TEST_CASE("A replayed click-and-hold on a zombie kills it with one creepDeath, and replays the same", "[player]")
{
    ke::Vector2 atZombie;
    {
        // This arena serves only to project the point. Its scope ends before ReplayKill builds
        // another, because both write the same inputs.yaml and share one replay flag.
        PlayerArena probe;
        atZombie = probe.ScreenPointOf({0.0f, 0.5f, 8.0f});
    }
    InputStep aim = MouseAt(atZombie);
    InputStep hold = aim;
    hold.mouseState = 1;
    // A pistol of 4 shots a second against 60 health and 20 a hit: three hits within a second.
    const std::vector<InputStep> steps = Repeat(aim, 20) + Repeat(hold, 90) + Repeat(aim, 30);

    const KillRun first = ReplayKill(steps);
    CHECK(first.deaths == 1);
    // Steps 0 to 19 only aim, 20 to 109 hold the button and 110 to 139 aim again, so the death has
    // to fall while the button is held.
    CHECK(first.deathStep > 20);
    CHECK(first.deathStep < 110);
    const KillRun second = ReplayKill(steps);
    CHECK(second.deaths == 1);
    CHECK(second.deathStep == first.deathStep);
    CHECK(second.generatorAfter == first.generatorAfter);
    CHECK(second.corpseAt.x == first.corpseAt.x);
    CHECK(second.corpseAt.z == first.corpseAt.z);
}
