// The level's costs, each beside a reference measured in the same run: frames on OpenGL at
// 1280 x 720 (llvmpipe through SDL's offscreen driver) against the empty frame B, a fixed step of
// the last three waves against a fixed step of the empty level, the level's load against the
// start scene's, the route's replay against real time and the state digest against a fixed step.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include "KEngine/Render/Camera.h"
#include "LevelStateDigest.h"
#include "LevelTestSupport.h"
#include "TestSupport.h"
#include "Gloamrun/CorpseRemoveSystem.h"
#include "Gloamrun/GameplaySceneScenario.h"
#include "Gloamrun/PlayerController.h"
#include "KEngine/GameObject.h"
#include "KEngine/Input/GlobalInputsState.h"
#include "KEngine/Render/Render.h"
#include "KEngine/Render/RenderSettings.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"
#include "KEngine/Tests/BenchmarkRun.h"

namespace fs = std::filesystem;
using Scenario = GameplaySceneScenario;

namespace
{
    using Clock = std::chrono::steady_clock;

    double Seconds(Clock::time_point since)
    {
        return std::chrono::duration<double>(Clock::now() - since).count();
    }

    double MedianMs(std::vector<double> seconds)
    {
        std::sort(seconds.begin(), seconds.end());
        return seconds[seconds.size() / 2] * 1e3;
    }

    int Samples(int measured)
    {
        return ke::test::SkipBenchmarks() ? 1 : measured;
    }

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

    // A whole rendered frame (begin, draw, submit), after a warm-up.
    double FrameMs(Render& render, int frames)
    {
        for (int i = 0; i < std::min(frames, 5); ++i)
        {
            render.BeginFrame();
            render.DrawMain();
            render.SubmitFrame();
        }
        return MedianOf(frames, [&render] {
            render.BeginFrame();
            render.DrawMain();
            render.SubmitFrame();
        });
    }

    // B: the same engine drawing nothing but its camera, without the optional passes.
    double EmptyFrameMs(Render& render, int frames)
    {
        RenderSettings& settings = *render.renderSettings;
        const bool zPrepass = settings.zPrepass, ssao = settings.ssao, disablePostProcess = settings.disablePostProcess;
        settings.zPrepass = settings.ssao = false;
        settings.disablePostProcess = true;
        const tinystl::shared_ptr<Scene> scene = CurrentScene();
        const ke::vector<tinystl::shared_ptr<GameObject>> objects = scene->GetAllGameObjects();
        for (const tinystl::shared_ptr<GameObject>& object : objects)
            if (!object->GetParent() && !object->GetComponent<Camera>())
                scene->SetGameObjectActive(object, false);
        const double ms = FrameMs(render, frames);
        for (const tinystl::shared_ptr<GameObject>& object : objects)
            if (!object->GetParent() && !object->GetComponent<Camera>())
                scene->SetGameObjectActive(object, true);
        settings.zPrepass = zPrepass;
        settings.ssao = ssao;
        settings.disablePostProcess = disablePostProcess;
        return ms;
    }

    void SetTriggered(Scenario& scenario, std::initializer_list<const char*> steps)
    {
        scenario.triggeredEvents.clear();
        for (const char* step : steps)
            scenario.triggeredEvents.push_back(ke::string(step));
    }

    const std::vector<std::string> godMode = {"scene=scenes/level.asset", "playerCanDie=false", "disableCheckpoints=true"};
}

