// The pass structure of a scene draw, read from the Noop layer's capture.
#include "RenderDrawTestSupport.h"

#include "KEngine/Dbg.h"
#include "KEngine/Physics/PhysicsDebugDraw.h"
#include "KEngine/Render/Camera.h"
#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/GameplayRenderData.h"
#include "KEngine/Render/RenderEvents.h"
#include "KEngine/Render/SceneEnvironment.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"

using draw_test::DrawSceneCaptured;
using draw_test::FindView;
using draw_test::SceneText;
using render_test::RunningEngine;

namespace
{
    // The order of this list is part of the check: entry i is compared with the name of view
    // firstFrameViewId + i, so a pass that is added, dropped or moved has to change here as well.
    const char* const kSceneViews[] = {"DrawSceneToTexture_DepthPrepass", "DrawSceneToTexture_DepthPrepassBlit",
                                       "DrawSceneToTexture_SSAO",         "DrawSceneToTexture_SSAOBlurX",
                                       "DrawSceneToTexture_SSAOBlurY",    "DrawSceneToTexture_Geometry"};

    // The one box is what the draw counts of 1 below rest on: a pass that runs over the scene's
    // geometry submits it once.
    std::string BoxScene()
    {
        return SceneText().Box("[0, 0, 5]", "[1, 1, 1]").Camera("[0, 0, 0]", "[0, 0, 0]").DirLight("[50, 0, 0]", 1.0f).Build();
    }

    // Gives 0 both for a view that is missing from the capture and for one that ran without draws.
    // Where that difference matters, the tests call FindView and check the pointer.
    size_t DrawsIn(const kgfx::FrameCapture& capture, const char* name)
    {
        const kgfx::CapturedView* view = FindView(capture, name);
        return view ? view->draws.size() : 0;
    }
}

