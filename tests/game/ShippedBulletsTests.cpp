// The bullets as the game ships them: "resources/bulletSystemSettings.asset" read by the running
// game from its converted asset tree, its pools drawn instanced with colour, and its bullets
// killing a dummy and holing a wall on the shipped layers.

#include <string>
#include <vector>
// Before the physics fixtures, whose Sphere() hides the geometry type.
#include "KEngine/Render/InstancedMeshRenderer.h"
#include "GameTestSupport.h"
#include "Gloamrun/BulletDecal.h"
#include "Gloamrun/BulletSystem.h"
#include "Gloamrun/Health.h"
#include "KEngine/Audio/AudioClip.h"
#include "KEngine/Prefab.h"
#include "KEngine/Render/Decal.h"
#include "KEngine/Render/DecalAmountLimiter.h"
#include "KEngine/Render/Light.h"

namespace
{
    struct Expected
    {
        const char* name;
        float radius;
        int32_t damage;
        bool hasColision;
        float lifeTime;
        bool particle;
    };
}

TEST_CASE("The shipped bullet settings give three drawn pools, a lit player bullet, a capped hole and two hit sounds", "[game]")
{
    const std::filesystem::path assets = PrepareGameAssets("shipped-bullets");
    ErrorCapture log;
    {
        RunningGame game(assets);
        REQUIRE(game.started);
        game.Frames(2);
        const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
        REQUIRE(scene);
        BulletSystem* system = SceneSystem<BulletSystem>::Get(scene);
        REQUIRE(system);
        REQUIRE(system->bullets.size() == 3);

        const Expected pools[3] = {{"sparks", 0.05f, 0, false, 0.6f, true},
                                   {"blood", 0.05f, 0, false, 0.6f, true},
                                   {"player bullets", 0.05f, 20, true, 2.0f, false}};
        for (int i = 0; i < 3; ++i)
        {
            INFO(pools[i].name);
            const BulletSystem::BulletsVector& pool = system->bullets[size_t(i)];
            const BulletSettings& kind = *pool.settings;
            CHECK(kind.radius == pools[i].radius);
            CHECK(kind.damage == pools[i].damage);
            CHECK(kind.hasColision == pools[i].hasColision);
            CHECK(kind.lifeTime == Approx(pools[i].lifeTime));
            CHECK(kind.applyGravity == pools[i].particle);
            CHECK(kind.lifeTimeToScale == pools[i].particle);
            REQUIRE(pool.renderer);
            CHECK(pool.renderer->mesh);
            CHECK(pool.renderer->material);
            CHECK(pool.renderer->hasColor);
            CHECK(pool.renderer->scene.lock() == scene);
            CHECK(bool(pool.light) == !pools[i].particle);
        }
        CHECK(system->bullets[2].settings->impulse == 2.0f);
        REQUIRE(system->bullets[2].light);
        CHECK(system->bullets[2].light->GetComponent<PointLight>());

        const BulletSystemSettings& settings = *system->settings;
        REQUIRE(settings.bulletHole);
        CHECK(settings.bulletHole->GetComponent<BulletDecal>());
        CHECK(settings.bulletHole->GetComponent<Decal>());
        CHECK(!settings.bulletHole->GetComponent<DecalAmountLimiter>());
        REQUIRE(settings.bulletHitSound);
        REQUIRE(settings.bulletEnemyHitSound);

        // A dummy of 100 falls to five bullets of 20; a wall takes a hole.
        BodyDesc dummy;
        dummy.position = {0.0f, 5.0f, 6.0f};
        dummy.layer = "enemy";
        dummy.colliders = {Sphere(0.5f)};
        dummy.configure = [](RigidBody& body) {
            body.gravityFactor = 0.0f;
            body.mass = 70.0f;
        };
        const tinystl::shared_ptr<RigidBody> dummyBody = AddBody(*scene, dummy);
        auto health = tinystl::make_shared<Health>();
        health->amount = 100;
        dummyBody->gameObject()->AddComponent(health);
        BodyDesc wall;
        wall.position = {0.0f, 5.0f, -6.0f};
        wall.isStatic = true;
        wall.layer = "staticGeom";
        wall.colliders = {Box({4.0f, 4.0f, 1.0f})};
        AddBody(*scene, wall);
        game.Frames(1);
        for (int shot = 0; shot < 5; ++shot)
        {
            system->CreateBullet({0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 40.0f}, Color(1.0f, 0.8f, 0.3f, 1.0f));
            game.Frames(15);
        }
        CHECK(health->amount == 0);
        system->CreateBullet({0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, -40.0f}, Color(1.0f, 0.8f, 0.3f, 1.0f));
        const BulletDecalsSystem& holes = *SceneSystem<BulletDecalsSystem>::Get(scene);
        for (int frame = 0; frame < 30 && holes.decalObjects.empty(); ++frame)
            game.Frames(1);
        CHECK(holes.decalObjects.size() == 1);
    }
    // An engine started after the arena tests of the same process registers the importers of the
    // type registry a second time; that is no fault of the content.
    std::vector<std::string> errors;
    for (const std::string& error : log.errors)
        if (error.rfind("multiple importers for extention", 0) != 0)
            errors.push_back(error);
    CHECK(errors.empty());
    for (const std::string& error : errors)
        WARN(error);
}
