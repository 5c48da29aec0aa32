// A kill from input to corpse: a replayed click-and-hold makes the player's gun shoot a zombie
// dead; the game hears of it once, the corpse bleeds a second later and sinks from 6 s, and when
// a hundred more corpses follow, the first leaves the scene.

// The player fixtures first: the physics fixtures' Sphere() would hide the geometry's Sphere.
#include "PlayerTestSupport.h"
#include "ZombieTestSupport.h"
#include "Gloamrun/CorpseRemoveSystem.h"

namespace
{
    constexpr int keyK = 14;
    constexpr int keyLeftShift = 225;
    constexpr int stepsPerSecond = 60;

    // The player's bullets of the shipped settings: they hit bodies and do 20 damage.
    void ArmPlayerBullets(Scene& scene)
    {
        BulletSystem& system = ArmBulletPools(scene);
        // Pools come with their settings (without hit sounds here).
        system.settings = tinystl::make_shared<BulletSystemSettings>();
        BulletSettings& bullets = *system.bullets[2].settings;
        bullets.hasColision = true;
        bullets.radius = 0.05f;
        bullets.damage = 20;
        bullets.impulse = 2.0f;
        bullets.lifeTime = 2.0f;
    }

    tinystl::shared_ptr<GameObject> BloodPrefab()
    {
        auto blood = tinystl::make_shared<GameObject>();
        blood->tag = "blood";
        blood->AddComponent(tinystl::make_shared<Transform>());
        return blood;
    }

    bool InScene(Scene& scene, const tinystl::shared_ptr<GameObject>& object)
    {
        for (const tinystl::shared_ptr<GameObject>& present : scene.GetAllGameObjects())
            if (present == object)
                return true;
        return false;
    }
}

TEST_CASE("A replayed click-and-hold kills a zombie: one creepDeath, blood, sinking, and the 101st corpse removes it", "[game]")
{
    const ke::Vector3 zombieAt{0.0f, 0.0f, 6.0f};
    // Aim at the ground under the zombie; the first half second only looks.
    ke::Vector2 point;
    {
        // The window point comes from the camera of the player fixture.
        PlayerArena probe;
        point = probe.ScreenPointOf(zombieAt);
    }
    const InputStep aim = MouseAt(point);
    InputStep fire = aim;
    fire.mouseState = 1;
    InputStep killAll = Press({keyK}, {keyLeftShift});
    killAll.mousePos = point;
    const int killAllStep = 12 * stepsPerSecond;
    const std::vector<InputStep> steps = Repeat(aim, 30) + Repeat(fire, 60) + Repeat(aim, killAllStep - 90) + Repeat(killAll, 1) +
                                         Repeat(aim, 30);

    GameEvents events;
    PlayerSetup setup;
    // Bullets leave the gun at the height of a zombie's chest.
    setup.configure = [](PlayerController& player) { player.bulletSpawnOffset = 0.8f; };
    PlayerArena p(steps, setup);
    ArmPlayerBullets(*p.arena.scene);
    ZombieClips clips;
    ZombieDesc desc;
    desc.position = zombieAt;
    desc.rotation = ke::Quaternion::FromAngleAxis(3.1415927f, {0.0f, 1.0f, 0.0f});
    desc.health = 40;
    const tinystl::shared_ptr<GameObject> bloodPrefab = BloodPrefab();
    Zombie target = AddZombie(p.arena, desc, clips, {}, [&](EnemyCreepController& zombie) { zombie.bloodDecal = bloodPrefab; });
    // A hundred more, far behind the camera and chasing nobody, to die later.
    std::vector<Zombie> others;
    for (int i = 0; i < 100; ++i)
    {
        ZombieDesc other;
        other.position = {float(i % 20) * 2.0f - 20.0f, 0.0f, -30.0f - float(i / 20) * 2.0f};
        other.targetTag = "Nobody";
        others.push_back(AddZombie(p.arena, other, clips));
    }

    std::vector<EnemyCreepController*> deaths;
    int deathStep = -1;
    int step = 0;
    events.creepDeath.Subscribe([&](EnemyCreepController* dying) {
        deaths.push_back(dying);
        if (dying == target.controller.get())
            deathStep = step;
    });
    auto bloodCount = [&] { return p.arena.scene->FindAllGameObjectByTag(ke::string("blood")).size(); };
    auto stepTo = [&](int until) {
        for (; step < until; ++step)
            p.Step();
    };

    stepTo(90);
    REQUIRE(deathStep >= 30);
    CHECK(deaths.size() == 1);
    CHECK(target.health->IsDead());
    CHECK(target.body->layer == "enemyCorpse");
    CHECK(p.health->GetAmount() == p.health->GetMaxAmount());

    stepTo(deathStep + stepsPerSecond - 1);
    CHECK(bloodCount() == 0);
    stepTo(deathStep + stepsPerSecond + 1);
    CHECK(bloodCount() == 1);

    stepTo(deathStep + 6 * stepsPerSecond);
    const float restingY = target.Position().y;
    CHECK(target.body->IsEnabled());
    stepTo(deathStep + 9 * stepsPerSecond + 1);
    CHECK(target.Position().y == Approx(restingY - 0.2f).margin(0.01));
    CHECK_FALSE(target.body->IsEnabled());
    CHECK(deaths.size() == 1);

    // LSHIFT+K in god mode kills every other Health: a hundred corpses after the first.
    CorpseRemoveSystem& corpses = *SceneSystem<CorpseRemoveSystem>::Get(p.arena.scene);
    REQUIRE(corpses.corpses.size() == 1);
    stepTo(killAllStep + 1);
    CHECK(InScene(*p.arena.scene, target.object));
    stepTo(killAllStep + 3);
    CHECK(deaths.size() == 101);
    CHECK(corpses.corpses.size() == 100);
    CHECK_FALSE(InScene(*p.arena.scene, target.object));
    CHECK(corpses.corpses.front() == others.front().object);
    CHECK_FALSE(p.controller->isDead);
}
