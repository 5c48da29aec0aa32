// The player's content as the game ships it, in the running game on its converted asset tree:
// the three guns, the player, grenade, explosion, shooting-light and pick-up prefabs, and their
// scripts at work (a rifle pick-up turns the HUD from "∞" to "30 / 270", a grenade box gives
// three grenades, an explosion removes itself after 2 s).

#include <fstream>
#include <string>
// Before the physics fixtures, whose Sphere() hides the geometry type.
#include "KEngine/Math/Geometry.h"
#include "KEngine/Render/Camera.h"
#include "GameTestSupport.h"
#include "Gloamrun/Grenade.h"
#include "Gloamrun/Gun.h"
#include "Gloamrun/Health.h"
#include "Gloamrun/PlayerController.h"
#include "KEngine/Audio/AudioSourceComponent.h"
#include "KEngine/Lua/LuaComponent.h"
#include "KEngine/Render/Light.h"
#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/UI/UIComponents.h"

namespace
{
    // A floor, a camera looking down at the origin from behind, and the ammo counter.
    const char* const pickupScene = R"(Scene$0:
  gameObjects: [$1, $5, $8]
GameObject$1:
  tag: Ground
  isStatic: true
  components: [$2, $3, $4]
Transform$2:
  pos: [0, -0.5, 0]
  scale: [40, 1, 40]
BoxCollider$3:
  size: [1, 1, 1]
RigidBody$4:
  layer: staticGeom
  isStatic: true
GameObject$5:
  tag: MainCamera
  components: [$6, $7]
Transform$6:
  pos: [0, 16, -9]
  euler: [60.6, 0, 0]
Camera$7:
  fov: 60
GameObject$8:
  tag: PlayerBulletsUIText
  components: [$9]
UIText$9:
  text: ""
)";

    // Needs a running engine, because the database is the one that AssetDatabase::Get() hands out.
    // It ends the test on a missing asset instead of returning null, so callers use the result
    // without a check of their own.
    template <class T>
    tinystl::shared_ptr<T> LoadAsset(const char* path)
    {
        AssetDatabase* database = AssetDatabase::Get();
        REQUIRE(database);
        tinystl::shared_ptr<T> asset = database->Load<T>(ke::string_view(path));
        INFO(path);
        REQUIRE(asset);
        return asset;
    }

    // Puts an instance of the prefab into the scene and leaves the loaded asset as it is. The
    // position is set before AddGameObject, so the object enters the scene already standing at
    // `at`. The prefab must have a transform.
    tinystl::shared_ptr<GameObject> Spawn(Scene& scene, const char* prefab, ke::Vector3 at)
    {
        tinystl::shared_ptr<GameObject> object = Object::Instantiate(LoadAsset<GameObject>(prefab));
        REQUIRE(object);
        object->transform()->SetPosition(at);
        scene.AddGameObject(object);
        return object;
    }

    struct GunValues
    {
        const char* path;
        int32_t ammo;
        float reloadingTime;
        int32_t shotsInMagazine;
        int32_t bulletsInShot;
        const char* hud;
    };
}

TEST_CASE("The shipped guns and the player's prefabs load with their parts", "[game]")
{
    const std::filesystem::path assets = PrepareGameAssets("shipped-player-prefabs");
    ErrorCapture log;
    {
        // The log is declared outside this block, so it outlives the game and also holds what is
        // logged while the engine shuts down.
        RunningGame game(assets);
        REQUIRE(game.started);
        game.Frames(2);
        // An ammo of -1 goes with the infinity sign. For the others the HUD text splits the total
        // into the magazine and the rest: 300 with 30 in the magazine gives "30 / 270", 60 with 6
        // gives "6 / 54".
        const std::vector<GunValues> guns = {
            {"resources/guns/pistol.asset$0", -1, 0.0f, 1, 1, "\xE2\x88\x9E"},
            {"resources/guns/rifle.asset$0", 300, 1.5f, 30, 1, "30 / 270"},
            {"resources/guns/shotgun.asset$0", 60, 2.0f, 6, 8, "6 / 54"},
        };
        for (const GunValues& expected : guns)
        {
            INFO(expected.path);
            const tinystl::shared_ptr<Gun> gun = LoadAsset<Gun>(expected.path);
            CHECK(gun->ammo == expected.ammo);
            // Exact comparison works here because 0, 1.5 and 2 have exact binary float values.
            CHECK(gun->reloadingTime == expected.reloadingTime);
            CHECK(gun->shotsInMagazine == expected.shotsInMagazine);
            CHECK(gun->bulletsInShot == expected.bulletsInShot);
            CHECK(gun->bulletSpeed > 0.0f);
        }

        const tinystl::shared_ptr<GameObject> player = LoadAsset<GameObject>("resources/prefabs/player.asset$0");
        CHECK(player->tag == "Player");
        const tinystl::shared_ptr<PlayerController> controller = player->GetComponent<PlayerController>();
        REQUIRE(controller);
        CHECK(controller->speed == 5.0f);
        // Compares pointers, not values: the prefab's reference and a load by path must give the
        // same Gun object. An equal copy would fail.
        CHECK(controller->startGun == LoadAsset<Gun>("resources/guns/pistol.asset$0"));
        CHECK(controller->shootingLightPrefab->GetComponent<PointLight>());
        CHECK(controller->grenadePrefab->GetComponent<Grenade>());
        CHECK(controller->shootingSounds.size() == 2);
        CHECK(controller->footstepSounds.size() == 4);
        // The count above would also be right for a list of null entries, so each clip is checked
        // by itself.
        for (const auto& clip : controller->footstepSounds)
            CHECK(clip);
        CHECK(player->GetComponent<RigidBody>());
        CHECK(player->GetComponent<SphereCollider>());
        CHECK(player->GetComponent<Health>());
        CHECK(player->GetComponent<AudioSourceComponent>());

        // Follows the references from player to grenade to explosion, so a broken link at either
        // step shows up here.
        const tinystl::shared_ptr<Grenade> grenade = controller->grenadePrefab->GetComponent<Grenade>();
        CHECK(grenade->explodeDelay == 1.5f);
        REQUIRE(grenade->explosionEffect);
        CHECK(grenade->explosionEffect->GetComponent<PointLight>());
        CHECK(grenade->explosionEffect->GetComponent<AudioSourceComponent>()->clip);
        CHECK(grenade->explosionEffect->GetComponent<LuaComponent>()->script);

        // The three pick-ups share one shape: a static trigger body, which reports an overlap
        // without pushing the player away, and a script that reacts to it.
        for (const char* pickup : {"resources/prefabs/riflePickup.asset$0", "resources/prefabs/shotgunPickup.asset$0",
                                   "resources/prefabs/grenadePickup.asset$0"})
        {
            INFO(pickup);
            const tinystl::shared_ptr<GameObject> object = LoadAsset<GameObject>(pickup);
            const tinystl::shared_ptr<RigidBody> body = object->GetComponent<RigidBody>();
            REQUIRE(body);
            CHECK(body->isStatic);
            CHECK(body->isTrigger);
            CHECK(body->layer == "pickup");
            REQUIRE(object->GetComponent<LuaComponent>());
            CHECK(object->GetComponent<LuaComponent>()->script);
        }
    }
    // Logged errors are only printed here and do not fail this test; the pick-up test below also
    // requires the log to be empty.
    for (const std::string& error : log.errors)
        WARN(error);
}

