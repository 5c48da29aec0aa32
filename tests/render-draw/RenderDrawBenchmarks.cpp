// Frame times of scene drawing, each beside the empty frame B of the same run and as a ratio to it;
// among them a crowd of 300 skinned zombies. B is the engine drawing an empty scene (only its
// camera) at default settings: the fixed cost of a frame. The bare frame (the same without
// prepass, occlusion or post-processing) is printed beside it.
#include "RenderDrawTestSupport.h"
#include "FrameTiming.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include "Gloamrun/PostProcessingEffect.h"
#include "KEngine/GameObject.h"
#include "KEngine/Render/Camera.h"
#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/Graphics.h"
#include "KEngine/Render/InstancedMeshRenderer.h"
#include "KEngine/Render/Light.h"
#include "KEngine/Render/MeshRenderer.h"
#include "KEngine/Render/RenderEvents.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"
#include "TestSupport.h"

using draw_test::SceneText;
using render_test::RunningEngine;
using namespace frame_timing;

namespace
{
    // Frames per figure: one when the run only checks that the cases work.
    int MeasuredFrames()
    {
        // A skipped benchmark still draws one frame per figure, so every case runs through its
        // engine and its REQUIREs; the printed times then rest on a single sample.
        return ke::test::SkipBenchmarks() ? 1 : 30;
    }

    // Rounds of a figure measured in turns with B.
    int MeasuredRounds()
    {
        return ke::test::SkipBenchmarks() ? 1 : 5;
    }

    // The run's reference, measured once in an engine at default settings.
    struct EmptyFrame
    {
        double defaultMs = 0.0;
        double bareMs = 0.0;
    };

    // Takes both figures in the caller's engine, so they hold for that engine's settings. The bare
    // figure is only printed here; both callers keep defaultMs alone, as the divisor of their
    // ratios.
    EmptyFrame MeasureEmptyFrame(Render& render, int frames)
    {
        EmptyFrame empty;
        empty.defaultMs = EmptyFrameMs(render, frames);
        empty.bareMs = BareFrameMs(render, frames);
        std::printf("  %-44s %8.2f ms   (empty scene, default settings: the reference of the ratios)\n", "empty frame B",
                    empty.defaultMs);
        std::printf("  %-44s %8.2f ms   = %.2f B (empty scene without prepass, SSAO and post-processing)\n",
                    "bare frame", empty.bareMs, empty.bareMs / empty.defaultMs);
        return empty;
    }

    // Lays boxes out in rows of 25 and lights in rows of 16, so a larger count adds rows in +z and
    // leaves the width as it is. The same counts give the same text, which keeps the figures
    // comparable between runs.
    std::string ManyRenderers(int renderers, int lights)
    {
        SceneText scene;
        scene.Camera("[0, 25, -25]", "[45, 0, 0]").DirLight("[50, -30, 0]", 1.0f);
        for (int i = 0; i < renderers; ++i)
        {
            // Integer division and remainder turn i into a column and a row. i = 0 gives x = -12,
            // z = -10 and a box at (-18, 0.5, -15); i = 499 gives x = 12, z = 9 and a box at (18,
            // 0.5, 13.5). With 1000 renderers the last row lies at z = 43.5.
            const int x = i % 25 - 12, z = i / 25 - 10;
            scene.Box("[" + std::to_string(x * 1.5f) + ", 0.5, " + std::to_string(z * 1.5f) + "]", "[1, 1, 1]");
        }
        for (int i = 0; i < lights; ++i)
        {
            // 64 lights fill four rows, from z = -16 to z = -10; 256 fill sixteen, up to z = 14.
            // At 2 apart with a radius of 3, neighbouring lights overlap.
            const int x = i % 16 - 8, z = i / 16 - 8;
            scene.PointLight("[" + std::to_string(x * 2.0f) + ", 1.5, " + std::to_string(z * 2.0f) + "]", 3.0f, 2.0f);
        }
        return scene.Build();
    }
}

