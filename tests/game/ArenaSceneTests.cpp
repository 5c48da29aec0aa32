// The arena as the game ships it, in the running game on its converted asset tree: thirty zombies
// of four kinds with their clips, sounds and private skins, the survivor, the pick-ups, the walls
// and the blood decal; the zombies close in on the survivor.

#include <algorithm>
#include <map>
#include "PlayerTestSupport.h"
#include "Gloamrun/EnemyCreepController.h"
#include "Gloamrun/Health.h"
#include "Gloamrun/PlayerController.h"
#include "KEngine/Audio/AudioSourceComponent.h"
#include "KEngine/Render/Decal.h"
#include "KEngine/Render/DecalAmountLimiter.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/MeshRenderer.h"
#include "KEngine/Resources/Animation.h"

namespace
{
    // Runs the arena scene in a live game and compares what was loaded with a table of expected
    // values. The helpers gather the zombies from the scene's objects and average their distance
    // to a point. The test settles the scene for two frames, checks each zombie against the table
    // row its maximum health selects, then probes floor and wall with rays. Only after that does
    // it run 180 more frames, so the loaded state is checked before the long chase. Reported
    // errors are examined last, once the game has been destroyed.
    struct Kind
    {
        int count;
        float speed;
        int32_t damage;
        float scale;
    };

    std::vector<tinystl::shared_ptr<EnemyCreepController>> Zombies(Scene& scene)
    {
        std::vector<tinystl::shared_ptr<EnemyCreepController>> zombies;
        for (const tinystl::shared_ptr<GameObject>& object : scene.GetAllGameObjects())
            if (tinystl::shared_ptr<EnemyCreepController> zombie = object->GetComponent<EnemyCreepController>())
                zombies.push_back(zombie);
        return zombies;
    }

    // The list must not be empty, since the sum is divided by its size; the test has required 30
    // zombies before it calls this.
    float MeanDistance(const std::vector<tinystl::shared_ptr<EnemyCreepController>>& zombies, ke::Vector3 to)
    {
        float sum = 0.0f;
        for (const auto& zombie : zombies)
            sum += ke::Vector3::Distance(zombie->gameObject()->transform()->GetPosition(), to);
        return sum / float(zombies.size());
    }
}

