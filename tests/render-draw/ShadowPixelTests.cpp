// Shadows and instanced boxes drawn on OpenGL (llvmpipe under SDL's offscreen driver): boxes
// floating over the ground under a slanted sun, compared with frames without shadows or boxes.
#include "RenderDrawTestSupport.h"

#include "KEngine/GameObject.h"
#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/InstancedMeshRenderer.h"
#include "KEngine/Render/Light.h"
#include "KEngine/Render/MeshRenderer.h"
#include "KEngine/Render/Render.h"
#include "KEngine/Render/ShadowmapBuffer.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"

using draw_test::DrawFrame;
using draw_test::Image;
using draw_test::SceneText;
using render_test::RunningEngine;

namespace
{
    // Pixels of the rectangle at least `by` darker in `shadowed` than in `lit`.
    int CountDarker(const Image& shadowed, const Image& lit, int x0, int y0, int x1, int y1, float by)
    {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                count += shadowed.Luma(x, y) < lit.Luma(x, y) - by ? 1 : 0;
        return count;
    }

    // Ground seen from 10 units straight above under a sun at 60 degrees, with or without a box
    // of 2 x 1 x 2 centred 2 units above the ground.
    void WriteSunTree(bool withBox)
    {
        SceneText scene;
        scene.Box("[0, -0.5, 0]", "[40, 1, 40]", "ground");
        if (withBox)
            scene.Box("[0, 2, 0]", "[2, 1, 2]", "caster");
        scene.Camera("[0, 10, 0]", "[90, 0, 0]").ShadowedDirLight("[60, 0, 0]", 2.0f);
        draw_test::WriteTree(draw_test::GlSettings(160, 90), scene.Build());
    }

    bool AnyRegionEnabled()
    {
        const RenderData& renderData = Render::Get()->GetMainRenderData();
        REQUIRE(renderData.shadowmap);
        for (const ke::Vector4& entry : renderData.shadowmap->_uvOffsetSizes)
        {
            if (entry.z > 0.0f || entry.w > 0.0f)
                return true;
        }
        return false;
    }
}

TEST_CASE("On OpenGL a box over the ground casts its shadow there and nowhere else", "[gl]")
{
    render_test::KeepGlDriverLoaded();
    ScratchDir scratch;
    // The box hangs 1.5 units above the ground: its shadow falls beside it.
    WriteSunTree(true);
    RunningEngine running({});
    REQUIRE(running.started);

    const Image shadowed = DrawFrame(running, 2);
    CHECK(AnyRegionEnabled());

    // The boxes are closed, so the shadow view culls their back faces: drawing both faces gives
    // the same picture.
    const tinystl::shared_ptr<GameObject> caster = SceneManager::GetCurrentScene()->FindGameObjectByTag("caster");
    REQUIRE(caster);
    const tinystl::shared_ptr<MeshRenderer> casterRenderer = caster->GetComponent<MeshRenderer>();
    REQUIRE((casterRenderer && casterRenderer->mesh));
    Mesh& box = *casterRenderer->mesh;
    REQUIRE(box.closedSurface);
    box.closedSurface = false;
    const Image bothFaces = DrawFrame(running);
    box.closedSurface = true;
    // Shadow-map texels whose centres lie exactly on a silhouette edge are taken only by the back
    // face's fill rule: they may move a filtered pixel by one step.
    CHECK(bothFaces.CountDifferent(shadowed, 0, 0, 160, 90, 1) == 0);
    const tinystl::shared_ptr<GameObject> sun = SceneManager::GetCurrentScene()->FindGameObjectByTag("Sun");
    REQUIRE(sun);
    const tinystl::shared_ptr<DirLight> light = sun->GetComponent<DirLight>();
    REQUIRE(light);
    light->drawShadows = false;
    const Image lit = DrawFrame(running);
    CHECK_FALSE(AnyRegionEnabled());

    // The box covers about 16 x 16 pixels in the middle; its shadow is a patch of about that size.
    const int darker = CountDarker(shadowed, lit, 0, 0, 160, 90, 20.0f);
    INFO("darker pixels " << darker);
    CHECK(darker > 80);
    CHECK(darker < 600);
    // Far from the box the ground is the same.
    CHECK(shadowed.CountDifferent(lit, 0, 0, 40, 90, 3) == 0);
    CHECK(shadowed.CountDifferent(lit, 120, 0, 160, 90, 3) == 0);

    // Shadows again, then the light is disabled: the next frame uses no shadow region.
    light->drawShadows = true;
    const Image again = DrawFrame(running);
    CHECK(CountDarker(again, lit, 0, 0, 160, 90, 20.0f) == darker);
    SceneManager::GetCurrentScene()->SetGameObjectActive(sun, false);
    DrawFrame(running);
    CHECK_FALSE(AnyRegionEnabled());
}

TEST_CASE("On OpenGL instanced boxes are drawn where their transforms put them and cast shadows", "[gl]")
{
    render_test::KeepGlDriverLoaded();
    ScratchDir scratch;
    WriteSunTree(false);
    RunningEngine running({});
    REQUIRE(running.started);
    const Image before = DrawFrame(running, 2);

    const DefaultRenderAssets& assets = *Render::Get()->defaultAssets;
    InstancedMeshRenderer boxes;
    boxes.mesh = assets.unitCube;
    boxes.material = assets.mainInstancedMaterial;
    REQUIRE(boxes.Init(SceneManager::GetCurrentScene()));
    // Two boxes of side 2 at 1.5 above the ground, left and right of the middle.
    for (const float x : {-3.0f, 3.0f})
    {
        InstancedMeshRenderer::InstanceInfo info;
        ke::Matrix3 scaled = ke::Matrix3::Identity();
        for (int i = 0; i < 3; ++i)
            scaled(i, i) = i == 1 ? 1.0f : 2.0f;
        info.transform = ke::AffineTransform(scaled, ke::Vector3(x, 2.0f, 0.0f));
        boxes.EmplaceBack(info);
    }
    const Image with = DrawFrame(running);
    // Each box covers about 16 x 16 pixels around x = 80 -/+ 23; the middle stays ground.
    CHECK(with.CountDifferent(before, 50, 35, 64, 50, 10) > 50);
    CHECK(with.CountDifferent(before, 96, 35, 110, 50, 10) > 50);
    CHECK(with.CountDifferent(before, 75, 0, 85, 90, 3) == 0);
    // Beside each box its shadow darkens the ground.
    int darker = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 160; ++x)
            darker += with.Luma(x, y) < before.Luma(x, y) - 20.0f ? 1 : 0;
    CHECK(darker > 160);
    boxes.Term();
}
