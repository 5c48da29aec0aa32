// The level script's edge cases on the generated level, one engine life per row: a fresh start
// and its waits, consecutive steps in one update up to a returning one, the restart after door 1,
// checkpoints switched off, a checkpoint without a loadout, the hide plane on restarts, empty and
// prefab-less waves, a scene without a player, and a new engine life that forgets the checkpoint.

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include "KEngine/Render/Camera.h"
#include "LevelTestSupport.h"
#include "TestSupport.h"
#include "Gloamrun/GameplaySceneScenario.h"
#include "Gloamrun/PlayerController.h"
#include "KEngine/GameObject.h"
#include "KEngine/Render/Light.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"
#include "KEngine/Transform.h"

namespace fs = std::filesystem;
using Scenario = GameplaySceneScenario;

namespace
{
    // Standing here sets off the roof step, so the cases can move the player straight to it
    // instead of walking the route.
    const ke::Vector3 roofSphere(5.88f, 0.0f, 43.25f);
    // The places where the player is expected after a restart from checkpoints 0, 1 and 2. Two of
    // them are also written into hand-made checkpoints.
    const ke::Vector3 checkpoint0(10.75f, 0.0f, 60.65f);
    const ke::Vector3 checkpoint1(5.72489f, 3.0f, 128.65347f);
    const ke::Vector3 checkpoint2(18.938995f, 3.0f, 123.13555f);
    const ke::Vector3 door4CloseStanding(8.697355f, 2.5f, 155.04105f);

    // Copies the names into standard strings, so they compare directly with a literal list. The
    // result is a snapshot and does not follow later steps.
    std::vector<std::string> Triggered(const Scenario& scenario)
    {
        std::vector<std::string> names;
        for (const ke::string& name : scenario.triggeredEvents)
            names.push_back(name.c_str());
        return names;
    }

    bool Present(Scene& scene, const char* tag)
    {
        return bool(scene.FindGameObjectByTag(ke::string(tag)));
    }

    Color LampColor(Scene& scene, const char* doorTag)
    {
        const tinystl::shared_ptr<GameObject> lamp = scene.FindGameObjectByTag(ke::string((std::string(doorTag) + "_light").c_str()));
        REQUIRE(lamp);
        return lamp->GetComponent<PointLight>()->color;
    }

    // Compares exactly, since the script sets lamps to whole values, and also requires full alpha.
    bool IsColor(const Color& color, float r, float g, float b)
    {
        return color.r == r && color.g == g && color.b == b && color.a == 1.0f;
    }

    // Frames until the script has run its first update.
    Scenario& StartLevel(RunningGame& game)
    {
        REQUIRE(game.started);
        // The scene is not there at once, so this steps until the script has triggered something
        // and gives up after ten frames.
        for (int frame = 0; frame < 10; ++frame)
        {
            game.Frames(1);
            const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
            if (scene && !FindScenario(*scene)->triggeredEvents.empty())
                return *FindScenario(*scene);
        }
        // FAIL leaves the test by throwing, so the return below it exists for the compiler alone.
        FAIL("the script never ran");
        return *FindScenario(*CurrentScene());
    }

    // Kills every zombie and steps until the script has counted the deaths.
    void ClearWave(RunningGame& game, Scenario& scenario)
    {
        // The kills are counted by the script, possibly some frames later. Waiting for equal
        // counters matters because doors open on those counters, not on the zombies left in the
        // scene.
        KillZombies(*CurrentScene());
        for (int frame = 0; frame < 10 && scenario.countDead != scenario.countSpawned; ++frame)
            game.Frames(1);
        REQUIRE(scenario.countDead == scenario.countSpawned);
    }

    // From a fresh start to door 1 opened and checkpoint 0 saved.
    Scenario& ReachDoor1(RunningGame& game)
    {
        Scenario* scenario = &StartLevel(game);
        // The roof wave joins the first one while that is still alive, so the clearing below has
        // to account for 15 + 40 = 55 deaths.
        PlacePlayer(*CurrentScene(), roofSphere);
        game.Frames(2);
        REQUIRE(scenario->IsTriggered(ke::string("roof")));
        ClearWave(game, *scenario);
        // ClearWave stops as soon as the last death is counted. The script needs one more update
        // to see that and open the door.
        game.Frames(1);
        REQUIRE(scenario->IsTriggered(ke::string("door1_open")));
        // The reference belongs to the current scene, so it must not be used after a restart has
        // replaced that scene.
        return *scenario;
    }

