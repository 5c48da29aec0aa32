// The level's costs, each beside a reference measured in the same run: frames on OpenGL at
// 1280 x 720 (llvmpipe through SDL's offscreen driver) against the empty frame B, a fixed step of
// the last three waves against a fixed step of the empty level, the level's load against the
// start scene's, the route's replay against real time and the state digest against a fixed step.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include "KEngine/Render/Camera.h"
#include "KEngine/Render/Light.h"
#include "FrameTiming.h"
#include "LevelStateDigest.h"
#include "LevelTestSupport.h"
#include "TestSupport.h"
#include "Gloamrun/CorpseRemoveSystem.h"
#include "Gloamrun/GameplaySceneScenario.h"
#include "Gloamrun/PlayerController.h"
#include "KEngine/GameObject.h"
#include "KEngine/Input/GlobalInputsState.h"
#include "KEngine/Render/MeshRenderer.h"
#include "KEngine/Render/Render.h"
#include "KEngine/Render/RenderSettings.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"
#include "KEngine/Tests/BenchmarkRun.h"

namespace fs = std::filesystem;
using Scenario = GameplaySceneScenario;

using frame_timing::AgainstEmpty;
using frame_timing::BareFrameMs;
using frame_timing::EmptyFrameMs;
using frame_timing::FrameAgainstEmptyMs;
using frame_timing::FrameMs;
using frame_timing::MedianMs;

namespace
{
    using Clock = std::chrono::steady_clock;

    // The clock is steady, so a change of the system time cannot bend a measurement. The result is
    // in fractional seconds.
    double Seconds(Clock::time_point since)
    {
        return std::chrono::duration<double>(Clock::now() - since).count();
    }

    // With benchmarks skipped each measurement shrinks to one sample, so the cases still walk
    // through their setup and checks quickly.
    int Samples(int measured)
    {
        return ke::test::SkipBenchmarks() ? 1 : measured;
    }

    // The times go to MedianMs in seconds, and the callers print what it returns as milliseconds
    // without scaling it. The work runs once per sample on the live game, so work that steps the
    // game moves it on between samples.
    double MedianOf(int samples, const std::function<void()>& work)
    {
        std::vector<double> times;
        for (int i = 0; i < samples; ++i)
        {
            const Clock::time_point start = Clock::now();
            work();
            times.push_back(Seconds(start));
        }
        return MedianMs(times);
    }

    // The run's reference, measured once: the empty frame at the game's settings, with the bare
    // frame printed beside it.
    double MeasureEmptyFrame(Render& render, int frames)
    {
        const double empty = EmptyFrameMs(render, frames);
        const double bare = BareFrameMs(render, frames);
        std::printf("  %-44s %8.2f ms   (empty scene, the game's settings: the reference of the ratios)\n", "empty frame B",
                    empty);
        std::printf("  %-44s %8.2f ms   = %.2f B (empty scene without prepass, SSAO and post-processing)\n", "bare frame",
                    bare, bare / empty);
        return empty;
    }

    // The ratio rests on the empty frames timed in turns with the view, not on the B printed at
    // the start of the run. The limit is printed for the reader; passing it fails no check here.
    void PrintAgainstEmpty(const char* view, const AgainstEmpty& figure, int limit)
    {
        std::printf("  %-44s %8.2f ms   ratio %.2f B (limit %d B; against B %.2f ms measured in turns with it)\n", view,
                    figure.ms, figure.ratio, limit, figure.emptyMs);
    }

    // One part of the frame switched off and back on, to show what it costs.
    struct FramePart
    {
        const char* what;
        // Called with false to take the part out and with true to put it back, in that order.
        std::function<void(bool on)> set;
    };

    // The objects are looked up anew on each call, so switching back on relies on the tag lookup
    // finding inactive objects too. A tag without objects changes nothing, and the part then seems
    // to cost about 0 B.
    void SetTagActive(const char* tag, bool on)
    {
        const tinystl::shared_ptr<Scene> scene = CurrentScene();
        for (const tinystl::shared_ptr<GameObject>& object : scene->FindAllGameObjectByTag(ke::string(tag)))
            scene->SetGameObjectActive(object, on);
    }

