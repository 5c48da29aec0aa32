// The level played from the start to the goal. The recording run steers the player along the
// layout's route with keys and the mouse through the engine's input, clearing each wave with god
// mode's LSHIFT+K, and records the input to "temp/inputs.yaml"; a fresh process replays that file
// twice. Each run checks the level's rules on the way and writes a per-step state digest; the
// digests of the three runs are equal line for line.
//
// The record and replay cases are hidden: ctest runs them in order, in one shared folder.

#include <SDL.h>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include "LevelStateDigest.h"
#include "KEngine/Render/Camera.h"
#include "LevelTestSupport.h"
#include "TestSupport.h"
#include "Gloamrun/EnemyCreepController.h"
#include "Gloamrun/GameplaySceneScenario.h"
#include "Gloamrun/GloamrunGame.h"
#include "Gloamrun/Health.h"
#include "Gloamrun/RandomObjectSpawner.h"
#include "Gloamrun/PlayerController.h"
#include "Gloamrun/PostProcessingEffect.h"
#include "KEngine/GameObject.h"
#include "KEngine/KMath.h"
#include "KEngine/Input/GlobalInputsState.h"
#include "KEngine/Input/Input.h"
#include "KEngine/Input/InputDevices.h"
#include "KEngine/Render/Light.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"
#include "KEngine/Transform.h"

namespace fs = std::filesystem;
using Scenario = GameplaySceneScenario;

namespace
{
    // The recording case fills this folder and both replays read it back, so the three cases have
    // to agree on it and on the paths under it.
    constexpr const char* routeFolder = "level-route";
    constexpr const char* recordDigest = "temp/route-record.txt";
    // The number of frames of the recorded run, which each replay runs too.
    constexpr const char* recordLength = "temp/route-frames.txt";

    // Only names the folder and prepares nothing. A replay has to find the recording case's input
    // file, digest and frame count still in place, so it must not start from a fresh copy of the
    // assets.
    fs::path RouteFolder()
    {
        return fs::path(KELMIR_GAME_ASSETS_COPY) / routeFolder;
    }

    // One spawning step with the number of zombies it adds and the point they are laid out around.
    // The checks compare x and z of the center and leave the height alone.
    struct WaveRule
    {
        const char* step;
        int zombies;
        ke::Vector3 center;
    };

    // The level's rules, checked frame by frame on the recorded run and on each replay.
    class RouteObserver
    {
    public:
        // Call this once after every stepped frame, with the frame's index counted from 0. It
        // compares the script's list of triggered steps with what was seen before and hands each
        // new one to OnStep, then watches for the win.
        void Observe(int frame)
        {
            // There may be no current scene yet, in which case the frame is skipped and nothing is
            // marked as seen.
            const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
            if (!scene)
                return;
            Scenario& scenario = *FindScenario(*scene);
            // A loop rather than a single test, because one update can trigger several steps. They
            // are then handled in order and share the same frame number.
            while (seen < scenario.triggeredEvents.size())
                OnStep(*scene, scenario, scenario.triggeredEvents[seen++].c_str(), frame);
            PlayerController* player = FindPlayerController(*scene);
            // The negative start value latches the first frame on which the player has won; later
            // frames leave it alone.
            if (player->won && wonFrame < 0)
                wonFrame = frame;
            // Sampled on exactly one frame, 61 after the win, so the run has to continue at least
            // that long. Without a post-processing effect the value stays -1 and the check in
            // Verify fails.
            if (wonFrame >= 0 && frame == wonFrame + 61)
                fadeAfterASecond = player->postprocessingEffect ? player->postprocessingEffect->winScreenFade : -1.0f;
        }