    // Reloads the level as the player's restart does and steps into the new scene's first update.
    Scenario& Restart(RunningGame& game)
    {
        // Holding the old scene keeps its address from being reused, so the comparison below
        // cannot mistake a new scene for the old one.
        const tinystl::shared_ptr<Scene> before = CurrentScene();
        REQUIRE(SceneManager::LoadScene(SceneManager::LoadSceneParams(SceneManager::GetCurrentScenePath())));
        // The request does not swap the scene immediately. Frames are stepped until the current
        // scene is another one, at most ten.
        for (int frame = 0; frame < 10 && SceneManager::GetCurrentScene() == before; ++frame)
            game.Frames(1);
        REQUIRE(SceneManager::GetCurrentScene() != before);
        game.Frames(1);
        return *FindScenario(*CurrentScene());
    }

    // Plants a checkpoint as if an earlier play had saved it. Call it once the engine is up, as a
    // new engine life forgets the checkpoint, but before the first frame, when the level's script
    // looks for one.
    void SaveCheckpointBeforeLoad(int32_t idx, const ke::Vector3& pos, std::initializer_list<const char*> triggers)
    {
        Scenario::hasCheckpoint = true;
        Scenario::lastCheckpoint.idx = idx;
        Scenario::lastCheckpoint.pos = pos;
        // The checkpoint is static and may hold names from before, so they are cleared instead of
        // being added to.
        Scenario::lastCheckpoint.triggers.clear();
        for (const char* name : triggers)
            Scenario::lastCheckpoint.triggers.push_back(ke::string(name));
    }

    // A copy of the level whose script keeps only its first loadout.
    void WriteShortAmmoLevel(const fs::path& assets)
    {
        std::ifstream in(assets / "scenes/level.asset");
        std::stringstream text;
        text << in.rdbuf();
        std::string level = text.str();
        // Searches from just past the first entry to find the second. If there is no first entry,
        // npos + 1 wraps to 0, the search fails again and the requirement reports it.
        const size_t second = level.find("    - guns:", level.find("    - guns:") + 1);
        REQUIRE(second != std::string::npos);
        // The loadouts end where the next object begins or, for the last object, at the end of the
        // file. Everything from the second loadout up to there is cut.
        const size_t end = level.find("GameObject$", second);
        level.erase(second, end == std::string::npos ? std::string::npos : end - second);
        // Written under a new name, so the rows that use the normal level are not affected.
        std::ofstream(assets / "scenes/levelShortAmmo.asset") << level;
    }