    // Switches the shadows of the posed (skinned) meshes, the zombies' and the player's, off and
    // back on.
    void SetPosedShadowCastersActive(bool on)
    {
        // Remembers which casters the off call changed, so the on call restores just those. The
        // pointers own nothing: the renderers must outlive the time between the two calls.
        static std::vector<MeshRendererAbstract*> switchedOff;
        if (on)
        {
            for (MeshRendererAbstract* renderer : switchedOff)
                renderer->SetCastShadows(true);
            switchedOff.clear();
            return;
        }
        // Collecting comes first and switching second, so the set is not walked while
        // SetCastShadows may be changing it.
        for (Component* component : CurrentScene()->enabledShadowCasters.dense)
        {
            auto* renderer = static_cast<MeshRendererAbstract*>(component);
            // A mesh with bone matrices is a posed one; static casters keep their shadows, so the
            // difference in time is the posed meshes' alone.
            if (!renderer->bonesFinalMatrices.empty())
                switchedOff.push_back(renderer);
        }
        for (MeshRendererAbstract* renderer : switchedOff)
            renderer->SetCastShadows(false);
    }

    // The functions ask for the current scene when they are called, so the list is not tied to the
    // scene it was built in.
    std::vector<FramePart> FrameParts()
    {
        return {
            {"the sun's shadows", [](bool on) {
                 // The light itself keeps shining; what drops out is the drawing of its shadows.
                 for (DirLight* light : CurrentScene()->dirLights)
                     light->drawShadows = on;
             }},
            {"the door lamps", [](bool on) {
                 const ke::vector<PointLight*> lights = CurrentScene()->pointLights;
                 for (PointLight* light : lights)
                     light->SetEnabled(on);
             }},
            {"the level geometry", [](bool on) { SetTagActive("Level", on); }},
            {"the doors", [](bool on) {
                 for (const char* tag : {"door1", "door2", "door3", "door4", "door5"})
                     SetTagActive(tag, on);
             }},
            {"the hide plane", [](bool on) { SetTagActive("indoorHidePlane", on); }},
            {"the player", [](bool on) { SetTagActive("Player", on); }},
            {"the zombies", [](bool on) {
                 for (const tinystl::shared_ptr<GameObject>& zombie : Zombies(*CurrentScene()))
                     CurrentScene()->SetGameObjectActive(zombie, on);
             }},
            {"the posed meshes' shadows", &SetPosedShadowCastersActive},
            {"the HUD", [](bool on) { SetTagActive("Hud", on); }},
            {"the screen effect", [](bool on) { SetTagActive("ScreenEffect", on); }},
            {"post-processing", [](bool on) { Render::Get()->renderSettings->disablePostProcess = !on; }},
        };
    }

    // What each part of the frame costs: frames with and without it in turn, so that the load of a
    // shared machine falls on both alike.
    void PrintFrameParts(Render& render, int frames, double empty)
    {
        // Thirty frames over 5 rounds give 6 with the part and 6 without it per round. With one
        // frame and one round, each side still gets a frame.
        const int rounds = ke::test::SkipBenchmarks() ? 1 : 5;
        for (const FramePart& part : FrameParts())
        {
            std::vector<double> with, without;
            for (int round = 0; round < rounds; ++round)
            {
                with.push_back(FrameMs(render, std::max(frames / rounds, 1)));
                part.set(false);
                without.push_back(FrameMs(render, std::max(frames / rounds, 1)));
                // The part returns before the next round and the next part, so every "with"
                // measurement sees the whole frame again.
                part.set(true);
            }
            // Other load on the machine can only lengthen a frame, so the shortest round lies
            // nearest to the true cost. Noise can still make a cheap part come out slightly
            // negative. For example, 12 ms with it, 9 ms without it and an empty frame of 6 ms
            // print 0.50 B.
            const double withMs = *std::min_element(with.begin(), with.end());
            const double withoutMs = *std::min_element(without.begin(), without.end());
            std::printf("    %-42s %8.2f ms   with it %8.2f ms: it costs %.2f B\n", (std::string("without ") + part.what).c_str(),
                        withoutMs, withMs, (withMs - withoutMs) / empty);
        }
    }

    // Replaces the script's whole history: steps named here count as done, and those left out can
    // still fire. This lets a case jump to a late wave without playing the route.
    void SetTriggered(Scenario& scenario, std::initializer_list<const char*> steps)
    {
        scenario.triggeredEvents.clear();
        for (const char* step : steps)
            scenario.triggeredEvents.push_back(ke::string(step));
    }

    const std::vector<std::string> godMode = {"scene=scenes/level.asset", "playerCanDie=false", "disableCheckpoints=true"};
}