// In Catch2 the tag [!benchmark] keeps a case out of a default run, so it has to be asked for by
// name or tag. The limits are printed beside the ratios for the reader; no assertion compares
// against them.
TEST_CASE("Scene frames on OpenGL at 1280 x 720 against the empty frame", "[!benchmark][gl]")
{
    render_test::KeepGlDriverLoaded();
    struct Case
    {
        const char* what;
        std::string settingsExtra;
        std::string scene;
        // Used only when scene is empty, since WriteTree prefers the scene text.
        const char* startScene;
        double limit;
    };
    // The first case runs at default settings: B is measured in its engine.
    const Case cases[] = {
        {"start scene, default settings", "", "", "scenes/start.asset", 3.0},
        {"start scene, depth prepass and SSAO", "  zPrepass: true\n  ssao: true\n  ssaoDownsample: 1\n", "", "scenes/start.asset", 5.0},
        {"500 renderers, 64 point lights", "", ManyRenderers(500, 64), "", 5.0},
    };
    // Lives outside the loop because B is measured once, in the first case, and divides the times
    // of the later ones too.
    double empty = 0.0;
    // Taken by reference because the test for the first case compares addresses. With a copy the
    // comparison would never hold, B would stay 0 and the ratios would be divisions by zero.
    for (const Case& c : cases)
    {
        // Declared before the engine so that it is destroyed after it: locals go in reverse order,
        // and the engine runs on the files of this directory.
        ScratchDir scratch;
        draw_test::WriteTree(draw_test::GlSettings(1280, 720, c.settingsExtra), c.scene, 1280, 720, c.startScene);
        RunningEngine running({});
        REQUIRE(running.started);
        running.Tick(3);
        Render& render = *Render::Get();
        // B is measured in whichever case stands first, under that case's settings. Another case
        // put at the front would change the reference of the whole table.
        if (&c == &cases[0])
            empty = MeasureEmptyFrame(render, MeasuredFrames()).defaultMs;
        const double drawn = FrameMs(render, MeasuredFrames());
        std::printf("  %-44s %8.2f ms   ratio %.2f B (limit %.0f B)\n", c.what, drawn, drawn / empty, c.limit);
    }
}