TEST_CASE("Level frames on OpenGL at 1280 x 720 against the empty frame", "[!benchmark][gl]")
{
    // Mesa's GL driver stays loaded for the process: unloading it leaks inside the driver.
    static const bool glLoaded = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    REQUIRE(glLoaded);
    const fs::path assets = PrepareGameAssets("level-bench-frames");
    std::vector<std::string> keys = godMode;
    keys.insert(keys.end(), {"headless=false", "forcedInitialScreenWidth=1280", "forcedInitialScreenHeight=720"});
    RunningGame game(assets, keys, true);
    REQUIRE(game.started);
    game.Frames(3);
    Render& render = *Render::Get();
    const int frames = Samples(30);
    const double start = FrameMs(render, frames);
    const double empty = EmptyFrameMs(render, frames);
    std::printf("  %-44s %8.2f ms   empty frame B %7.2f ms   ratio %.2f B (limit 3 B)\n", "the start view", start, empty,
                start / empty);

    // The yard's 300 around the player.
    Scenario& scenario = *FindScenario(*CurrentScene());
    KillZombies(*CurrentScene());
    game.Frames(2);
    SetTriggered(scenario, {"init", "roof", "door1_open", "door1_close", "door2_open", "door2_close", "door3"});
    PlacePlayer(*CurrentScene(), ke::Vector3(34.63745f, 2.5f, 121.02752f));
    game.Frames(2);
    REQUIRE(scenario.IsTriggered(ke::string("door3_close")));
    PlacePlayer(*CurrentScene(), ke::Vector3(55.0f, 2.5f, 144.0f));
    game.Frames(Samples(90));
    CHECK(LivingZombies(*CurrentScene()) == 300);
    const double yard = FrameMs(render, frames);
    const double yardEmpty = EmptyFrameMs(render, frames);
    std::printf("  %-44s %8.2f ms   empty frame B %7.2f ms   ratio %.2f B (limit 5 B)\n", "the yard's 300 zombies", yard,
                yardEmpty, yard / yardEmpty);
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
    const double emptyStep = MedianOf(steps, [&game] { game.Frames(1); });

    // Steps 10 to 12 after the yard: 500 living zombies and the 100 corpses the cap keeps.
    Scenario& scenario = *FindScenario(*CurrentScene());
    SetTriggered(scenario, {"init", "roof", "door1_open", "door1_close", "door2_open", "door2_close", "door3"});
    PlacePlayer(*CurrentScene(), ke::Vector3(34.63745f, 2.5f, 121.02752f));
    game.Frames(2);
    KillZombies(*CurrentScene());
    game.Frames(10);
    PlacePlayer(*CurrentScene(), ke::Vector3(8.697355f, 2.5f, 155.04105f));
    game.Frames(5);
    REQUIRE(scenario.IsTriggered(ke::string("door4_close_3")));
    CHECK(LivingZombies(*CurrentScene()) == 500);
    CHECK(CorpseRemoveSystem::Get(CurrentScene())->corpses.size() == 100);
    const double wavesStep = MedianOf(steps, [&game] { game.Frames(1); });
    std::printf("  %-44s %8.3f ms   empty level step %7.3f ms   ratio %.1f (limit 4 ms)\n",
                "fixed step, 500 zombies and 100 corpses", wavesStep, emptyStep, wavesStep / emptyStep);

    double digestMs = MedianOf(Samples(200), [] { (void)level_digest::DigestLine(0, *CurrentScene()); });
    std::printf("  %-44s %8.4f ms   the same fixed step %7.3f ms   ratio %.3f (limit 0.1 ms)\n",
                "state digest of that step", digestMs, wavesStep, digestMs / wavesStep);

    const auto loadMs = [&game](const char* path) {
        return MedianOf(Samples(5), [&game, path] {
            const tinystl::shared_ptr<Scene> before = SceneManager::GetCurrentScene();
            REQUIRE(SceneManager::LoadScene(SceneManager::LoadSceneParams(ke::string(path))));
            while (SceneManager::GetCurrentScene() == before)
                game.Frames(1);
        });
    };
    const double level = loadMs("scenes/level.asset");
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
            RunningGame game(assets, {std::string("scene=") + scene, "disableCheckpoints=true"}, true);
            REQUIRE(game.started);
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
        for (frames = 1; driver.Next(*CurrentScene(), keys); ++frames)
        {
            keyboard.Hold(keys);
            game.Frames(1);
        }
        REQUIRE(FindPlayerController(*CurrentScene())->won);
    }
    Keyboard resting;
    dbg_readInputsFromFile = true;
    double seconds = 0.0;
    {
        RunningGame game(assets, godMode, true);
        REQUIRE(game.started);
        dbg_readInputsFromFile = true;
        const Clock::time_point start = Clock::now();
        game.Frames(frames);
        seconds = Seconds(start);
        CHECK(FindPlayerController(*CurrentScene())->won);
    }
    dbg_readInputsFromFile = false;
    const double played = frames / 60.0;
    std::printf("  %-44s %8.2f s    real time %7.2f s   %.1fx real time (limit at least 20x)\n", "route replayed headless",
                seconds, played, played / seconds);
}
