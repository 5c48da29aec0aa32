// Drawn pixels on OpenGL (llvmpipe under SDL's offscreen driver) at small resolutions: regions
// are compared with tolerances, never exact bytes.
#include "RenderDrawTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include "KEngine/GameObject.h"
#include "KEngine/Render/Light.h"
#include "KEngine/Render/Render.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"
#include "KEngine/UI/UIDebugTextSystem.h"

using draw_test::DrawFrame;
using draw_test::Image;
using draw_test::SceneText;
using draw_test::SetActive;
using render_test::RunningEngine;

namespace
{
    // The start scene at 320 x 180: the character stands in the middle of the view.
    constexpr int kCharacterRect[4] = {140, 60, 180, 100};
    constexpr int kGroundRect[4] = {100, 130, 220, 170};


    void CheckStartSceneFrame(const Image& frame)
    {
        // Clear colour (0.1, 0.12, 0.15) after tone mapping: a dark blue-grey, far below the lit ground.
        INFO("ground " << frame.MeanLuma(kGroundRect[0], kGroundRect[1], kGroundRect[2], kGroundRect[3]) << ", sky "
                       << frame.MeanLuma(0, 0, 40, 10));
        CHECK(frame.MeanLuma(0, 0, 40, 10) < 40.0f);
        CHECK(frame.MeanLuma(kGroundRect[0], kGroundRect[1], kGroundRect[2], kGroundRect[3]) > 120.0f);
        // A shading fault (a not-a-number) shows as a black pixel on the lit ground.
        int black = 0;
        for (int y = kGroundRect[1]; y < kGroundRect[3]; ++y)
            for (int x = kGroundRect[0]; x < kGroundRect[2]; ++x)
                black += frame.Luma(x, y) < 20.0f ? 1 : 0;
        CHECK(black == 0);
    }
}

TEST_CASE("On OpenGL the start scene shows the ground lit by the sun and the skinned character walking with its shadow", "[gl]")
{
    render_test::KeepGlDriverLoaded();
    ScratchDir scratch;
    draw_test::WriteTree(draw_test::GlSettings(320, 180), "", 320, 180, "scenes/start.asset");
    RunningEngine running({});
    REQUIRE(running.started);
    REQUIRE(kgfx::getRendererType() == kgfx::RendererType::OpenGL);

    const Image lit = DrawFrame(running, 5);
    CheckStartSceneFrame(lit);

    // Where the sun reaches the ground it adds light: a black sun (skipped) leaves the ambient.
    const tinystl::shared_ptr<GameObject> sun = SceneManager::GetCurrentScene()->FindGameObjectByTag("Sun");
    REQUIRE(sun);
    const tinystl::shared_ptr<DirLight> light = sun->GetComponent<DirLight>();
    REQUIRE(light);
    const Color sunColor = light->color;
    light->color = Color(0.0f, 0.0f, 0.0f, 1.0f);
    const Image unlit = DrawFrame(running);
    CHECK(unlit.MeanLuma(kGroundRect[0], kGroundRect[1], kGroundRect[2], kGroundRect[3]) <
          lit.MeanLuma(kGroundRect[0], kGroundRect[1], kGroundRect[2], kGroundRect[3]) - 15.0f);
    light->color = sunColor;

    // The character's shadow darkens the ground beside it: the same pose drawn with and without it.
    const Image shadowed = DrawFrame(running, 0);
    light->drawShadows = false;
    const Image unshadowed = DrawFrame(running, 0);
    light->drawShadows = true;
    int shadowPixels = 0;
    for (int y = kCharacterRect[1]; y < kCharacterRect[3]; ++y)
        for (int x = kCharacterRect[0]; x < kCharacterRect[2]; ++x)
            shadowPixels += shadowed.Luma(x, y) < unshadowed.Luma(x, y) - 8.0f ? 1 : 0;
    INFO("shadow pixels " << shadowPixels);
    CHECK(shadowPixels > 40);
    CHECK(shadowed.CountDifferent(unshadowed, 0, 0, 320, 40, 2) == 0);

    // The character is where the camera sees it, and its walk moves it between frames while the
    // ground stays.
    const Image withCharacter = DrawFrame(running);
    SetActive("Survivor", false);
    const Image withoutCharacter = DrawFrame(running);
    CHECK(withCharacter.CountDifferent(withoutCharacter, kCharacterRect[0], kCharacterRect[1], kCharacterRect[2],
                                       kCharacterRect[3], 12) > 40);
    CHECK(withCharacter.CountDifferent(withoutCharacter, 0, 130, 320, 180, 2) == 0);
    SetActive("Survivor", true);
    // The walk cycle may come round to the same pose: a few later frames, one of them differs.
    bool moved = false;
    for (int sample = 0; sample < 4 && !moved; ++sample)
    {
        const Image later = DrawFrame(running, 7);
        moved = later.CountDifferent(withCharacter, kCharacterRect[0], kCharacterRect[1], kCharacterRect[2], kCharacterRect[3], 3) > 0;
        CHECK(later.CountDifferent(withCharacter, kGroundRect[0], kGroundRect[1] + 20, kGroundRect[2], kGroundRect[3], 2) == 0);
    }
    CHECK(moved);
}