TEST_CASE("The shipped arena: thirty zombies of four kinds close in on the survivor among walls and pick-ups", "[game]")
{
    const std::filesystem::path assets = PrepareGameAssets("arena-scene");
    // Declared outside the block that holds the game, so it outlives the game and its list is read
    // after shutdown.
    ErrorCapture log;
    {
        RunningGame game(assets);
        REQUIRE(game.started);
        SceneManager::LoadScene(SceneManager::LoadSceneParams(ke::string("scenes/arena.asset")));
        game.Frames(2);
        const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
        REQUIRE(scene);
        const tinystl::shared_ptr<GameObject> player = scene->FindGameObjectByTag(ke::string("Player"));
        REQUIRE(player);
        REQUIRE(player->GetComponent<PlayerController>());
        CHECK(player->GetComponent<PlayerController>()->postprocessingEffect);
        CHECK(scene->FindAllGameObjectByTag(ke::string("PickupSpot")).size() == 6);

        // The kinds by their health: slow, medium, fast and the chad at 1.6 times the size.
        const std::map<int32_t, Kind> kinds = {{40, {10, 1.5f, 8, 1.0f}}, {60, {10, 3.0f, 10, 1.0f}},
                                               {30, {7, 5.0f, 6, 1.0f}}, {1500, {3, 2.0f, 30, 1.6f}}};
        // Zombies found per maximum health; the expected counts 10 + 10 + 7 + 3 add up to the 30
        // required below.
        std::map<int32_t, int> counted;
        const auto zombies = Zombies(*scene);
        REQUIRE(zombies.size() == 30);
        for (const auto& zombie : zombies)
        {
            const tinystl::shared_ptr<GameObject> object = zombie->gameObject();
            const tinystl::shared_ptr<Health> health = object->GetComponent<Health>();
            REQUIRE(health);
            INFO("zombie of health " << health->GetMaxAmount());
            // An unknown health value stops the test here, before the lookup with at() would
            // throw.
            REQUIRE(kinds.count(health->GetMaxAmount()) == 1);
            const Kind& kind = kinds.at(health->GetMaxAmount());
            ++counted[health->GetMaxAmount()];
            CHECK(zombie->speed == kind.speed);
            CHECK(zombie->damage == kind.damage);
            CHECK(object->transform()->GetScale().x == Approx(kind.scale).margin(1e-4));
            CHECK(zombie->target == player);
            CHECK(zombie->rb->layer == "enemy");
            for (const auto& [clip, name] : {std::pair{zombie->walkAnimation, "Walk"}, std::pair{zombie->rollAnimation, "Roll"},
                                             std::pair{zombie->attackAnimation, "Attack"}, std::pair{zombie->deadAnimation, "Dead"}})
            {
                REQUIRE(clip);
                CHECK(clip->name == name);
            }
            CHECK(zombie->randomSteps.size() == 2);
            CHECK(zombie->deathSound);
            CHECK(object->GetComponent<AudioSourceComponent>());
            // A private copy of the skin with one of the three textures.
            const tinystl::shared_ptr<MeshRenderer> renderer = object->GetComponent<MeshRenderer>();
            REQUIRE(renderer);
            REQUIRE(renderer->mesh);
            CHECK_FALSE(renderer->bonesFinalMatrices.empty());
            const tinystl::shared_ptr<Texture> skin = renderer->material->params.GetTexture("sparam_albedoTexture", {});
            CHECK(std::find(zombie->randomTextures.begin(), zombie->randomTextures.end(), skin) != zombie->randomTextures.end());
            REQUIRE(zombie->bloodDecal);
        }
        // A kind that no zombie had gets a fresh zero from operator[], so its absence fails the
        // comparison instead of going unnoticed.
        for (const auto& [health, kind] : kinds)
            CHECK(counted[health] == kind.count);

        // The loop above has required a decal on every zombie, so the first one can stand for them
        // here.
        const tinystl::shared_ptr<GameObject> blood = zombies.front()->bloodDecal;
        REQUIRE(blood->GetComponent<Decal>());
        CHECK(blood->GetComponent<Decal>()->parameters);
        CHECK(blood->GetComponent<DecalAmountLimiter>());

        // The floor and the walls are static geometry.
        Physics::RaycastHit hit;
        // Starts at height 10 and reaches 20 down, to y = -10, so the floor expected at y = 0 lies
        // well within the ray.
        CHECK(scene->physicsWorld->Raycast(hit, Ray({5.0f, 10.0f, 5.0f}, {0.0f, -1.0f, 0.0f}), 20.0f, Physics::GetLayerAsMask("staticGeom")));
        CHECK(hit.point.y == Approx(0.0f).margin(0.01));
        // Level ray at height 1 from the centre along +x; its reach of 40 passes the wall face
        // expected at x = 30.
        CHECK(scene->physicsWorld->Raycast(hit, Ray({0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}), 40.0f, Physics::GetLayerAsMask("staticGeom")));
        CHECK(hit.point.x == Approx(30.0f).margin(0.01));

        const ke::Vector3 survivor = player->transform()->GetPosition();
        const float before = MeanDistance(zombies, survivor);
        game.Frames(180);
        // Measured to where the survivor stands now, not to the earlier position. The mean must
        // drop by more than 5 units: from 20, for example, it has to end below 15.
        CHECK(MeanDistance(zombies, player->transform()->GetPosition()) < before - 5.0f);
        CheckFinitePoses(*scene);
    }
    // CHECK lets the test go on after a failure, so the loop below still prints each captured
    // error.
    CHECK(log.errors.empty());
    for (const std::string& error : log.errors)
        WARN(error);
}