TEST_CASE("Scene draw on the CPU: 1000 renderers and 256 point lights on the Noop layer", "[!benchmark]")
{
    ScratchDir scratch;
    draw_test::WriteTree(draw_test::NoopSettings(), ManyRenderers(1000, 256));
    RunningEngine running({});
    REQUIRE(running.started);
    running.Tick(1);
    // Recording a capture would add its own cost to each draw, so it is off while the draws are
    // timed and switched on again after the loops for the tests that read captures.
    kgfx::setNoopCaptureEnabled(false);
    Render& render = *Render::Get();
    // The three calls of one whole frame, the same as in DrawSceneCaptured. SubmitFrame is part of
    // it, so its CPU cost counts in both figures.
    const auto drawOnce = [&render] {
        render.BeginFrame();
        render.DrawSceneToTexture(render.GetMainRenderData(), Render::DrawSceneParams());
        render.SubmitFrame();
    };
    // Samples are seconds, the unit of std::chrono::duration<double>; they are printed through
    // MedianMs, so a single slow draw hardly moves a figure.
    std::vector<double> drawn, empty;
    const int draws = ke::test::SkipBenchmarks() ? 1 : 25;
    // The switch is made outside the timed part. All full draws come first and then all empty
    // ones, so the contents change only once between the two series.
    SetSceneContentActive(true);
    for (int i = 0; i < draws; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        drawOnce();
        drawn.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    SetSceneContentActive(false);
    for (int i = 0; i < draws; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        drawOnce();
        empty.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    kgfx::setNoopCaptureEnabled(true);
    std::printf("  %-44s %8.3f ms   empty scene draw B %7.3f ms   ratio %.1f B (limit 2 ms)\n",
                "DrawSceneToTexture, 1000 renderers, 256 lights", MedianMs(drawn), MedianMs(empty),
                MedianMs(drawn) / MedianMs(empty));
}

TEST_CASE("Shadows and instancing on OpenGL at 1280 x 720 against the empty frame", "[!benchmark][gl]")
{
    render_test::KeepGlDriverLoaded();
    const int frames = MeasuredFrames();
    // The empty scene draws no shadows: B of this engine is B at default settings.
    double empty = 0.0;
    {
        // This block ends the first engine and its scratch directory before the second pair is
        // created below. Only empty is carried out of it, as the reference for the cubes.
        ScratchDir scratch;
        draw_test::WriteTree(draw_test::GlSettings(1280, 720, "  drawStaticShadowsEveryFrame: false\n"), "", 1280, 720,
                             "scenes/start.asset");
        RunningEngine running({});
        REQUIRE(running.started);
        running.Tick(3);
        Render& render = *Render::Get();
        const tinystl::shared_ptr<GameObject> sun = SceneManager::GetCurrentScene()->FindGameObjectByTag("Sun");
        REQUIRE(sun);
        DirLight& light = *sun->GetComponent<DirLight>();
        empty = MeasureEmptyFrame(render, frames).defaultMs;
        // The next three figures come from one engine and one scene and change one switch at a
        // time: shadows off, shadows on with the static ones kept as the settings text asks, then
        // static shadows drawn every frame. Their differences are therefore the cost of the
        // shadows alone.
        light.drawShadows = false;
        const double unshadowed = FrameMs(render, frames);
        light.drawShadows = true;
        const double cached = FrameMs(render, frames);
        render.renderSettings->drawStaticShadowsEveryFrame = true;
        const double everyFrame = FrameMs(render, frames);
        std::printf("  %-44s %8.2f ms   ratio %.2f B\n", "start scene without shadows", unshadowed, unshadowed / empty);
        // The shadow cost is the difference to the unshadowed scene, in units of B. With B = 2 ms,
        // 4 ms unshadowed and 6 ms cached it is (6 - 4) / 2 = 1.0 B, under the limit of 1.5 B.
        std::printf("  %-44s %8.2f ms   = scene + %.2f B (limit scene + 1.5 B)\n", "start scene, shadows, static cache",
                    cached, (cached - unshadowed) / empty);
        // Also measured from the unshadowed scene and not from the cached figure, so it holds the
        // whole shadow cost.
        std::printf("  %-44s %8.2f ms   = scene + %.2f B (limit scene + 3 B)\n", "start scene, static shadows every frame",
                    everyFrame, (everyFrame - unshadowed) / empty);
    }

    ScratchDir scratch;
    // The scene holds just a camera and a shadow-casting light, so the instanced cubes added below
    // are its only geometry.
    draw_test::WriteTree(draw_test::GlSettings(1280, 720),
                         SceneText().Camera("[0, 25, -25]", "[45, 0, 0]").ShadowedDirLight("[50, -30, 0]", 1.0f).Build(),
                         1280, 720);
    RunningEngine running({});
    REQUIRE(running.started);
    running.Tick(3);
    Render& render = *Render::Get();
    InstancedMeshRenderer cubes;
    // Mesh and material are set before Init, and the instances are added after it.
    cubes.mesh = render.defaultAssets->unitCube;
    cubes.material = render.defaultAssets->mainInstancedMaterial;
    REQUIRE(cubes.Init(SceneManager::GetCurrentScene()));
    for (int i = 0; i < 10000; ++i)
    {
        InstancedMeshRenderer::InstanceInfo info;
        // Starting from the identity keeps the off-diagonal entries zero; writing 0.2 on the
        // diagonal gives a uniform scale without rotation.
        ke::Matrix3 small = ke::Matrix3::Identity();
        for (int axis = 0; axis < 3; ++axis)
            small(axis, axis) = 0.2f;
        // A grid of 100 x 100 cubes, 0.4 apart and 0.2 wide, so gaps as wide as a cube remain. i =
        // 0 lies at (-20, 0.1, -20), i = 9999 at (19.6, 0.1, 19.6).
        info.transform = ke::AffineTransform(small,
                                             ke::Vector3(float(i % 100) * 0.4f - 20.0f, 0.1f, float(i / 100) * 0.4f - 20.0f));
        cubes.EmplaceBack(info);
    }
    const double instanced = FrameMs(render, frames);
    // The same instances are drawn again, so the gap between the two figures is what their shadow
    // casting costs.
    cubes.SetCastShadowsEnabled(false);
    const double unshadowed = FrameMs(render, frames);
    // The test made this renderer itself, outside the scene text, so it also ends what Init began,
    // while the engine is still running.
    cubes.Term();
    std::printf("  %-44s %8.2f ms   ratio %.2f B (limit 5 B)\n", "10,000 instanced cubes, shadowed", instanced,
                instanced / empty);
    std::printf("  %-44s %8.2f ms   ratio %.2f B\n", "10,000 instanced cubes, no shadow casting", unshadowed,
                unshadowed / empty);
}

TEST_CASE("Instances on the CPU: 10,000 updated and submitted on the Noop layer", "[!benchmark]")
{
    ScratchDir scratch;
    draw_test::WriteTree(draw_test::NoopSettings(), SceneText().Camera("[0, 25, -25]", "[45, 0, 0]").Build());
    RunningEngine running({});
    REQUIRE(running.started);
    running.Tick(1);
    kgfx::setNoopCaptureEnabled(false);
    Render& render = *Render::Get();
    const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
    ICamera& camera = *scene->cameras[0];
    // The test calls cubes.Draw directly instead of drawing the scene, so it prepares the camera
    // for the view size by hand.
    camera.OnBeforeRender(ke::Vector2Int(1280, 720));
    InstancedMeshRenderer cubes;
    cubes.mesh = render.defaultAssets->unitCube;
    cubes.material = render.defaultAssets->mainInstancedMaterial;
    REQUIRE(cubes.Init(scene));
    ke::vector<int> ids;
    for (int i = 0; i < 10000; ++i)
    {
        int id = -1;
        // The index handed out for each instance is kept and used for the updates, so the loop
        // below does not assume that indices run from 0 to 9999.
        cubes.EmplaceBackOutIndex(id, InstancedMeshRenderer::InstanceInfo{
                                          ke::AffineTransform(ke::Matrix3::Identity(), ke::Vector3(float(i % 100), 0.0f, float(i / 100))),
                                          Color(1.0f, 1.0f, 1.0f, 1.0f)});
        ids.push_back(id);
    }
    const int rounds = ke::test::SkipBenchmarks() ? 1 : 50;
    std::vector<double> updated, copied;
    // 480,000 bytes, allocated before the rounds so that the allocation stays out of the copy
    // time. The memcpy reads target.size() bytes from cubes.instances, so this size and the number
    // of instances above have to change together.
    std::vector<uint8_t> target(10000 * 48);
    for (int r = 0; r < rounds; ++r)
    {
        // Beginning the frame and taking a view id stay outside the timing, as does SubmitFrame at
        // the end: the figure covers only writing the instances and the Draw call.
        render.BeginFrame();
        const kgfx::ViewId view = render.GetNextFreeViewId("instances");
        const auto start = std::chrono::steady_clock::now();
        // One float per instance is written through the index lookup, so the lookup is part of the
        // cost. The value follows the round, 0.07 in round 7, so the data differ from the round
        // before.
        for (int id : ids)
            cubes.GetInstanceByIndex(id).transform.data_[1].w = float(r) * 0.01f;
        cubes.Draw(view, camera, &Render::GetShader, RenderDebugDrawType::None, true, false);
        updated.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Reference: copying the same instance bytes once, the least any upload does.
        const auto copyStart = std::chrono::steady_clock::now();
        std::memcpy(target.data(), cubes.instances.data(), target.size());
        copied.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - copyStart).count());
        render.SubmitFrame();
    }
    cubes.Term();
    kgfx::setNoopCaptureEnabled(true);
    std::printf("  %-44s %8.3f ms   memcpy of the instance bytes %7.3f ms   ratio %.1f (limit 1 ms)\n",
                "10,000 instances updated and submitted", MedianMs(updated), MedianMs(copied),
                MedianMs(updated) / MedianMs(copied));
}