// Catch2 leaves cases tagged [!benchmark] out of a default run, so this one has to be asked for by
// name or tag.
TEST_CASE("Level frames on OpenGL at 1280 x 720 against the empty frame", "[!benchmark][gl]")
{
    // Mesa's GL driver stays loaded for the process: unloading it leaks inside the driver.
    static const bool glLoaded = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    // The GL library is tried only once SDL's video has started. If either fails, the case ends
    // here, before a game with a window is started.
    REQUIRE(glLoaded);
    const fs::path assets = PrepareGameAssets("level-bench-frames");
    std::vector<std::string> keys = godMode;
    keys.insert(keys.end(), {"headless=false", "forcedInitialScreenWidth=1280", "forcedInitialScreenHeight=720"});
    RunningGame game(assets, keys, true);
    REQUIRE(game.started);
    game.Frames(3);
    Render& render = *Render::Get();
    const int frames = Samples(30);
    const double empty = MeasureEmptyFrame(render, frames);
    const AgainstEmpty start = FrameAgainstEmptyMs(render, frames, Samples(5));
    PrintAgainstEmpty("the start view", start, 3);
    PrintFrameParts(render, frames, empty);

    // The yard's 300 around the player.
    Scenario& scenario = *FindScenario(*CurrentScene());
    // The zombies already in the level must be gone first, or they would add to the 300 counted
    // below.
    KillZombies(*CurrentScene());
    game.Frames(2);
    // The list stops at "door3", so "door3_close" is still open to fire when the player is put
    // into its sphere.
    SetTriggered(scenario, {"init", "roof", "door1_open", "door1_close", "door2_open", "door2_close", "door3"});
    PlacePlayer(*CurrentScene(), ke::Vector3(34.63745f, 2.5f, 121.02752f));
    game.Frames(2);
    // Without this step the yard's wave would not come, and the figures below would describe the
    // wrong scene.
    REQUIRE(scenario.IsTriggered(ke::string("door3_close")));
    PlacePlayer(*CurrentScene(), ke::Vector3(55.0f, 2.5f, 144.0f));
    // Gives the zombies time to move before the view is timed.
    game.Frames(Samples(90));
    CHECK(LivingZombies(*CurrentScene()) == 300);
    const AgainstEmpty yard = FrameAgainstEmptyMs(render, frames, Samples(5));
    PrintAgainstEmpty("the yard's 300 zombies", yard, 5);
    PrintFrameParts(render, frames, empty);
}

TEST_CASE("A fixed step of the last three waves, the level's load and the digest, headless", "[!benchmark]")
{
    const fs::path assets = PrepareGameAssets("level-bench-steps");
    RunningGame game(assets, godMode, true);
    REQUIRE(game.started);
    game.Frames(2);
    const int steps = Samples(60);
    KillZombies(*CurrentScene());
    game.Frames(10);
    // Taken before the waves are called up, since their zombies and corpses would weigh on the
    // reference.
    const double emptyStep = MedianOf(steps, [&game] { game.Frames(1); });

    // Steps 10 to 12 after the yard: 500 living zombies and the 100 corpses the cap keeps.
    Scenario& scenario = *FindScenario(*CurrentScene());
    SetTriggered(scenario, {"init", "roof", "door1_open", "door1_close", "door2_open", "door2_close", "door3"});
    PlacePlayer(*CurrentScene(), ke::Vector3(34.63745f, 2.5f, 121.02752f));
    game.Frames(2);
    // The yard's wave is called up just to be killed: its 300 bodies are more than the cap keeps,
    // which leaves the 100 corpses checked below.
    KillZombies(*CurrentScene());
    game.Frames(10);
    PlacePlayer(*CurrentScene(), ke::Vector3(8.697355f, 2.5f, 155.04105f));
    game.Frames(5);
    REQUIRE(scenario.IsTriggered(ke::string("door4_close_3")));
    CHECK(LivingZombies(*CurrentScene()) == 500);
    CHECK(CorpseRemoveSystem::Get(CurrentScene())->corpses.size() == 100);
    // The game advances with each sample, so this is the median over a stretch of the fight and
    // not one moment repeated.
    const double wavesStep = MedianOf(steps, [&game] { game.Frames(1); });
    std::printf("  %-44s %8.3f ms   empty level step %7.3f ms   ratio %.1f (limit 4 ms)\n",
                "fixed step, 500 zombies and 100 corpses", wavesStep, emptyStep, wavesStep / emptyStep);

    double digestMs = MedianOf(Samples(200), [] { (void)level_digest::DigestLine(0, *CurrentScene()); });
    std::printf("  %-44s %8.4f ms   the same fixed step %7.3f ms   ratio %.3f (limit 0.1 ms)\n",
                "state digest of that step", digestMs, wavesStep, digestMs / wavesStep);

    const auto loadMs = [&game](const char* path) {
        return MedianOf(Samples(5), [&game, path] {
            // Holding the old scene keeps its address from being reused, so a different pointer in
            // the loop below surely means a new scene. The switch comes during a later frame, and
            // those frames belong to the measured time.
            const tinystl::shared_ptr<Scene> before = SceneManager::GetCurrentScene();
            REQUIRE(SceneManager::LoadScene(SceneManager::LoadSceneParams(ke::string(path))));
            while (SceneManager::GetCurrentScene() == before)
                game.Frames(1);
        });
    };
    const double level = loadMs("scenes/level.asset");
    // The first sample here replaces the level and the later ones replace the start scene; the
    // median keeps that one odd sample from setting the figure.
    const double start = loadMs("scenes/start.asset");
    std::printf("  %-44s %8.2f ms   start scene load %7.2f ms   ratio %.1f (limit 500 ms)\n", "level load, assets loaded",
                level, start, level / start);
}