        // Run once after the last frame. It works from plain numbers gathered by Observe, so the
        // game may already be gone.
        void Verify() const
        {
            // The 13 are init, roof, open and close for doors 1 and 2, door3, door3_close, door4,
            // the three door4_close waves and door5. The size of stepFrames is required before it
            // is indexed.
            CHECK(seen == 13);
            // Steps 10 to 12 spawn on three consecutive updates.
            REQUIRE(stepFrames.size() == 13);
            // Indices count from 0: 9, 10 and 11 are door4_close_1, door4_close_2 and
            // door4_close_3, and 12 is door5, after which the win has to come.
            CHECK(stepFrames[10] == stepFrames[9] + 1);
            CHECK(stepFrames[11] == stepFrames[10] + 1);
            CHECK(wonFrame > stepFrames[12]);
            INFO("won at frame " << wonFrame);
            // An exact comparison: the fade must have reached its full value by the sampled frame,
            // not merely be close to it.
            CHECK(fadeAfterASecond == 1.0f);
        }

        int wonFrame = -1;

    private:
        // The lamp is found by the door's tag plus "_light", for example "door3_light". It is a
        // separate object, so it can be looked up even after the door has left the scene.
        static Color LampOf(Scene& scene, const std::string& door)
        {
            const tinystl::shared_ptr<GameObject> lamp = scene.FindGameObjectByTag(ke::string((door + "_light").c_str()));
            REQUIRE(lamp);
            return lamp->GetComponent<PointLight>()->color;
        }

        // An open door is one whose object is absent from the scene, with a green lamp. A closed
        // door is present and its lamp is red.
        void CheckDoor(Scene& scene, const std::string& door, bool opened) const
        {
            INFO(door << (opened ? " opened" : " closed"));
            // The lookup result becomes true when the door exists, so it must differ from the
            // opened flag: present and closed passes, present and opened fails.
            CHECK(bool(scene.FindGameObjectByTag(ke::string(door.c_str()))) != opened);
            const Color lamp = LampOf(scene, door);
            CHECK(lamp.r == (opened ? 0.0f : 1.0f));
            CHECK(lamp.g == (opened ? 1.0f : 0.0f));
            CHECK(lamp.b == 0.0f);
        }

        // Relies on Zombies listing the new wave after the older zombies, in spawn order. Entry
        // zombiesBefore + i is then the zombie placed at point i of the pattern.
        void CheckWave(Scene& scene, const WaveRule& wave)
        {
            const std::vector<tinystl::shared_ptr<GameObject>> zombies = Zombies(scene);
            INFO(wave.step);
            // Stops the case here if the list is too short, since the loop below indexes it
            // without further checks.
            REQUIRE(int(zombies.size()) >= zombiesBefore + wave.zombies);
            for (int i = 0; i < wave.zombies; ++i)
            {
                // The pattern is two-dimensional and lies on the ground: its x is added to the
                // center's x and its y to the center's z.
                const ke::Vector2 offset = Scenario::SunflowerPattern(i, 0.5f);
                const ke::Vector3 at = zombies[size_t(zombiesBefore + i)]->transform()->GetPosition();
                CHECK(std::fabs(at.x - (wave.center.x + offset.x)) < 0.05f);
                CHECK(std::fabs(at.z - (wave.center.z + offset.y)) < 0.05f);
            }
            zombiesBefore += wave.zombies;
        }