TEST_CASE("The game's screen effect blit on OpenGL at 1280 x 720 against the empty frame", "[!benchmark][gl]")
{
    render_test::KeepGlDriverLoaded();
    const int frames = MeasuredFrames();
    ScratchDir scratch;
    const std::string scene = SceneText()
                                  .Camera("[0, 25, -25]", "[45, 0, 0]")
                                  .Object("effect", "  pos: [0, 0, 0]\n", "PostProcessingEffect",
                                          "  enabled: true\n  material: resources/materials/postProcessingEffect.asset$0\n")
                                  .Build();
    draw_test::WriteTree(draw_test::GlSettings(1280, 720), scene, 1280, 720);
    RunningEngine running({});
    REQUIRE(running.started);
    running.Tick(3);
    Render& render = *Render::Get();
    const tinystl::shared_ptr<GameObject> object = SceneManager::GetCurrentScene()->FindGameObjectByTag("effect");
    REQUIRE(object);
    PostProcessingEffect& effect = *object->GetComponent<PostProcessingEffect>();
    effect.intensity = 0.5f;
    effect.winScreenFade = 0.5f;
    // Reference: the engine's plain copy blit of the game view, added at the same point of the frame.
    bool copyOn = false;
    // Stays subscribed through all four kinds of frame and draws only while copyOn is set, so the
    // cost of the callback itself falls on each of them.
    const GameEventHandle copy = RenderEvents::Get()->onGameViewRendered.Subscribe([&render, &copyOn](Render&) {
        if (copyOn)
            Graphics::BlitGameView(render.defaultAssets->simpleBlitMat);
    });
    // The four kinds of frame in turn, so that a change of the machine's load falls on all alike,
    // each timed until it is drawn. With the effect off the scene holds only its camera, so the
    // frame without it is B; the bare frame turns the optional passes off as well.
    std::vector<double> bareTimes, emptyTimes, withTimes, copyTimes;
    // Each pass draws one frame of each kind. With 30 frames asked for, 60 passes are measured
    // after the warm-up ones, whose times are dropped.
    for (int i = 0; i < 2 * frames + WarmUpFrames(frames); ++i)
    {
        const bool measured = i >= WarmUpFrames(frames);
        // The scene text enables the effect, so the first pass needs this before its bare frame.
        effect.enabled = false;
        const OptionalPasses saved = TurnOffOptionalPasses(*render.renderSettings);
        const double bareFrame = OneFrameSeconds(render, true);
        // Restored before the next frame, which is B and needs the optional passes at their own
        // settings.
        RestoreOptionalPasses(*render.renderSettings, saved);
        const double emptyFrame = OneFrameSeconds(render, true);
        effect.enabled = true;
        const double effectFrame = OneFrameSeconds(render, true);
        // Off again before the copy is switched on, so that the frame holds one extra blit and not
        // two.
        effect.enabled = false;
        copyOn = true;
        const double copyFrame = OneFrameSeconds(render, true);
        copyOn = false;
        if (measured)
        {
            bareTimes.push_back(bareFrame);
            emptyTimes.push_back(emptyFrame);
            withTimes.push_back(effectFrame);
            copyTimes.push_back(copyFrame);
        }
    }
    // The callback holds references to render and copyOn, a local of this test, so it must be gone
    // before the test returns.
    RenderEvents::Get()->onGameViewRendered.Unsubscribe(copy);
    const double bare = MedianMs(bareTimes), empty = MedianMs(emptyTimes), with = MedianMs(withTimes),
                 withCopy = MedianMs(copyTimes);
    std::printf("  %-44s %8.2f ms   empty frame B %7.2f ms   ratio %.2f B\n", "bare frame (no optional passes)", bare,
                empty, bare / empty);
    // A blit's cost is its frame minus B. With B = 2.0 ms, 2.5 ms with the effect and 2.4 ms with
    // the copy, the effect takes 0.5 ms or 0.25 B, the copy 0.4 ms, and effect / copy is 1.25.
    std::printf("  %-44s %8.2f ms   empty frame B %7.2f ms   ratio %.2f B (limit 0.3 B)\n",
                "screen effect blit (frame with - B)", with - empty, empty, (with - empty) / empty);
    std::printf("  %-44s %8.2f ms   empty frame B %7.2f ms   ratio %.2f B; effect / copy %.2f\n",
                "plain copy blit of the game view", withCopy - empty, empty, (withCopy - empty) / empty,
                (with - empty) / (withCopy - empty));
}