TEST_CASE("On OpenGL a point light lights the ground inside its radius only", "[gl]")
{
    render_test::KeepGlDriverLoaded();
    ScratchDir scratch;
    // Looking straight down from 10 units: 90 pixels span 11.5 units, the radius 3 about 23 pixels.
    const std::string scene = SceneText()
                                  .Box("[0, -0.5, 0]", "[40, 1, 40]", "ground")
                                  .Camera("[0, 10, 0]", "[90, 0, 0]")
                                  .PointLight("[0, 1, 0]", 3.0f, 8.0f)
                                  .Build();
    draw_test::WriteTree(draw_test::GlSettings(160, 90), scene);
    RunningEngine running({});
    REQUIRE(running.started);
    const Image frame = DrawFrame(running, 2);
    const float centre = frame.MeanLuma(78, 43, 82, 47);
    const float halfway = frame.MeanLuma(90, 43, 92, 47);
    const float outside = frame.MeanLuma(110, 40, 150, 50);
    INFO("centre " << centre << ", halfway " << halfway << ", outside " << outside);
    CHECK(centre > 60.0f);
    CHECK(halfway > 5.0f);
    CHECK(halfway < centre);
    CHECK(outside < 1.0f);
}

TEST_CASE("On OpenGL the ambient occlusion darkens the crease between the ground and a wall", "[gl]")
{
    render_test::KeepGlDriverLoaded();
    // Ambient light only, so that the occlusion decides the shading.
    const std::string scene = SceneText()
                                  .Box("[0, -0.5, 0]", "[40, 1, 40]", "ground")
                                  .Box("[1.5, 2, 0]", "[1, 4, 40]", "wall")
                                  .Camera("[-4, 5, 0]", "[45, 90, 0]")
                                  .Environment("scenes/startEnvironment.asset$0")
                                  .Build();
    Image frames[2];
    for (int ssao = 0; ssao < 2; ++ssao)
    {
        ScratchDir scratch;
        draw_test::WriteTree(draw_test::GlSettings(160, 90, ssao ? "  ssao: true\n  zPrepass: true\n" : ""), scene);
        RunningEngine running({});
        REQUIRE(running.started);
        frames[ssao] = DrawFrame(running, 2);
        CHECK(Render::Get()->GetMainRenderData().aoRenderedThisFrame == (ssao == 1));
    }
    // The crease runs across the view; the open ground lies below it.
    int creaseRow = -1;
    for (int y = 10; y < 80 && creaseRow < 0; ++y)
    {
        if (std::abs(frames[0].Luma(80, y) - frames[0].Luma(80, y + 1)) > 8.0f)
            creaseRow = y + 1;
    }
    REQUIRE(creaseRow > 0);
    const float creaseWith = frames[1].MeanLuma(40, creaseRow, 120, creaseRow + 3);
    const float creaseWithout = frames[0].MeanLuma(40, creaseRow, 120, creaseRow + 3);
    const float openWith = frames[1].MeanLuma(40, 84, 120, 88);
    const float openWithout = frames[0].MeanLuma(40, 84, 120, 88);
    INFO("crease row " << creaseRow << ": " << creaseWithout << " -> " << creaseWith << ", open " << openWithout << " -> "
                       << openWith);
    CHECK(creaseWith < creaseWithout - 8.0f);
    CHECK(openWith > openWithout - 4.0f);
}

