// The game's engine-wide systems and types in a running engine whose configuration lists no game
// library: the systems exist for the engine's lifetime, god mode follows `playerCanDie`, and a
// scene made of the game's types loads by name.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "GameTestSupport.h"
#include "Gloamrun/BulletDecal.h"
#include "Gloamrun/BulletSystem.h"
#include "Gloamrun/CorpseRemoveSystem.h"
#include "Gloamrun/EnvironmentSetter.h"
#include "Gloamrun/GloamrunGame.h"
#include "Gloamrun/Health.h"
#include "Gloamrun/TopDownCameraRig.h"
#include "KEngine/Engine.h"
#include "KEngine/GameObject.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"

namespace fs = std::filesystem;

namespace
{
    // The fields are chosen for the checks below: 250 health on the Dummy, a rig that targets
    // "Dummy" with a lerpT of 4, a setter with no environment, and a single BulletDecal. The `$n`
    // ids link objects to their components, so a new component needs both its own block and an
    // entry in its owner's list.
    const char* arenaScene = R"(Scene$0:
  gameObjects: [$1, $4, $8]
GameObject$1:
  tag: Dummy
  components: [$2, $3]
Transform$2:
  pos: [0, 1, 0]
Health$3:
  amount: 250
GameObject$4:
  tag: Camera
  components: [$5, $6, $7]
Transform$5:
  pos: [0, 16, -9]
TopDownCameraRig$6:
  targetTag: Dummy
  lerpT: 4
  offset: [0, 16, -9]
EnvironmentSetter$7: {}
GameObject$8:
  tag: Hole
  components: [$9, $10]
Transform$9:
  pos: [0, 0, 2]
BulletDecal$10: {}
)";

    void Write(const fs::path& path, const std::string& text)
    {
        // An output stream creates no directories, so the parents come first. The stream is a
        // temporary that closes at the end of its statement, which puts the text on disk before an
        // engine looks for it.
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // A folder in the build tree holding a configuration without `libraries` and the arena scene.
    fs::path WriteGameFolder()
    {
        // ProcessFolder gives the same path on each call within a process, so the folder is
        // emptied here to keep one case's leftovers out of the next.
        const fs::path folder = ProcessFolder(fs::path(KELMIR_GAME_TEST_SCRATCH) / "engine");
        fs::remove_all(folder);
        Write(folder / "config.yaml", "mountAssets: [assets]\nscene: scenes/arena.asset\n");
        Write(folder / "assets/scenes/arena.asset", arenaScene);
        return folder;
    }
}

// Runs a whole engine life per case: write the folder, start, tick twice, inspect the systems and
// the loaded scene, terminate, then check that the engine-wide systems are gone.
TEST_CASE("Without the game library listed, the game's systems live with the engine and its types load by name", "[game]")
{
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        // The inverse of playerCanDie, where a missing key counts as false: no key gives god mode,
        // and so does "playerCanDie=false".
        bool godMode;
    };
    const std::vector<Case> cases = {
        {"no playerCanDie key", {}, true},
        {"playerCanDie false", {"playerCanDie=false"}, true},
        {"playerCanDie true", {"playerCanDie=true"}, false},
    };
    for (const Case& c : cases)
    {
        INFO(c.name);
        // Declared outside the engine's block, so the working directory stays in place until the
        // engine has been destroyed.
        WorkingFolder folder(WriteGameFolder());
        // key=value overrides count only before the first switch.
        std::vector<std::string> arguments = {"game-tests", "headless=true"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.insert(arguments.end(), {"--setcfg", "enableSettingsSave", "false"});
        // These pointers refer into the strings of `arguments`, which must therefore be complete
        // by now: a later insert could move the strings and leave the pointers dangling.
        std::vector<const char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        {
            Engine engine;
            REQUIRE(engine.Initialize(int(argv.size()), argv.data()));
            engine.MainLoopTick(true);
            engine.MainLoopTick(true);

            REQUIRE(GameSystem<GameEvents>::Get() != nullptr);
            REQUIRE(GameSystem<GloamrunGame>::Get() != nullptr);
            CHECK(GameSystem<GloamrunGame>::Get()->IsGodMode() == c.godMode);
            int deaths = 0;
            GameEvents& events = *GameSystem<GameEvents>::Get();
            // Three deaths are invoked: before subscribing, while subscribed and after
            // unsubscribing. Just the middle one may reach the handler, hence the count of 1. The
            // handler holds a reference to the local `deaths`, so it has to be unsubscribed before
            // that variable goes away.
            events.creepDeath.Invoke(nullptr);
            const GameEventHandle handle = events.creepDeath.Subscribe([&deaths](EnemyCreepController*) { ++deaths; });
            events.creepDeath.Invoke(nullptr);
            events.creepDeath.Unsubscribe(handle);
            events.creepDeath.Invoke(nullptr);
            CHECK(deaths == 1);

            const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
            REQUIRE(scene);
            CHECK(SceneSystem<CorpseRemoveSystem>::Get(scene) != nullptr);
            // Without "bulletSystemSettings.asset" the bullet system has no pools.
            REQUIRE(SceneSystem<BulletSystem>::Get(scene) != nullptr);
            CHECK(SceneSystem<BulletSystem>::Get(scene)->bullets.empty());
            REQUIRE(SceneSystem<BulletDecalsSystem>::Get(scene) != nullptr);
            // The scene's one BulletDecal, on the object tagged "Hole", has to be known to the
            // system by now.
            CHECK(SceneSystem<BulletDecalsSystem>::Get(scene)->decalObjects.size() == 1);
            const tinystl::shared_ptr<GameObject> dummy = scene->FindGameObjectByTag(ke::string("Dummy"));
            const tinystl::shared_ptr<GameObject> camera = scene->FindGameObjectByTag(ke::string("Camera"));
            REQUIRE(dummy);
            REQUIRE(camera);
            const tinystl::shared_ptr<Health> health = dummy->GetComponent<Health>();
            REQUIRE(health);
            CHECK(health->GetMaxAmount() == 250);
            const tinystl::shared_ptr<TopDownCameraRig> rig = camera->GetComponent<TopDownCameraRig>();
            REQUIRE(rig);
            CHECK(std::string(rig->targetTag.c_str()) == "Dummy");
            CHECK(rig->lerpT == 4.0f);
            REQUIRE(camera->GetComponent<EnvironmentSetter>());
            // The scene's setter names no environment, so applying it leaves the scene with none.
            CHECK(scene->environment == nullptr);
            engine.Terminate();
        }
        // Checked after the engine's block has closed: both systems must end with their engine, or
        // the next case would start with those of the last.
        CHECK(GameSystem<GameEvents>::Get() == nullptr);
        CHECK(GameSystem<GloamrunGame>::Get() == nullptr);
    }
}