        // Checks the rules of one step right after the frame that triggered it, while the new
        // zombies are still near their spawn points and the doors and lamps show the step's
        // result.
        void OnStep(Scene& scene, Scenario& scenario, const std::string& step, int frame)
        {
            INFO("step " << step << " at frame " << frame);
            stepFrames.push_back(frame);
            static const WaveRule waves[] = {
                {"init", 15, {-0.179f, 1, 26.682f}},
                {"roof", 40, {-6.3466f, 5, 46.4766f}},
                {"door2_close", 55, {15.708334f, 3, 124.26817f}},
                {"door3_close", 300, {55.265972f, 5, 152.82094f}},
                {"door4_close_1", 100, {-15.99447f, 5.6f, 148.37071f}},
                {"door4_close_2", 200, {0.1325413f, 3, 170.07346f}},
                {"door4_close_3", 200, {0.80054677f, 3, 182.22063f}},
            };
            // Earlier waves' corpses leave the scene oldest first: count from what is there.
            zombiesBefore = std::min(zombiesBefore, int(Zombies(scene).size()));
            // This step's 51 spawns are checked by number alone, as it has no row in the table and
            // so no single center to measure from.
            if (step == "door1_close")
            {
                CHECK(scenario.countSpawned - spawnedBefore == 51);
                zombiesBefore = int(Zombies(scene).size());
            }
            for (const WaveRule& wave : waves)
                if (step == wave.step)
                {
                    // The difference is taken against the count stored at the previous step. A
                    // spawning step therefore has to be the first one seen in its frame, or the
                    // earlier step would already have absorbed its spawns.
                    CHECK(scenario.countSpawned - spawnedBefore == wave.zombies);
                    // Takes the last entries of the list as the new wave. With the 15 zombies of
                    // init still present, roof gives 55 entries, and 55 - 40 = 15 is the index of
                    // its first zombie.
                    zombiesBefore = int(Zombies(scene).size()) - wave.zombies;
                    CheckWave(scene, wave);
                }
            // Updated for every step, spawning or not, so the next difference covers just what
            // came after this one.
            spawnedBefore = scenario.countSpawned;

            static const std::pair<const char*, int> openings[] = {{"door1_open", 1}, {"door2_open", 2}, {"door3", 3}, {"door4", 4}, {"door5", 5}};
            for (const auto& [name, door] : openings)
                if (step == name)
                {
                    CheckDoor(scene, "door" + std::to_string(door), true);
                    CHECK(Scenario::hasCheckpoint);
                    // Doors 1 to 4 save checkpoints 0 to 3. Door 5 saves none of its own, so min(5
                    // - 1, 3) expects checkpoint 3 to be still the last.
                    CHECK(Scenario::lastCheckpoint.idx == std::min(door - 1, 3));
                }
            // Door 4 closes with the first of its three waves, so the other two have no entry
            // here.
            static const std::pair<const char*, int> closings[] = {{"door1_close", 1}, {"door2_close", 2}, {"door3_close", 3}, {"door4_close_1", 4}};
            for (const auto& [name, door] : closings)
                if (step == name)
                    CheckDoor(scene, "door" + std::to_string(door), false);
        }

        // Index of the first triggered step not yet handled. It assumes the list only grows during
        // a run, which holds while the level is not reloaded.
        size_t seen = 0;
        int zombiesBefore = 0;
        int32_t spawnedBefore = 0;
        // Runs parallel to the script's triggered steps: entry n is the frame on which step n was
        // seen.
        std::vector<int> stepFrames;
        float fadeAfterASecond = -1.0f;
    };

    // The recording and the replays share these settings and differ in the digest's path alone.
    // Any other difference could change the simulation and make the digests part. The path is
    // relative to the assets folder.
    std::vector<std::string> RouteKeys(const std::string& digest)
    {
        return {"scene=scenes/level.asset", "playerCanDie=false", "disableCheckpoints=true", "stateDigest=" + digest};
    }