TEST_CASE("The level's first load in a new engine life against the start scene's", "[!benchmark]")
{
    const fs::path assets = PrepareGameAssets("level-bench-load");
    // The first frame of a life loads its scene and every asset the scene names.
    const auto firstFrameMs = [&assets](const char* scene) {
        std::vector<double> times;
        for (int i = 0; i < Samples(3); ++i)
        {
            // A new game per sample, destroyed at the end of the round, so no sample profits from
            // assets an earlier game had loaded.
            RunningGame game(assets, {std::string("scene=") + scene, "disableCheckpoints=true"}, true);
            REQUIRE(game.started);
            // The clock starts after the engine is up and is read before the game is torn down, so
            // neither counts as loading.
            const Clock::time_point start = Clock::now();
            game.Frames(1);
            times.push_back(Seconds(start));
            REQUIRE(SceneManager::GetCurrentScene());
        }
        return MedianMs(times);
    };
    const double level = firstFrameMs("scenes/level.asset");
    const double start = firstFrameMs("scenes/start.asset");
    std::printf("  %-44s %8.2f ms   start scene %7.2f ms   ratio %.1f (limit 500 ms)\n", "level load, first frame of a life",
                level, start, level / start);
}

// Two passes: RouteDriver first plays the route and its frames are counted, then a second game
// runs that many frames on input read from file, and only this one is timed.
TEST_CASE("The whole route replayed headless against real time", "[!benchmark]")
{
    const fs::path assets = PrepareGameAssets("level-bench-route");
    int frames = 0;
    {
        Keyboard keyboard;
        RunningGame game(assets, godMode, true);
        REQUIRE(game.started);
        game.Frames(1);
        RouteDriver driver;
        std::set<SDL_Scancode> keys;
        // Counting starts at 1 for the frame already run. If Next agrees three times, frames ends
        // at 4, the number of frames run in all.
        for (frames = 1; driver.Next(*CurrentScene(), keys); ++frames)
        {
            keyboard.Hold(keys);
            game.Frames(1);
        }
        REQUIRE(FindPlayerController(*CurrentScene())->won);
    }
    // No key is held on this keyboard, so the second pass gets its keys from the file.
    Keyboard resting;
    dbg_readInputsFromFile = true;
    double seconds = 0.0;
    {
        RunningGame game(assets, godMode, true);
        REQUIRE(game.started);
        // Set again after the start, so the timed frames read the file even if starting the game
        // changed the flag.
        dbg_readInputsFromFile = true;
        const Clock::time_point start = Clock::now();
        game.Frames(frames);
        seconds = Seconds(start);
        // A win after the same number of frames shows that the replay followed the route to its
        // end.
        CHECK(FindPlayerController(*CurrentScene())->won);
    }
    // The flag is global and would otherwise carry over into cases run later in this process.
    dbg_readInputsFromFile = false;
    // At 60 frames a second, 7200 frames are 120 s of play; replayed in 4 s, they print 30.0x.
    const double played = frames / 60.0;
    std::printf("  %-44s %8.2f s    real time %7.2f s   %.1fx real time (limit at least 20x)\n", "route replayed headless",
                seconds, played, played / seconds);
}
