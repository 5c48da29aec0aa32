// Decals and particles drawn on OpenGL (llvmpipe under SDL's offscreen driver): regions are
// compared with tolerances, never exact bytes.
#include "RenderDrawTestSupport.h"

#include <cstdlib>
#include "KEngine/GameObject.h"
#include "KEngine/Render/MeshRenderer.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"

using draw_test::DrawFrame;
using draw_test::Image;
using draw_test::SceneText;
using draw_test::SetActive;
using render_test::RunningEngine;

TEST_CASE("On OpenGL a bullet-hole decal darkens the ground it is projected on, and only there", "[gl]")
{
    render_test::KeepGlDriverLoaded();
    ScratchDir scratch;
    // Looking straight down from 10 units: 90 pixels span 11.5 units; the decal box is 3 units wide.
    const std::string scene = SceneText()
                                  .Box("[0, -0.5, 0]", "[40, 1, 40]", "ground")
                                  .Camera("[0, 10, 0]", "[90, 0, 0]")
                                  .DirLight("[60, 0, 0]", 2.0f)
                                  .Decal("[0, 0, 0]", "[90, 0, 0]", "[3, 3, 1]",
                                         "  parameters: resources/decals/bulletHole.asset$0\n")
                                  .Build();
    draw_test::WriteTree(draw_test::GlSettings(160, 90), scene);
    RunningEngine running({});
    REQUIRE(running.started);
    // The two images differ only in the decal, so the light and the material of the ground cancel
    // out when they are compared.
    const Image with = DrawFrame(running, 2);
    SetActive("Decal", false);
    const Image without = DrawFrame(running);
    // A block of 6 x 6 pixels around the image centre (80, 45), about 0.8 units wide. The decal's
    // 3 units cover about 23 pixels, roughly 68 to 92 across, so the block lies well inside it.
    const float holeWith = with.MeanLuma(77, 42, 83, 48);
    const float holeWithout = without.MeanLuma(77, 42, 83, 48);
    INFO("hole " << holeWith << " -> " << holeWithout << ", beside " << with.MeanLuma(120, 40, 150, 50));
    // The bare ground has to be lit, or a black image would leave nothing for the decal to darken.
    CHECK(holeWithout > 30.0f);
    CHECK(holeWith < holeWithout * 0.5f);
    // Outside the decal's box the ground is untouched.
    CHECK(with.CountDifferent(without, 110, 0, 160, 90, 2) == 0);
    CHECK(with.CountDifferent(without, 0, 0, 50, 90, 2) == 0);

    // A renderer whose mask shares a bit with the decal's keeps the decal off.
    SetActive("Decal", true);
    const tinystl::shared_ptr<GameObject> ground = SceneManager::GetCurrentScene()->FindGameObjectByTag("ground");
    REQUIRE(ground);
    const tinystl::shared_ptr<MeshRenderer> renderer = ground->GetComponent<MeshRenderer>();
    REQUIRE(renderer);
    // The decal keeps its default mask with all bits set, so any single bit on the renderer is
    // enough to exclude it. The whole image must then match the one without the decal.
    renderer->mask = 4;
    CHECK(DrawFrame(running).CountDifferent(without, 0, 0, 160, 90, 2) == 0);
}

TEST_CASE("On OpenGL a particle is drawn where its emitter is", "[gl]")
{
    render_test::KeepGlDriverLoaded();
    ScratchDir scratch;
    // One still particle of half-extent 1 at 5 units in front of the camera, over the black clear.
    const std::string scene = SceneText()
                                  .Camera("[0, 0, 0]", "[0, 0, 0]")
                                  .Emitter("[0, 0, 5]", "resources/materials/sparks.asset$0",
                                           "  initialBurst: 1\n  emissionPerSecond: 0\n  lifetime: 1000\n")
                                  .Build();
    draw_test::WriteTree(draw_test::GlSettings(160, 90), scene);
    RunningEngine running({});
    REQUIRE(running.started);
    const Image frame = DrawFrame(running, 2);
    // The particle is 2 units wide at distance 5, where 90 pixels span about 5.8 units, so it
    // covers around 31 pixels. The centre block lies inside it and the corner block far outside.
    const float centre = frame.MeanLuma(78, 43, 82, 47);
    const float corner = frame.MeanLuma(0, 0, 30, 20);
    INFO("centre " << centre << ", corner " << corner);
    CHECK(centre > 60.0f);
    CHECK(corner < 20.0f);
    // With the emitter off the centre must turn dark, which shows that the brightness came from
    // the particle.
    SetActive("Emitter", false);
    const Image empty = DrawFrame(running);
    CHECK(empty.MeanLuma(78, 43, 82, 47) < 20.0f);
}

// The leading dot in the tags hides this test from a default run. It examines an image that was
// written beforehand and draws nothing itself.
TEST_CASE("The game's effects-scene frame shows the bullet holes and the smoke over the ground", "[.][effects-scene-frame]")
{
    const char* path = std::getenv("KELMIR_EFFECTS_SCENE_FRAME");
    // getenv returns null for an unset variable, so the test stops here before the path is used.
    REQUIRE(path != nullptr);
    Image frame;
    REQUIRE(draw_test::LoadPng(path, frame));
    // The rectangles below are pixel positions in a frame of exactly this size.
    REQUIRE(frame.width == 320);
    REQUIRE(frame.height == 180);
    const float ground = frame.MeanLuma(40, 130, 80, 160);
    const float hole = frame.MeanLuma(131, 86, 137, 92);
    const float smoke = frame.MeanLuma(183, 62, 191, 78);
    // Takes the same rows as the smoke, 62 to 78, so that both samples see the background at the
    // same height.
    const float besideSmoke = frame.MeanLuma(220, 62, 240, 78);
    INFO("ground " << ground << ", hole " << hole << ", smoke " << smoke << ", beside the smoke " << besideSmoke);
    CHECK(ground > 120.0f);
    CHECK(hole < ground * 0.4f);
    // Smoke dims what lies behind it only a little, hence a small fixed margin and not a ratio as
    // for the hole.
    CHECK(smoke < besideSmoke - 4.0f);
}