TEST_CASE("In the running game a rifle pick-up turns the HUD from the infinity sign to 30 / 270", "[game]")
{
    const std::filesystem::path assets = PrepareGameAssets("shipped-player-pickup");
    // Written after the asset tree is prepared and before the engine starts. The temporary stream
    // closes at the end of this statement, so the file is complete on disk when LoadScene asks for
    // it.
    std::ofstream(assets / "scenes/pickupTest.asset", std::ios::binary) << pickupScene;
    ErrorCapture log;
    {
        RunningGame game(assets);
        REQUIRE(game.started);
        SceneManager::LoadScene(SceneManager::LoadSceneParams(ke::string("scenes/pickupTest.asset")));
        game.Frames(2);
        // Taken after the load and its two frames, since everything below spawns into and searches
        // the test scene.
        const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
        REQUIRE(scene);
        REQUIRE(scene->FindGameObjectByTag(ke::string("MainCamera")));
        const tinystl::shared_ptr<UIText> hud = scene->FindGameObjectByTag(ke::string("PlayerBulletsUIText"))->GetComponent<UIText>();
        // The player starts at the origin and each pick-up lies 4 units away on its own axis, so
        // the player can reach one without touching the other.
        const tinystl::shared_ptr<GameObject> player = Spawn(*scene, "resources/prefabs/player.asset$0", {0.0f, 0.0f, 0.0f});
        const tinystl::shared_ptr<PlayerController> controller = player->GetComponent<PlayerController>();
        const tinystl::shared_ptr<RigidBody> body = player->GetComponent<RigidBody>();
        Spawn(*scene, "resources/prefabs/riflePickup.asset$0", {0.0f, 0.0f, 4.0f});
        Spawn(*scene, "resources/prefabs/grenadePickup.asset$0", {4.0f, 0.0f, 0.0f});
        game.Frames(5);
        // The three bytes are the UTF-8 form of the infinity sign, shown while the player still
        // has only the start gun.
        CHECK(hud->text == "\xE2\x88\x9E");
        CHECK(controller->shootingLight);
        // Proves that the pick-up exists and was not taken too early; without this the check for
        // its absence below could pass for nothing.
        REQUIRE(scene->FindGameObjectByTag(ke::string("riflePickup")));

        // Moves the body to 0.2 units short of the rifle at z = 4, close enough to overlap its
        // trigger. The frames that follow let physics report the contact and the script act on it.
        body->SetPosition({0.0f, 0.0f, 3.8f});
        game.Frames(5);
        CHECK(hud->text == "30 / 270");
        CHECK_FALSE(scene->FindGameObjectByTag(ke::string("riflePickup")));
        // The pistol from the start and the rifle just taken: a pick-up adds a gun and does not
        // replace the first one.
        REQUIRE(controller->guns.size() == 2);

        body->SetPosition({3.8f, 0.0f, 0.0f});
        game.Frames(5);
        CHECK(controller->grenadesCount == 3);
        CHECK_FALSE(scene->FindGameObjectByTag(ke::string("grenadePickup")));

        // An explosion removes itself two seconds after it appeared.
        Spawn(*scene, "resources/prefabs/explosion.asset$0", {0.0f, 0.5f, 8.0f});
        // The two checks bracket the removal. At 60 frames a second the first comes after 1 s, and
        // the second after 125 frames, about 2.08 s, just past the 2 s life.
        game.Frames(60);
        CHECK(scene->FindGameObjectByTag(ke::string("explosion")));
        game.Frames(65);
        CHECK_FALSE(scene->FindGameObjectByTag(ke::string("explosion")));
    }
    CHECK(log.errors.empty());
    for (const std::string& error : log.errors)
        WARN(error);
}