    // Needs a finished recording in the shared folder. It runs exactly as many frames as were
    // recorded, writes its own digest and applies the same rules as the recording did.
    void Replay(const std::string& digest)
    {
        const fs::path folder = RouteFolder();
        REQUIRE(fs::exists(folder / GlobalInputsState::recordPath));
        int frames = 0;
        // If the file is missing or unreadable, frames stays 0 and the requirement below stops the
        // case instead of replaying nothing.
        std::ifstream(folder / recordLength) >> frames;
        REQUIRE(frames > 100);
        ErrorCapture log;
        RouteObserver observer;
        // Replaces the real devices for the whole replay. The engine is handed a pointer to this
        // local, so it is taken back with SetDevices(nullptr) before the function ends.
        RestingMouse mouse;
        Input::SetDevices(&mouse);
        {
            // The inner block destroys the game before the read flag and the devices are put back,
            // so it does not run or shut down with half-restored settings.
            RunningGame game(folder, RouteKeys(digest), true);
            REQUIRE(game.started);
            // Set once the engine has read its debug variables, before the scene loads.
            dbg_readInputsFromFile = true;
            const auto start = std::chrono::steady_clock::now();
            game.Frames(1);
            // Confirms after the first frame that the recorder really reads the file. Otherwise
            // the run would continue with a resting mouse and fail much later, with a less clear
            // message.
            const GlobalInputsState* recorder = GlobalInputsState::Get(CurrentScene());
            REQUIRE(recorder);
            REQUIRE(recorder->IsReading());
            observer.Observe(0);
            // Starts at 1 because frame 0 has already run above. The total is then the stored
            // number of frames.
            for (int frame = 1; frame < frames; ++frame)
            {
                game.Frames(1);
                observer.Observe(frame);
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            WARN("replayed " << frames << " frames (" << frames / 60.0 << " s of play) in " << seconds << " s");
        }
        // A global that outlives the game, so it is cleared here to keep a later engine life in
        // the same process from reading the recording.
        dbg_readInputsFromFile = false;
        Input::SetDevices(nullptr);
        observer.Verify();
        CHECK(log.errors.empty());
        for (const std::string& error : log.errors)
            WARN(error);
    }
}

TEST_CASE("The route through the level is played and recorded", "[.route-record]")
{
    const fs::path folder = PrepareKeptGameAssets(routeFolder);
    ErrorCapture log;
    RouteObserver observer;
    {
        // Declared before the game and therefore destroyed after it, so the simulated devices
        // exist as long as the engine can ask for them.
        Keyboard keyboard;
        RunningGame game(folder, RouteKeys(recordDigest), true);
        REQUIRE(game.started);
        game.Frames(1);
        observer.Observe(0);
        RouteDriver driver;
        std::set<SDL_Scancode> keys;
        int frame = 1;
        // The driver looks at the current scene before each frame and fills in the keys to hold
        // for it. It returns false when the route is finished.
        for (; driver.Next(*CurrentScene(), keys); ++frame)
        {
            keyboard.Hold(keys);
            game.Frames(1);
            observer.Observe(frame);
        }
        // Releasing the keys keeps the last steering input from moving the player on. The 120
        // frames that follow are enough to reach the fade sample, 61 frames after the win.
        keyboard.Hold({});
        // A second after the win, to see the screen fade in.
        for (int i = 0; i < 120; ++i, ++frame)
        {
            game.Frames(1);
            observer.Observe(frame);
        }
        WARN("the route took " << frame << " frames");
        // Frame 0 ran before the loops and the counter was raised after each later frame, so its
        // value is now the number of frames run, which is what Replay expects.
        std::ofstream(folder / recordLength) << frame << "\n";
    }
    observer.Verify();
    // Read after the game has been destroyed. A missing recording fails the case as well, because
    // file_size throws for a file that does not exist.
    CHECK(fs::file_size(folder / GlobalInputsState::recordPath) > 0);
    CHECK(log.errors.empty());
    for (const std::string& error : log.errors)
        WARN(error);
}

TEST_CASE("The recorded route replays with the recorded state digest", "[.route-replay-1]")
{
    Replay("temp/route-replay-1.txt");
    // FirstDifference returns an empty string for equal files and otherwise a description, which
    // the failed check then prints.
    CHECK(level_digest::FirstDifference((RouteFolder() / recordDigest).string(), (RouteFolder() / "temp/route-replay-1.txt").string()) == "");
}

TEST_CASE("A second replay of the route gives the same state digest again", "[.route-replay-2]")
{
    Replay("temp/route-replay-2.txt");
    // Compared with the first replay, not with the recording, so that case must have run before.
    // If both cases pass, all three digests agree.
    CHECK(level_digest::FirstDifference((RouteFolder() / "temp/route-replay-1.txt").string(),
                                        (RouteFolder() / "temp/route-replay-2.txt").string()) == "");
}

namespace
{
    // What one zombie death did to the shared generator and the scene, seen from handlers of
    // creepDeath around the level script's: the first runs before it, the last after it.
    struct DeathRecord
    {
        // The generator's state around one death. The distance between the two values shows how
        // many numbers the death drew.
        uint64_t seedBefore = 0;
        uint64_t seedAfter = 0;
        size_t objectsBefore = 0;
        size_t objectsAfter = 0;
        ke::Vector3 zombieAt;
        // Objects the death added, a drop's children after it.
        std::vector<tinystl::shared_ptr<GameObject>> added;
    };
}

TEST_CASE("Shot with the start gun, each zombie of the first wave draws the drop table once and drops what it drew", "[level]")
{
    const fs::path folder = PrepareGameAssets("level-shooting");
    ErrorCapture log;
    Keyboard keyboard;
    RunningGame game(folder, {"scene=scenes/level.asset", "playerCanDie=false"}, true);
    REQUIRE(game.started);
    std::vector<DeathRecord> deaths;
    GameEvents* events = GameEvents::Get();
    REQUIRE(events);
    // Subscribed before the first frame, ahead of the level script. It notes the generator's state
    // and the number of objects before the script reacts to the death.
    const GameEventHandle before = events->creepDeath.Subscribe([&deaths](EnemyCreepController* zombie) {
        DeathRecord record;
        record.seedBefore = Random::GetSeed();
        record.objectsBefore = CurrentScene()->GetAllGameObjects().size();
        record.zombieAt = zombie->gameObject()->transform()->GetMatrix().GetColumn(3).xyz();
        deaths.push_back(record);
    });
    // This frame loads the scene and lets the script subscribe, so the second handler has to be
    // added after it and not before.
    game.Frames(1);
    const GameEventHandle after = events->creepDeath.Subscribe([&deaths](EnemyCreepController*) {
        // Completes the record that the first handler has just pushed. This pairs up correctly as
        // long as one death's handlers finish before the next death is raised.
        DeathRecord& record = deaths.back();
        record.seedAfter = Random::GetSeed();
        const auto& objects = CurrentScene()->GetAllGameObjects();
        record.objectsAfter = objects.size();
        // New objects are appended to the scene's list, so whatever stands past the old count was
        // added by this death.
        for (size_t i = record.objectsBefore; i < objects.size(); ++i)
            record.added.push_back(objects[i]);
    });
    Scenario& scenario = *FindScenario(*CurrentScene());
    REQUIRE(scenario.randomGun);
    // The trigger held, the cursor kept on the nearest living zombie.
    keyboard.Hold({SDL_SCANCODE_Z});
    // Ends at the fifteenth death or after 3600 frames, one minute of play at 60 frames a second,
    // so a player who stops hitting cannot hang the case.
    for (int frame = 0; frame < 60 * 60 && scenario.countDead < 15; ++frame)
    {
        const ke::Vector3 player = PlayerPosition(*CurrentScene());
        float nearest = 1e9f;
        for (const tinystl::shared_ptr<GameObject>& zombie : Zombies(*CurrentScene()))
        {
            const tinystl::shared_ptr<Health> health = zombie->GetComponent<Health>();
            const ke::Vector3 at = zombie->transform()->GetPosition();
            // Dead zombies stay in the list for a while as corpses. Without the health test the
            // cursor could stick to one of them.
            if (health && !health->IsDead() && ke::Vector3::Distance(at, player) < nearest)
            {
                nearest = ke::Vector3::Distance(at, player);
                // Recomputed every frame, since the zombies move and the camera may too. The half
                // unit of height aims at the body instead of the feet.
                keyboard.mouse.at = Camera::GetMain(CurrentScene())->WorldPointToScreen(at + ke::Vector3(0.0f, 0.5f, 0.0f));
            }
        }
        game.Frames(1);
    }
    keyboard.Hold({});
    // Both handlers hold a reference to the local list of deaths, so they are removed before it
    // goes away and before it is examined.
    events->creepDeath.Unsubscribe(before);
    events->creepDeath.Unsubscribe(after);
    REQUIRE(scenario.countDead == 15);
    REQUIRE(deaths.size() == 15);

    const RandomObjectSpawner& drops = *scenario.randomGun;
    float total = 0.0f;
    for (const PrefabWithWeight& entry : drops.availableObjects)
        total += entry.weight;
    int dropped = 0;
    for (const DeathRecord& death : deaths)
    {
        // One draw: the generator moved by one step, and the drop is the entry that draw chose.
        SplitMix64RandGenerator replayed;
        // Steps a separate generator once from the state before the death. No draw or a second one
        // would leave the shared generator in a different state.
        replayed.seed(death.seedBefore);
        replayed.next();
        CHECK(death.seedAfter == replayed.x);
        // Repeating the draw needs the shared generator, so its state is saved here and put back
        // afterwards. The check leaves no trace in it.
        const uint64_t current = Random::GetSeed();
        Random::SetSeed(death.seedBefore);
        const PrefabWithWeight& chosen = drops.Choose(Random::Range(0.0f, total));
        Random::SetSeed(current);
        // An entry without a prefab is a valid result meaning no drop, and then the death must not
        // have added any object.
        if (!chosen.prefab)
        {
            CHECK(death.objectsAfter == death.objectsBefore);
            continue;
        }
        ++dropped;
        REQUIRE_FALSE(death.added.empty());
        // The root of the drop comes first in the added objects, followed by its children. The
        // record holds shared pointers, so the drop can be read even if it has since left the
        // scene.
        const GameObject& drop = *death.added.front();
        CHECK(drop.tag == chosen.prefab->tag);
        CHECK(ke::Vector3::Distance(drop.transform()->GetPosition(), death.zombieAt) < 1e-4f);
        // Everything else the death added belongs to the drop.
        for (size_t i = 1; i < death.added.size(); ++i)
        {
            // Climbs from the object to its ancestors until it meets the drop or runs out of
            // parents. In the second case the pointer is null and the check fails.
            tinystl::shared_ptr<GameObject> up = death.added[i]->parent.lock();
            while (up && up.get() != &drop)
                up = up->parent.lock();
            CHECK(up.get() == &drop);
        }
    }
    WARN(dropped << " of 15 deaths dropped a pickup");
    CHECK(log.errors.empty());
    for (const std::string& error : log.errors)
        WARN(error);
}

TEST_CASE("The state digest names the step and the section where two runs part, and writes only under temp/", "[level]")
{
    const fs::path folder = PrepareGameAssets("level-digest");
    // Plays 40 frames in a new engine life. Passing -1 for movePlayerAt matches no frame, which
    // gives an undisturbed run.
    const auto run = [&folder](const std::string& digest, int movePlayerAt) {
        RunningGame game(folder, {"scene=scenes/level.asset", "disableCheckpoints=true", "stateDigest=" + digest}, true);
        REQUIRE(game.started);
        for (int frame = 0; frame < 40; ++frame)
        {
            // The player is shifted by one unit just before frame 20 is stepped, so the earlier
            // steps still agree with the undisturbed runs.
            if (frame == movePlayerAt)
                PlacePlayer(*CurrentScene(), PlayerPosition(*CurrentScene()) + ke::Vector3(1.0f, 0.0f, 0.0f));
            game.Frames(1);
        }
    };
    run("temp/same-a.txt", -1);
    run("temp/same-b.txt", -1);
    run("temp/moved.txt", 20);
    // The control: two undisturbed runs must agree, or the difference found below would prove
    // nothing about the moved player.
    const std::string same = level_digest::FirstDifference((folder / "temp/same-a.txt").string(), (folder / "temp/same-b.txt").string());
    CHECK(same == "");
    const std::string moved = level_digest::FirstDifference((folder / "temp/same-a.txt").string(), (folder / "temp/moved.txt").string());
    INFO(moved);
    // Searching backwards from position 0 can match at the very start only, so this tests for a
    // prefix.
    CHECK(moved.rfind("step ", 0) == 0);
    CHECK(moved.find("player") != std::string::npos);
    CHECK(moved.find("doors") == std::string::npos);
    CHECK(moved.find("lamps") == std::string::npos);

    // Five ways to miss the temp folder: upwards, upwards from inside it, an absolute path, the
    // folder itself without a file name, and a file beside it.
    for (const char* outside : {"../escape.txt", "temp/../escape.txt", "/tmp/kelmir-escape.txt", "temp/", "digest.txt"})
    {
        INFO(outside);
        ErrorCapture log;
        run(outside, -1);
        // The capture is new for each path and the run has 40 frames, so one error means that the
        // path is reported once and not at every step.
        REQUIRE(log.errors.size() == 1);
        CHECK(log.errors[0].find(outside) != std::string::npos);
    }
    CHECK_FALSE(fs::exists(folder.parent_path() / "escape.txt"));
    CHECK_FALSE(fs::exists(folder / "escape.txt"));
    CHECK_FALSE(fs::exists("/tmp/kelmir-escape.txt"));
    CHECK_FALSE(fs::exists(folder / "digest.txt"));
}

TEST_CASE("The state digest follows the components an object loses and gains between steps", "[level]")
{
    const fs::path folder = PrepareGameAssets("level-digest-components");
    RunningGame game(folder, {"scene=scenes/level.asset", "disableCheckpoints=true"}, true);
    REQUIRE(game.started);
    game.Frames(3);
    Scene& scene = *CurrentScene();
    // Recomputes the digest of the scene as it is now and returns one section's hash, or an empty
    // string if no section has that name.
    const auto section = [&scene](const char* name) {
        for (const auto& [key, hash] : level_digest::DigestSections(scene))
            if (key == name)
                return hash;
        return std::string();
    };
    const std::vector<tinystl::shared_ptr<GameObject>> zombies = Zombies(scene);
    REQUIRE(!zombies.empty());
    const std::string before = section("zombies");
    // No frame runs between the two calls, so a difference would mean that taking the digest
    // changes its own result.
    CHECK(section("zombies") == before);

    // The same number of components, the Health in another place.
    GameObject& zombie = *zombies.front();
    const tinystl::shared_ptr<Health> health = zombie.GetComponent<Health>();
    REQUIRE(health);
    const int32_t amount = health->amount;
    zombie.RemoveComponent(health);
    const tinystl::shared_ptr<Health> replacement = tinystl::make_shared<Health>();
    // The amount is the one value set differently, so the changed hash shows that the digest reads
    // the new component and not the removed one.
    replacement->amount = amount + 5;
    zombie.AddComponent(replacement);
    CHECK(section("zombies") != before);
    replacement->amount = amount;
    // With the old amount back the hash must match again, although the Health is another object
    // and now stands last among the components.
    CHECK(section("zombies") == before);

    // A plain object that takes a creep controller in place of a component is a zombie now.
    const tinystl::shared_ptr<GameObject> door = scene.FindGameObjectByTag(ke::string("door5"));
    REQUIRE(door);
    REQUIRE(!door->GetComponents().empty());
    // Removing one component before adding one keeps their number the same, so a digest that
    // noticed changes by counting alone would miss this.
    door->RemoveComponent(door->GetComponents().back());
    door->AddComponent(tinystl::make_shared<EnemyCreepController>());
    CHECK(section("zombies") != before);
}