    // Counts the lines that contain the text. A line with two occurrences still counts once.
    size_t CountContaining(const std::vector<std::string>& lines, const char* text)
    {
        size_t count = 0;
        for (const std::string& line : lines)
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    // One edge case: its title, the debug settings it adds, and the steps to run on a started game
    // whose scene has not loaded yet.
    struct Row
    {
        const char* name;
        std::vector<std::string> keys;
        std::function<void(RunningGame&, ErrorCapture&)> run;
    };
}

TEST_CASE("The level script's edge cases, one engine life each", "[level]")
{
    // The folder is prepared once and shared by the rows. What separates them is a new engine life
    // each, not new files.
    const fs::path assets = PrepareGameAssets("level-script", WriteShortAmmoLevel);
    const std::vector<Row> rows = {
        {"a fresh start spawns the first wave, waits at the roof, then for all 55 to die", {}, [](RunningGame& game, ErrorCapture&) {
             Scenario& scenario = StartLevel(game);
             Scene& scene = *CurrentScene();
             CHECK(Triggered(scenario) == std::vector<std::string>{"init"});
             const std::vector<tinystl::shared_ptr<GameObject>> wave = Zombies(scene);
             REQUIRE(wave.size() == 15);
             for (size_t i = 0; i < wave.size(); ++i)
             {
                 // Zombie i must stand at point i of the pattern around the first wave's center,
                 // so this also checks the spawn order.
                 const ke::Vector2 offset = Scenario::SunflowerPattern(int32_t(i), 0.5f);
                 const ke::Vector3 at = wave[i]->transform()->GetPosition();
                 CHECK(std::fabs(at.x - (-0.179f + offset.x)) < 0.05f);
                 CHECK(std::fabs(at.z - (26.682f + offset.y)) < 0.05f);
             }
             // Half a second without input must not trigger anything, because the next step waits
             // for the player to reach the roof.
             game.Frames(30);
             CHECK(Triggered(scenario) == std::vector<std::string>{"init"});
             // The roof wave comes while the first is alive; door 1 waits for all of them.
             PlacePlayer(scene, roofSphere);
             game.Frames(2);
             CHECK(Triggered(scenario) == std::vector<std::string>{"init", "roof"});
             CHECK(Zombies(scene).size() == 55);
             CHECK(scenario.countSpawned == 55);
             ClearWave(game, scenario);
             // All 55 deaths are counted, yet the door is still there: it opens in the following
             // update.
             CHECK(Present(scene, "door1"));
             game.Frames(1);
             CHECK(Triggered(scenario) == std::vector<std::string>{"init", "roof", "door1_open"});
             CHECK_FALSE(Present(scene, "door1"));
             CHECK(IsColor(LampColor(scene, "door1"), 0, 1, 0));
             CHECK(Scenario::hasCheckpoint);
             CHECK(Scenario::lastCheckpoint.idx == 0);
             // A door never opened keeps its authored lamp when closed.
             const Color authored = LampColor(scene, "door3");
             // The list counts from 0, so index 2 is door 3. Closing it without a previous opening
             // must change neither the lamp nor the door.
             scenario.doors[2].SetOpened(false);
             CHECK(IsColor(LampColor(scene, "door3"), authored.r, authored.g, authored.b));
             CHECK(Present(scene, "door3"));
         }},
        {"consecutive steps run in one update up to the first that returns; the last waves come one update each", {},
         [](RunningGame& game, ErrorCapture&) {
             Scenario& scenario = StartLevel(game);
             // Clears the first wave so that the living zombies do not hold back steps that wait
             // for everyone to be dead.
             ClearWave(game, scenario);
             // Rewrites the script's history to say that everything up to door3_close has
             // happened. This reaches the last part of the level without playing the route.
             scenario.triggeredEvents.clear();
             for (const char* name : {"init", "roof", "door1_open", "door1_close", "door2_open", "door2_close", "door3", "door3_close"})
                 scenario.triggeredEvents.push_back(ke::string(name));
             PlacePlayer(*CurrentScene(), door4CloseStanding);
             const int32_t spawned = scenario.countSpawned;
             // One update has to run both door4 and door4_close_1, as the player already stands
             // where the second step triggers.
             game.Frames(1);
             CHECK(Triggered(scenario).back() == "door4_close_1");
             CHECK(Triggered(scenario)[Triggered(scenario).size() - 2] == "door4");
             CHECK(scenario.countSpawned == spawned + 100);
             // Door 4 was opened and closed again within that update, so it ends up present with a
             // red lamp, while checkpoint 3 from the opening remains saved.
             CHECK(Present(*CurrentScene(), "door4"));
             CHECK(IsColor(LampColor(*CurrentScene(), "door4"), 1, 0, 0));
             CHECK(Scenario::lastCheckpoint.idx == 3);
             game.Frames(1);
             CHECK(Triggered(scenario).back() == "door4_close_2");
             // The counts add up from the stored start: 100, then 100 + 200 = 300, then 300 + 200
             // = 500, one wave for each update.
             CHECK(scenario.countSpawned == spawned + 300);
             game.Frames(1);
             CHECK(Triggered(scenario).back() == "door4_close_3");
             CHECK(scenario.countSpawned == spawned + 500);
             // An extra update shows that nothing follows the third wave while its zombies are
             // alive.
             game.Frames(1);
             CHECK(Triggered(scenario).back() == "door4_close_3");
         }},
        {"a restart after door 1 resumes at checkpoint 0 with its loadout and door 1 open", {}, [](RunningGame& game, ErrorCapture&) {
             const Scenario& before = ReachDoor1(game);
             // Keeps the gun template beyond the old scene. The lookup after the restart goes by
             // this pointer, so the reloaded script has to refer to the same template object.
             const tinystl::shared_ptr<Gun> rifle = before.checkpointAmmo[0].guns[0];
             Scenario& scenario = Restart(game);
             Scene& scene = *CurrentScene();
             CHECK(Triggered(scenario) == std::vector<std::string>{"init", "roof", "door1_open"});
             CHECK(ke::Vector3::Distance(PlayerPosition(scene), checkpoint0) < 0.3f);
             PlayerController* player = FindPlayerController(scene);
             CHECK(player->grenadesCount == 2);
             CHECK(player->gunTemplateToAvailableGun.find(rifle) != player->gunTemplateToAvailableGun.end());
             CHECK_FALSE(Present(scene, "door1"));
             CHECK(IsColor(LampColor(scene, "door1"), 0, 1, 0));
             // The restored steps must not run a second time: after 30 frames there are no
             // zombies, and the new script's spawn counter is still 0.
             game.Frames(30);
             CHECK(Zombies(scene).empty());
             CHECK(scenario.countSpawned == 0);
             CHECK(Triggered(scenario).size() == 3);
         }},
        {"a new engine life starts without the checkpoint of the last one", {}, [](RunningGame& game, ErrorCapture&) {
             // Meaningful because of the row order: the rows above have saved checkpoints in the
             // same process. It is checked before the first frame, so this life cannot have saved
             // one itself.
             CHECK_FALSE(Scenario::hasCheckpoint);
             Scenario& scenario = StartLevel(game);
             CHECK(Triggered(scenario) == std::vector<std::string>{"init"});
         }},
        {"with checkpoints disabled a restart begins at the start, the checkpoint kept", {"disableCheckpoints=true"},
         [](RunningGame& game, ErrorCapture&) {
             // The setting does not stop the checkpoint from being saved at door 1. It makes the
             // restart ignore it, which is why it is still there afterwards.
             ReachDoor1(game);
             Scenario& scenario = Restart(game);
             CHECK(Scenario::hasCheckpoint);
             CHECK(Triggered(scenario) == std::vector<std::string>{"init"});
             CHECK(Zombies(*CurrentScene()).size() == 15);
             CHECK(Present(*CurrentScene(), "door1"));
         }},
        {"a checkpoint without a loadout entry is ignored", {"scene=scenes/levelShortAmmo.asset"}, [](RunningGame& game, ErrorCapture&) {
             // Checkpoint 1 needs the loadout at index 1, but the shortened level has just the one
             // at index 0. The script must then start from the beginning, not read past the list.
             SaveCheckpointBeforeLoad(1, checkpoint1, {"init", "roof", "door1_open", "door1_close", "door2_open"});
             Scenario& scenario = StartLevel(game);
             CHECK(scenario.checkpointAmmo.size() == 1);
             CHECK(Triggered(scenario) == std::vector<std::string>{"init"});
             CHECK(Present(*CurrentScene(), "door2"));
             CHECK(ke::Vector3::Distance(PlayerPosition(*CurrentScene()), ToVector(contentgen::GetLevelLayout().playerStart)) < 0.3f);
         }},
        {"checkpoint 1 keeps the hide plane on a restart", {}, [](RunningGame& game, ErrorCapture&) {
             SaveCheckpointBeforeLoad(1, checkpoint1, {"init", "roof", "door1_open", "door1_close", "door2_open"});
             Scenario& scenario = StartLevel(game);
             // Door 2 is open but the step that closes it has not happened, and at this point the
             // hide plane still has to be in place.
             CHECK(Triggered(scenario).back() == "door2_open");
             CHECK(Present(*CurrentScene(), "indoorHidePlane"));
             CHECK_FALSE(Present(*CurrentScene(), "door2"));
             CHECK(ke::Vector3::Distance(PlayerPosition(*CurrentScene()), checkpoint1) < 0.8f);
         }},
        {"checkpoint 2 removes the hide plane on a restart", {}, [](RunningGame& game, ErrorCapture&) {
             // This history goes on through door2_close and door3, so the plane that the row above
             // still expects must be gone after loading.
             SaveCheckpointBeforeLoad(2, checkpoint2,
                                      {"init", "roof", "door1_open", "door1_close", "door2_open", "door2_close", "door3"});
             Scenario& scenario = StartLevel(game);
             CHECK(Triggered(scenario).back() == "door3");
             CHECK_FALSE(Present(*CurrentScene(), "indoorHidePlane"));
             CHECK_FALSE(Present(*CurrentScene(), "door3"));
             CHECK(FindPlayerController(*CurrentScene())->grenadesCount == 4);
         }},
        {"an empty wave and a wave without a prefab count nothing, so all dead still holds", {}, [](RunningGame& game, ErrorCapture& log) {
             Scenario& scenario = StartLevel(game);
             ClearWave(game, scenario);
             const size_t objects = CurrentScene()->GetAllGameObjects().size();
             const int32_t spawned = scenario.countSpawned;
             // A count of zero is accepted silently, while five zombies without a prefab give a
             // warning. That accounts for the single warning expected below.
             scenario.SpawnZombies(scenario.slowZombiePrefab, ke::Vector3(0.0f, 1.0f, 20.0f), 0);
             scenario.SpawnZombies(tinystl::shared_ptr<GameObject>(), ke::Vector3(0.0f, 1.0f, 20.0f), 5);
             CHECK(scenario.countSpawned == spawned);
             CHECK(CurrentScene()->GetAllGameObjects().size() == objects);
             CHECK(CountContaining(log.warnings, "has no prefab") == 1);
             PlacePlayer(*CurrentScene(), roofSphere);
             game.Frames(2);
             // Had the five missing zombies been counted as spawned, the dead could never catch
             // up, ClearWave would fail and door 1 would stay shut.
             ClearWave(game, scenario);
             game.Frames(1);
             CHECK(scenario.IsTriggered(ke::string("door1_open")));
         }},
        {"without a player the spheres are never entered, with one warning", {}, [](RunningGame& game, ErrorCapture& log) {
             Scenario& scenario = StartLevel(game);
             // Read before the player is removed. A sphere of radius 100 around that point would
             // surely contain a player, so a false answer can come only from the missing object.
             const ke::Vector3 at = PlayerPosition(*CurrentScene());
             CurrentScene()->RemoveGameObject(CurrentScene()->FindGameObjectByTag(ke::string("Player")));
             CHECK_FALSE(scenario.IsPlayerAtSphere(at, 100.0f));
             CHECK_FALSE(scenario.TriggeredSphere(at, 100.0f, ke::string("roof")));
             // The script keeps testing its sphere during these frames, and the two calls above
             // have tested it as well. One warning in total shows that it is not repeated.
             game.Frames(20);
             CHECK(CountContaining(log.warnings, "no \"Player\" object") == 1);
             CHECK(Triggered(scenario) == std::vector<std::string>{"init"});
         }},
    };
    for (const Row& row : rows)
    {
        INFO(row.name);
        // Created before the game, so errors from starting the engine are captured too, and new
        // for each row so that warning counts do not mix.
        ErrorCapture log;
        // God mode: the zombies of a row never end it.
        std::vector<std::string> keys = row.keys;
        keys.push_back("playerCanDie=false");
        // Looks at the first key alone, so a row that brings its own scene has to list it first.
        // Other rows get the normal level.
        if (row.keys.empty() || row.keys[0].rfind("scene=", 0) != 0)
            keys.push_back("scene=scenes/level.asset");
        RunningGame game(assets, keys, true);
        REQUIRE(game.started);
        row.run(game, log);
        CHECK(log.errors.empty());
        for (const std::string& error : log.errors)
            WARN(error);
    }
}

TEST_CASE("Killed at the close wave after checkpoint 0, the player restarts there with one press of SPACE", "[level]")
{
    const fs::path assets = PrepareGameAssets("level-losing");
    ErrorCapture log;
    Keyboard keyboard;
    RunningGame game(assets, {"scene=scenes/level.asset", "playerCanDie=true"}, true);
    REQUIRE(game.started);
    ReachDoor1(game);
    // The restart begins the fight from a loaded checkpoint. The later restart by key then has to
    // work from a scene that was itself restored.
    Restart(game);
    CHECK(ke::Vector3::Distance(PlayerPosition(*CurrentScene()), checkpoint0) < 0.3f);
    CHECK_FALSE(Present(*CurrentScene(), "door1"));

    // Into the sphere behind door 1: the chad and the fast wave come.
    PlacePlayer(*CurrentScene(), ke::Vector3(10.844f, 0.0f, 75.042f));
    // Points into the current scene and is used up to the player's death. After the reload the
    // controller is looked up again.
    PlayerController* player = FindPlayerController(*CurrentScene());
    // Waits up to a minute of play at 60 frames a second for the zombies to kill the idle player.
    for (int frame = 0; frame < 60 * 60 && !player->isDead; ++frame)
        game.Frames(1);
    REQUIRE(player->isDead);

    int loads = 0;
    // Counts scene loads from here on, so the start of the level and the restart above are not
    // included.
    const GameEventHandle counting = SceneManager::onSceneLoaded.Subscribe([&loads]() { ++loads; });
    // Two full presses, each held for two frames and released for two. The first restarts the
    // level, and the second meets a living player and must not load it again.
    for (int press = 0; press < 2; ++press)
    {
        keyboard.Hold({SDL_SCANCODE_SPACE});
        game.Frames(2);
        keyboard.Hold({});
        game.Frames(2);
    }
    // Leaves time for a wrongly requested second load to finish and be counted before the handler,
    // which refers to a local, is removed.
    game.Frames(10);
    SceneManager::onSceneLoaded.Unsubscribe(counting);
    CHECK(loads == 1);
    // Fetched anew, since the script from before the reload belongs to the old scene.
    const Scenario& scenario = *FindScenario(*CurrentScene());
    CHECK(Triggered(scenario) == std::vector<std::string>{"init", "roof", "door1_open"});
    CHECK(ke::Vector3::Distance(PlayerPosition(*CurrentScene()), checkpoint0) < 0.3f);
    CHECK_FALSE(FindPlayerController(*CurrentScene())->isDead);
    CHECK_FALSE(Present(*CurrentScene(), "door1"));
    CHECK(log.errors.empty());
    for (const std::string& error : log.errors)
        WARN(error);
}