TEST_CASE("On OpenGL no scene and no camera give their texts over black", "[gl]")
{
    render_test::KeepGlDriverLoaded();
    for (const bool hasScene : {false, true})
    {
        INFO("scene " << hasScene);
        ScratchDir scratch;
        // An empty start scene has no camera; without any (before the first step) there is no scene.
        draw_test::WriteTree(draw_test::GlSettings(160, 90), "");
        RunningEngine running({});
        REQUIRE(running.started);
        if (hasScene)
            running.Tick(1);
        CHECK((SceneManager::GetCurrentScene() != nullptr) == hasScene);
        const Image frame = DrawFrame(running, 0);
        const auto* texts = static_cast<const UIDebugTextSystemImpl*>(UIDebugTextSystem::Get());
        REQUIRE(texts != nullptr);
        const auto has = [&](const char* text) {
            for (const ke::string& line : texts->strings)
                if (line == text)
                    return true;
            return false;
        };
        CHECK(has("NO SCENE") == !hasScene);
        CHECK(has("NO CAMERA"));
        // The zero matrices of the fallback camera show nothing: black below the texts, which a
        // scene's game UI draws in the top-left corner of the game view (without a scene only the
        // debug UI shows them).
        CHECK(frame.MeanLuma(0, 40, 160, 90) == 0.0f);
        CHECK((frame.MeanLuma(0, 0, 100, 40) > 0.0f) == hasScene);
    }

    // With the debug UI the texts show in the top-left corner, over black.
    ScratchDir scratch;
    draw_test::WriteTree(draw_test::GlSettings(160, 90), "");
    RunningEngine running({});
    REQUIRE(running.started);
    running.Tick(2);
    kgfx::requestScreenShot(kgfx::invalidHandle<kgfx::FrameBufferHandle>(), "ui");
    running.Tick(1);
    Image frame;
    REQUIRE(draw_test::LoadPng("ui.png", frame));
    float brightest = 0.0f;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            brightest = std::max(brightest, frame.Luma(x, y));
    CHECK(brightest > 150.0f);
    CHECK(frame.MeanLuma(0, 60, 160, 90) == 0.0f);
}

TEST_CASE("The game's own start-scene frame shows the lit ground and the character", "[.][start-scene-frame]")
{
    const char* path = std::getenv("KELMIR_START_SCENE_FRAME");
    REQUIRE(path != nullptr);
    Image frame;
    REQUIRE(draw_test::LoadPng(path, frame));
    REQUIRE(frame.width == 320);
    REQUIRE(frame.height == 180);
    CheckStartSceneFrame(frame);
    // The character stands out from the ground around it.
    float lowest = 255.0f, highest = 0.0f;
    for (int y = kCharacterRect[1]; y < kCharacterRect[3]; ++y)
    {
        for (int x = kCharacterRect[0]; x < kCharacterRect[2]; ++x)
        {
            lowest = std::min(lowest, frame.Luma(x, y));
            highest = std::max(highest, frame.Luma(x, y));
        }
    }
    CHECK(highest - lowest > 30.0f);
}
