// Costs of particles and decals, each beside a reference of the same run: the particle step
// beside a plain std::sort of as many distances, the light lists with 200 decals beside the
// same lists without them, and a frame with both on OpenGL beside the scene without them plus
// the empty frame B.
#include "RenderDrawTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include "KEngine/GameObject.h"
#include "KEngine/KTime.h"
#include "KEngine/Render/Camera.h"
#include "KEngine/Render/ParticleEmitter.h"
#include "KEngine/Render/ParticleSystem.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"
#include "TestSupport.h"

using draw_test::SceneText;
using render_test::RunningEngine;

namespace
{
    // When benchmarks are skipped, each measured body still runs once, so its code and its checks
    // are exercised.
    int Repeats(int measured) { return ke::test::SkipBenchmarks() ? 1 : measured; }

    // Times each call on its own and returns the middle time in milliseconds, which a few slow
    // outliers hardly move. For an even count it is the upper of the two middle values: with 200
    // runs, element 100 of the sorted times. `repeats` must be at least 1, or the index would
    // reach into an empty vector.
    template <class F>
    double MedianMs(int repeats, F&& f)
    {
        std::vector<double> times;
        for (int i = 0; i < repeats; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            f();
            times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        return times[times.size() / 2] * 1e3;
    }

    // The local pointers end with the function, so the reference holds only as long as the scene
    // keeps its camera object.
    const Camera& MainCamera()
    {
        const tinystl::shared_ptr<GameObject> object = SceneManager::GetCurrentScene()->FindGameObjectByTag("MainCamera");
        REQUIRE(object);
        const tinystl::shared_ptr<Camera> camera = object->GetComponent<Camera>();
        REQUIRE(camera);
        return *camera;
    }

    // Switches every object with the tag, where FindGameObjectByTag would yield just one. The
    // objects are gathered into a local list first, and the loop walks that list while it changes
    // the scene.
    void SetTaggedActive(const char* tag, bool active)
    {
        const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
        const ke::vector<tinystl::shared_ptr<GameObject>> objects = scene->GetAllGameObjects();
        for (const tinystl::shared_ptr<GameObject>& object : objects)
            if (object->tag == tag)
                scene->SetGameObjectActive(object, active);
    }

    // Spreads the emitters over a grid of 5 by 4 at depths 8 to 14; emitter 7, for example, stands
    // at (0, -1, 8). Each emits 100 particles per second that live one second, which settles at
    // about 100 alive, or 2,000 in all. Warming up beforehand reaches that state without waiting
    // for it.
    std::string TwentyEmitters()
    {
        SceneText scene;
        scene.Camera("[0, 0, 0]", "[0, 0, 0]");
        for (int i = 0; i < 20; ++i)
            scene.Emitter("[" + std::to_string(i % 5 - 2) + ", " + std::to_string(i / 5 - 2) + ", " +
                              std::to_string(8 + i % 7) + "]",
                          i % 2 ? "resources/materials/smoke.asset$0" : "resources/materials/sparks.asset$0",
                          "  preWarmUp: true\n  emissionPerSecond: 100\n  lifetime: 1\n  initialVelocity:\n"
                          "    mean: [0, 0.5, 0]\n    randomness: 0.5\n    type: 1\n");
        return scene.Build();
    }

    // Lays 20 columns by 10 rows on the ground below a camera that looks straight down from 20
    // units. Decal 25, for example, lands at x = 5 - 10 = -5 and z = 1 - 5 = -4.
    std::string TwoHundredDecals()
    {
        SceneText scene;
        scene.Camera("[0, 20, 0]", "[90, 0, 0]");
        for (int i = 0; i < 200; ++i)
            scene.Decal("[" + std::to_string(float(i % 20 - 10)) + ", 0, " + std::to_string(float(i / 20 - 5)) + "]",
                        "[90, 0, 0]", "[1, 1, 1]", "  parameters: resources/decals/bulletHole.asset$0\n");
        return scene.Build();
    }
}

TEST_CASE("Particles on the CPU: 2,000 particles of 20 emitters simulated, built and sorted", "[!benchmark]")
{
    ScratchDir scratch;
    draw_test::WriteTree(draw_test::NoopSettings(), TwentyEmitters());
    RunningEngine running({});
    REQUIRE(running.started);
    running.Tick(2);
    // Capturing is switched off while measuring so that recording the calls does not count as
    // their cost.
    kgfx::setNoopCaptureEnabled(false);
    const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
    ParticleSystem& system = *static_cast<ParticleSystem*>(scene->GetSystem(ParticleSystem::TypeOf()));
    const Camera& camera = MainCamera();
    Render& render = *Render::Get();
    size_t particles = 0;
    const double step = MedianMs(Repeats(200), [&] {
        // The engine does not tick inside the measurement, so the clock is moved on by hand before
        // the emitters update.
        TimeClock::Update(ClockSettings{1.0f, 60});
        // Reset in each pass, so after the last one it holds the particles of a single step and
        // not a sum. The reference sort takes its size from it.
        particles = 0;
        for (ParticleEmitter* emitter : system.emitters)
        {
            emitter->Update();
            particles += emitter->particles.size();
        }
        system.Draw(camera);
    });
    render.BeginFrame();
    render.SubmitFrame();
    kgfx::setNoopCaptureEnabled(true);

    // The fixed seed gives the same sequence of distances in each run.
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> distance(0.0f, 400.0f);
    std::vector<float> source(particles);
    for (float& d : source)
        d = distance(generator);
    const double sortOnly = MedianMs(Repeats(200), [&] {
        // Each pass sorts a fresh copy, because sorting the already sorted list again would be a
        // different job. The copying is part of the measured time.
        std::vector<float> copy = source;
        std::sort(copy.begin(), copy.end(), std::greater<float>());
    });
    std::printf("  %-44s %8.3f ms   std::sort of %zu floats %7.3f ms   ratio %.1f (limit 1 ms)\n",
                "20 emitters: update, cull, sort, build", step, particles, sortOnly, step / sortOnly);
    // Leaves room below the nominal 2,000 for particles that have just expired, but fails if the
    // emitters did not fill up and the timing would mean little.
    CHECK(particles > 1900);
}

TEST_CASE("Light lists on the CPU with 200 decals in view", "[!benchmark]")
{
    ScratchDir scratch;
    draw_test::WriteTree(draw_test::NoopSettings(), TwoHundredDecals());
    RunningEngine running({});
    REQUIRE(running.started);
    running.Tick(1);
    kgfx::setNoopCaptureEnabled(false);
    Render& render = *Render::Get();
    const Camera& camera = MainCamera();
    const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
    REQUIRE(scene->decals.size() == 200);
    // Each call gets a frame of its own, so both measurements include the same cost of beginning
    // and submitting one.
    const auto prepare = [&] {
        render.BeginFrame();
        render.PrepareLights(render.GetMainRenderData(), camera, camera, scene, true);
        render.SubmitFrame();
    };
    const double withDecals = MedianMs(Repeats(50), prepare);
    // The same engine, scene and camera go on without the decals, so the two figures differ by
    // what the decals add.
    SetTaggedActive("Decal", false);
    const double without = MedianMs(Repeats(50), prepare);
    kgfx::setNoopCaptureEnabled(true);
    std::printf("  %-44s %8.3f ms   without decals %7.3f ms   ratio %.1f (limit 1 ms)\n",
                "PrepareLights, 200 decals in view", withDecals, without, withDecals / without);
}

TEST_CASE("A frame with decals and particles on OpenGL at 1280 x 720", "[!benchmark][gl]")
{
    render_test::KeepGlDriverLoaded();
    ScratchDir scratch;
    draw_test::WriteTree(draw_test::GlSettings(1280, 720), "", 1280, 720, "scenes/effects.asset");
    RunningEngine running({});
    REQUIRE(running.started);
    running.Tick(3);
    Render& render = *Render::Get();
    const auto frame = [&render] {
        render.BeginFrame();
        render.DrawMain();
        render.SubmitFrame();
    };
    // Each figure after a few frames of warm-up (programs, atlases and buffers settle).
    const int frames = Repeats(30);
    const auto measure = [&] {
        // The result is dropped on purpose: these frames are the warm-up for the figure returned
        // next.
        MedianMs(Repeats(5), frame);
        return MedianMs(frames, frame);
    };
    const char* effects[] = {"BulletHole", "Smoke", "Sparks"};
    const double withEffects = measure();
    // Nothing is switched on again between the measurements. Each one draws less than the one
    // before, so their order cannot be changed without resetting the scene.
    SetTaggedActive("Smoke", false);
    const double withoutSmoke = measure();
    for (const char* tag : effects)
        SetTaggedActive(tag, false);
    const double scene = measure();
    SetTaggedActive("Ground", false);
    SetTaggedActive("Sun", false);
    const double empty = measure();
    // The ratio sets the full frame against the sum of the two references: 6 ms with effects, 4 ms
    // without and 2 ms empty would give 6 / (4 + 2) = 1. The limit is only printed, no check
    // depends on it.
    std::printf("  %-44s %8.2f ms   scene without them %7.2f ms + empty frame B %7.2f ms   ratio %.2f (limit 1)\n",
                "effects scene: 3 decals, 2 emitters", withEffects, scene, empty, withEffects / (scene + empty));
    std::printf("  %-44s %8.2f ms\n", "  of which without the smoke", withoutSmoke);
}