TEST_CASE("A scene draw takes its views in order and runs the passes its switches ask for")
{
    struct Case
    {
        // The inputs: the first two go into the settings file, the other two into the parameters
        // of the draw.
        bool zPrepass, ssao, disableZPrepass, applyPostProcessing;
        // The expected outcome: depthCopy is the blit that follows the prepass, occlusion covers
        // the SSAO pass and its two blurs.
        bool prepass, depthCopy, occlusion;
    };
    // The fourth and fifth rows differ in ssao alone. disableZPrepass drops a prepass that the
    // zPrepass setting asked for, but with the occlusion on, the prepass and the depth copy are
    // both expected again.
    const Case cases[] = {
        {false, false, false, true, false, false, false},
        {true, false, false, true, true, true, false},
        // The occlusion needs the depth, so it runs the prepass; materials get no copy of it.
        {false, true, false, true, true, false, true},
        {true, false, true, true, false, false, false},
        {true, true, true, true, true, true, true},
        // Without post-processing there is no occlusion and no prepass for it.
        {false, true, false, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        INFO("zPrepass " << c.zPrepass << " ssao " << c.ssao << " disableZPrepass " << c.disableZPrepass
                         << " applyPostProcessing " << c.applyPostProcessing);
        ScratchDir scratch;
        // Each field brings its own two-space indent and line end, because the string becomes part
        // of the settings text.
        std::string extra = std::string("  zPrepass: ") + (c.zPrepass ? "true" : "false") + "\n  ssao: " + (c.ssao ? "true" : "false") + "\n";
        draw_test::WriteTree(draw_test::NoopSettings(extra), BoxScene());
        RunningEngine running({});
        REQUIRE(running.started);
    // The scene is loaded by the first step; until then there is no current scene to draw.
    running.Tick(1);
        Render::DrawSceneParams params;
        params.disableZPrepass = c.disableZPrepass;
        params.applyPostProcessing = c.applyPostProcessing;
        const kgfx::FrameCapture& capture = DrawSceneCaptured(params);

        // The names are checked in every case, also where a pass has nothing to do, so a skipped
        // pass must still keep its view id. That is why DrawUI3D is expected at offset 6 whatever
        // the switches say.
        for (int i = 0; i < 6; ++i)
            CHECK(std::string(kgfx::getViewName(kgfx::ViewId(Render::firstFrameViewId + i))) == kSceneViews[i]);
        CHECK(std::string(kgfx::getViewName(kgfx::ViewId(Render::firstFrameViewId + 6))) == "DrawUI3D");
        CHECK((DrawsIn(capture, "DrawSceneToTexture_DepthPrepass") == 1) == c.prepass);
        // The depth copy is a blit and not a draw, so DrawsIn cannot see it. The view may be
        // absent, hence the null test before its blits are counted.
        const kgfx::CapturedView* copy = FindView(capture, "DrawSceneToTexture_DepthPrepassBlit");
        CHECK((copy != nullptr && copy->blits.size() == 1) == c.depthCopy);
        CHECK((DrawsIn(capture, "DrawSceneToTexture_SSAO") == 1) == c.occlusion);
        CHECK((DrawsIn(capture, "DrawSceneToTexture_SSAOBlurX") == 1) == c.occlusion);
        CHECK((DrawsIn(capture, "DrawSceneToTexture_SSAOBlurY") == 1) == c.occlusion);
        // The flag has to follow the pass that ran and not the setting: the last row has ssao on
        // but post-processing off, and expects false.
        CHECK(Render::Get()->GetMainRenderData().aoRenderedThisFrame == c.occlusion);

        const kgfx::CapturedView* geometry = FindView(capture, "DrawSceneToTexture_Geometry");
        REQUIRE(geometry != nullptr);
        CHECK(geometry->draws.size() == 1);
        CHECK(geometry->frameBufferName == "gbuffer");
        // After a prepass the depth buffer already holds the scene's depth, and clearing it here
        // would throw that away. So the first row expects both clear flags, the second row colour
        // alone.
        const uint16_t expectedClear = c.prepass ? KGFX_CLEAR_COLOR : KGFX_CLEAR_COLOR | KGFX_CLEAR_DEPTH;
        CHECK(geometry->clearFlags == expectedClear);
        // The depth prepass runs first and the geometry draw writes depth only without it.
        const uint64_t depthWrite = geometry->draws[0].state & KGFX_STATE_WRITE_Z;
        CHECK((depthWrite != 0) == !c.prepass);

        // Post-processing: the uber pass, then the default blit back into the first target.
        const size_t blits = c.applyPostProcessing ? 2 : 0;
        // rfind with start position 0 can match at the beginning of the name only, which makes it
        // a prefix test.
        size_t postBlits = 0;
        for (const kgfx::CapturedView& view : capture.views)
            postBlits += view.name.rfind("Blit ", 0) == 0 ? 1 : 0;
        CHECK(postBlits == blits);
        // Two post-processing blits go to the other target and back, and no blits leave the target
        // alone, so the buffer ends unflipped in both kinds of case.
        CHECK_FALSE(Render::Get()->GetMainRenderData().gBuffer.flippedBuffer);
        // The pointer is set for the duration of a draw, as the event handler in the next test
        // sees, and must be cleared when the draw ends.
        CHECK(Render::Get()->m_currentlyRenderingRenderData == nullptr);
    }
}

TEST_CASE("A scene draw raises the game-view event, restores the preset and clears with the environment's colour")
{
    ScratchDir scratch;
    draw_test::WriteTree(draw_test::NoopSettings(), BoxScene());
    RunningEngine running({});
    REQUIRE(running.started);
    running.Tick(1);
    Render* render = Render::Get();
    const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
    REQUIRE(scene);

    int raised = 0;
    // The handler captures locals by reference, so it has to be unsubscribed before they go out of
    // scope. It runs while the draw is still in progress, which is why the current render data is
    // set inside it.
    const GameEventHandle handle = RenderEvents::Get()->onGameViewRendered.Subscribe([&](Render& r) {
        CHECK(&r == render);
        CHECK(r.m_currentlyRenderingRenderData == &r.GetMainRenderData());
        ++raised;
    });
    Render::DrawSceneParams params;
    DrawSceneCaptured(params);
    // The second draw must not raise the event: one game view and one other view leave the counter
    // at 1.
    params.isGameView = false;
    DrawSceneCaptured(params);
    CHECK(raised == 1);
    RenderEvents::Get()->onGameViewRendered.Unsubscribe(handle);
    // Gameplay sees the game view of the last fixed step.
    running.Tick(1);
    const GameplayRenderData* gameplay = SceneSystem<GameplayRenderData>::Get(scene);
    REQUIRE(gameplay != nullptr);
    CHECK(gameplay->GetWindowRect().min == render->gameViewMin);
    CHECK(gameplay->GetWindowRect().max == render->gameViewMax);

    // A debug view draws with the debug preset (whose occlusion the settings do not ask for)
    // and restores the configured one afterwards.
    render->renderSettings->debugType = RenderDebugDrawType::Albedo;
    // A default RenderPreset has the occlusion on while the settings written above do not ask for
    // it, so one SSAO draw shows that the debug preset was the one in use.
    render->defaultAssets->debugPreset = tinystl::make_shared<RenderPreset>();
    const kgfx::FrameCapture& debugCapture = DrawSceneCaptured(Render::DrawSceneParams());
    CHECK(DrawsIn(debugCapture, "DrawSceneToTexture_SSAO") == 1);
    // No preset was configured here, so restoring means that the pointer is empty again.
    CHECK_FALSE(render->renderSettings->preset);
    render->renderSettings->debugType = RenderDebugDrawType::None;

    // The camera's colour without an environment, the environment's sky colour in linear with one.
    Camera::GetMain(scene)->clearColor = Color(0.25f, 0.5f, 0.75f, 1.0f);
    // The pointer from FindView is used after this statement, so it relies on the capture
    // outliving the call. It is read before the next draw is captured. Blue at 0.75 shows that the
    // camera's colour is passed on without conversion.
    const kgfx::CapturedView* plain = FindView(DrawSceneCaptured(Render::DrawSceneParams()), "DrawSceneToTexture_Geometry");
    REQUIRE(plain != nullptr);
    CHECK(plain->clearColor[0][2] == Approx(0.75f));
    scene->environment = tinystl::make_shared<SceneEnvironment>();
    scene->environment->skyboxColor = Color(0.5f, 0.5f, 0.5f, 1.0f);
    const kgfx::CapturedView* withSky = FindView(DrawSceneCaptured(Render::DrawSceneParams()), "DrawSceneToTexture_Geometry");
    REQUIRE(withSky != nullptr);
    CHECK(withSky->clearColor[0][0] == Approx(Color::ToLinear(Color(0.5f, 0.5f, 0.5f, 1.0f)).r));
    Render::DrawSceneParams fromCamera;
    // The environment is still set, so getting the camera's 0.75 back shows that the flag takes
    // precedence over the sky colour.
    fromCamera.forceClearColorFromCamera = true;
    const kgfx::CapturedView* forced = FindView(DrawSceneCaptured(fromCamera), "DrawSceneToTexture_Geometry");
    REQUIRE(forced != nullptr);
    CHECK(forced->clearColor[0][2] == Approx(0.75f));
    // A sky asked for without a cube map is not drawn.
    scene->environment->useCubemapForSkybox = true;
    const kgfx::CapturedView* noSky = FindView(DrawSceneCaptured(Render::DrawSceneParams()), "DrawSceneToTexture_Geometry");
    REQUIRE(noSky != nullptr);
    // The one draw is the box; a sky would have added another.
    CHECK(noSky->draws.size() == 1);
}

TEST_CASE("Without a scene or a camera the frame is drawn from an empty scene through a black camera")
{
    ScratchDir scratch;
    draw_test::WriteTree(draw_test::NoopSettings(), "");
    RunningEngine running({});
    REQUIRE(running.started);
    // Before the first step loads one there is no scene: the frame still runs, and the empty
    // stand-in has no systems that anything reaches for.
    REQUIRE_FALSE(SceneManager::GetCurrentScene());
    Render* render = Render::Get();
    // The frame is driven by hand because a step would load the start scene and end the state
    // under test. There is nothing to compare: the frame has to get through without a scene.
    render->BeginFrame();
    render->DrawMain();
    render->SubmitFrame();

    Render::DrawSceneParams params;
    params.scene = tinystl::make_shared<Scene>();
    // The parameters hold a plain pointer to this camera, so it must live until the draw is done.
    ManualCamera camera;
    params.camera = &camera;
    const kgfx::FrameCapture& capture = DrawSceneCaptured(params);
    const kgfx::CapturedView* geometry = FindView(capture, "DrawSceneToTexture_Geometry");
    REQUIRE(geometry != nullptr);
    CHECK(geometry->draws.empty());
    CHECK(geometry->clearColor[0][0] == 0.0f);
    CHECK(geometry->clearColor[0][3] == 1.0f);
}

TEST_CASE("With dbg_drawPhysShapes the physics shapes of the scene are queued as debug lines")
{
    ScratchDir scratch;
    draw_test::WriteTree(draw_test::NoopSettings(), "", 160, 90, "scenes/start.asset");
    RunningEngine running({});
    REQUIRE(running.started);
    running.Tick(2);
    const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
    REQUIRE(scene);
    for (const bool draw : {false, true})
    {
        dbg_drawPhysShapes = draw;
        // Emptying the queue before each round makes sure that the rays counted come from this
        // RenderUpdate and not from an earlier one.
        Dbg::ClearAll();
        scene->RenderUpdate();
        // Works in both directions: with the flag off the queue must stay empty, with it on it
        // must not.
        CHECK(Dbg::GetRays().startEnd.empty() != draw);
    }
    // The flag and the queue are global and outlive this engine, so both are put back for the
    // tests that follow.
    dbg_drawPhysShapes = false;
    Dbg::ClearAll();
}