TEST_CASE("300 skinned zombies in view on OpenGL at 1280 x 720 against the empty frame", "[!benchmark][gl]")
{
    render_test::KeepGlDriverLoaded();
    SceneText scene;
    // The ground is 1 thick and centred at y = -0.5, so its top lies at y = 0, where the zombies
    // are placed.
    scene.Camera("[0, 30, -30]", "[45, 0, 0]").ShadowedDirLight("[22, 65, 0]", 1.5f).Box("[0, -0.5, 0]", "[60, 1, 60]", "ground");
    // A crowd of 20 x 15 walking on the spot, 1.6 m apart, facing the camera.
    for (int i = 0; i < 300; ++i)
    {
        // The offsets centre the crowd on the origin: i = 0 stands at (-15.2, 0, -11.2), i = 299
        // at (15.2, 0, 11.2).
        const std::string pos = "[" + std::to_string(float(i % 20) * 1.6f - 15.2f) + ", 0, " + std::to_string(float(i / 20) * 1.6f - 11.2f) + "]";
        scene.Object("zombie", "  pos: " + pos + "\n  euler: [0, 180, 0]\n",
                     {{"MeshRenderer", "  mesh: models/zombie.glb$Zombie\n  material: resources/materials/zombie.asset$0\n"},
                      {"Animator", "  defaultAnimation: models/zombie.glb$Walk\n"}});
    }
    ScratchDir scratch;
    // The game's texture filtering (its settings turn anisotropic filtering off).
    draw_test::WriteTree(draw_test::GlSettings(1280, 720, "  maxAnisotropy: false\n"), scene.Build(), 1280, 720);
    RunningEngine running({});
    REQUIRE(running.started);
    running.Tick(3);
    const tinystl::shared_ptr<Scene> current = SceneManager::GetCurrentScene();
    REQUIRE(current);
    // The generated body is boxes, each on one bone: drawn with the rigid-skin shaders, and its
    // shadows cull back faces.
    int posed = 0, rigidAndClosed = 0;
    for (const tinystl::shared_ptr<GameObject>& object : current->FindAllGameObjectByTag(ke::string("zombie")))
    {
        const tinystl::shared_ptr<MeshRenderer> renderer = object->GetComponent<MeshRenderer>();
        // Only a zombie with a mesh and computed bone matrices counts as posed.
        if (!renderer || !renderer->mesh || renderer->bonesFinalMatrices.empty())
            continue;
        ++posed;
        rigidAndClosed += renderer->mesh->rigidSkin && renderer->mesh->closedSurface ? 1 : 0;
    }
    // Ends the test when a zombie is not posed, since the time would be that of another scene. The
    // CHECK after it only records a failure and lets the timing go on.
    REQUIRE(posed == 300);
    CHECK(rigidAndClosed == 300);
    // The crowd's own share: the same frame with the zombies switched off, beside B.
    Render& render = *Render::Get();
    const int frames = MeasuredFrames();
    // Must come before the zombies are switched off below; they are not switched on again in this
    // test.
    const AgainstEmpty crowd = FrameAgainstEmptyMs(render, frames, MeasuredRounds());
    for (const tinystl::shared_ptr<GameObject>& object : current->FindAllGameObjectByTag(ke::string("zombie")))
        current->SetGameObjectActive(object, false);
    const double withoutCrowd = FrameMs(render, frames);
    std::printf("  %-44s %8.2f ms   empty frame B %7.2f ms   ratio %.2f B (limit 4 B; B and the crowd in turns)\n",
                "300 skinned zombies, shadowed", crowd.ms, crowd.emptyMs, crowd.ratio);
    // The two shares add up to the crowd's time over B. With B = 2 ms, 7 ms with the crowd and 3
    // ms without, the rest is 1.5 B and the zombies 2.0 B, together 3.5 B.
    std::printf("  %-44s %8.2f ms   = ground and passes %.2f B + zombies %.2f B\n", "the same frame without the zombies",
                withoutCrowd, withoutCrowd / crowd.emptyMs, (crowd.ms - withoutCrowd) / crowd.emptyMs);
}
