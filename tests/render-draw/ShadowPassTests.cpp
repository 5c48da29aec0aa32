// The shadow passes of a scene draw, read from the Noop layer's capture, and the shadow-map
// atlas's packing of its regions.
#include "RenderDrawTestSupport.h"

#include <cmath>
#include "KEngine/GameObject.h"
#include "KEngine/Render/Camera.h"
#include "KEngine/Render/Light.h"
#include "KEngine/Render/Render.h"
#include "KEngine/Render/RenderPreset.h"
#include "KEngine/Render/ShadowRenderer.h"
#include "KEngine/Render/ShadowmapBuffer.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"

using draw_test::DrawSceneCaptured;
using draw_test::SceneText;
using render_test::RunningEngine;

namespace
{
    // A static ground, a dynamic box above it and a sun in the given mode.
    std::string ShadowScene(int mode, bool staticSun)
    {
        // The last argument of the second box makes it dynamic. With one static and one dynamic
        // caster, the draw counts tell which of them went into a shadow map: 1 for either alone, 2
        // for both together.
        return SceneText()
            .Box("[0, -0.5, 10]", "[20, 1, 20]", "ground")
            .Box("[0, 1, 10]", "[1, 1, 1]", "mover", "resources/materials/default.asset$0", false)
            .Camera("[0, 5, 0]", "[30, 0, 0]")
            .ShadowedDirLight("[60, 20, 0]", 1.0f, mode, staticSun)
            .Build();
    }

    // shadowFields replaces the default resolution line and does not add to it. A caller that
    // passes just "numSplits: 0" therefore gets the engine's own default resolution, not 1024.
    std::string Settings(const std::string& renderExtra, const std::string& shadowFields = "")
    {
        return draw_test::NoopSettings(renderExtra) + "ShadowSettings$1:\n" +
               (shadowFields.empty() ? "  resolution: 1024\n" : shadowFields);
    }

    // Draw counts of the views named "Shadowmap view 1", in the order they ran.
    std::vector<size_t> SplitViewDraws(const kgfx::FrameCapture& capture)
    {
        // The static and the dynamic renderer use the same view name, so there is one entry for
        // each of them that drew. {1, 1} is the static map followed by the dynamic one; an empty
        // list means that no shadow map was drawn.
        std::vector<size_t> draws;
        for (const kgfx::CapturedView& view : capture.views)
        {
            if (view.name == "Shadowmap view 1")
                draws.push_back(view.draws.size());
        }
        return draws;
    }

    // Counts the regions as the shaders see them, from the uniform bound to the first geometry
    // draw. The scene therefore needs at least one visible object, or the REQUIRE on the draws
    // stops the test.
    int EnabledRegions(const kgfx::FrameCapture& capture)
    {
        const kgfx::CapturedView* geometry = draw_test::FindView(capture, "DrawSceneToTexture_Geometry");
        REQUIRE(geometry != nullptr);
        REQUIRE_FALSE(geometry->draws.empty());
        const kgfx::CapturedUniform* sizes = geometry->draws[0].findUniform("u_shadowmapOffsetSizes");
        REQUIRE(sizes != nullptr);
        int enabled = 0;
        // Each region takes four floats, the third being its size, and size 0 marks it as unused.
        // With eight floats the loop looks at values 2 and 6; the bound on i + 3 skips an
        // incomplete group at the end.
        for (size_t i = 0; i + 3 < sizes->value.size(); i += 4)
            enabled += sizes->value[i + 2] > 0.0f ? 1 : 0;
        return enabled;
    }

    // Rejects infinities as well as NaN in any of the 16 elements.
    bool AllFinite(const ke::Matrix4& m)
    {
        for (int i = 0; i < 16; ++i)
        {
            if (!std::isfinite(m(i)))
                return false;
        }
        return true;
    }
}

TEST_CASE("Shadow views run before the scene, the static map is cached, and each mode fills its regions")
{
    struct Case
    {
        int mode;
        // staticSun goes into the scene and everyFrame into the render settings; together they
        // decide whether the static map may be kept from one frame to the next.
        bool staticSun, everyFrame;
        // Draws in each split view of the first and the second frame (static renderer first).
        std::vector<size_t> first, second;
        int enabledRegions;
    };
    // In the row for mode 1 the second frame has no shadow view at all and still one enabled
    // region: the cached map stays in use without being drawn again.
    const Case cases[] = {
        // Split: the static map once (ground), the dynamic map every frame (the box).
        {3, true, false, {1, 1}, {1}, 2},
        {3, true, true, {1, 1}, {1, 1}, 2},
        // A moving sun cannot keep a cache.
        {3, false, false, {1, 1}, {1, 1}, 2},
        // Combined: everything in the dynamic map; the static renderer never completes a draw.
        {2, true, false, {2}, {2}, 1},
        {1, true, false, {1}, {}, 1},
        {0, true, false, {}, {}, 0},
    };
    for (const Case& c : cases)
    {
        INFO("mode " << c.mode << " static sun " << c.staticSun << " every frame " << c.everyFrame);
        ScratchDir scratch;
        draw_test::WriteTree(Settings(std::string("  drawStaticShadowsEveryFrame: ") + (c.everyFrame ? "true" : "false") + "\n"),
                             ShadowScene(c.mode, c.staticSun));
        RunningEngine running({});
        REQUIRE(running.started);
        // The static map must not be cached yet when the first capture is taken, or an expected
        // {1, 1} would come out as {1}.
        running.Tick(1);
        const kgfx::FrameCapture& first = DrawSceneCaptured(Render::DrawSceneParams());
        CHECK(SplitViewDraws(first) == c.first);
        // In mode 0 no shadow view runs, so the first view id of the frame belongs to another pass
        // and there is no split view to inspect.
        if (!c.first.empty())
        {
            // The shadow views are the first of the frame, before the scene's own.
            CHECK(std::string(kgfx::getViewName(Render::firstFrameViewId)) == "Shadowmap view 0");
            const kgfx::CapturedView* split = draw_test::FindView(first, "Shadowmap view 1");
            REQUIRE(split != nullptr);
            CHECK(split->frameBufferName == "shadowmap");
            // 1024 is the resolution that Settings writes when it is given no shadow fields.
            CHECK(split->rect[2] == 1024);
            CHECK(split->clearDepth == 1.0f);
        }
        CHECK(EnabledRegions(first) == c.enabledRegions);
        const kgfx::FrameCapture& second = DrawSceneCaptured(Render::DrawSceneParams());
        CHECK(SplitViewDraws(second) == c.second);
        // The count must equal that of the first frame: skipping the redraw of a cached map may
        // not switch its region off.
        CHECK(EnabledRegions(second) == c.enabledRegions);
    }
}

TEST_CASE("No ghost shadows: a dark, disabled or switched-off light leaves every region unused next frame")
{
    // The four ways to lose the shadow: a black light, an inactive light object, a flag on the
    // draw and a preset without shadows.
    enum class Off { Color, Disable, DisableShadows, Preset };
    for (const Off off : {Off::Color, Off::Disable, Off::DisableShadows, Off::Preset})
    {
        INFO("case " << int(off));
        ScratchDir scratch;
        // Split mode with a static sun and caching is the setup in which a stale region could
        // survive, because the static map is not redrawn every frame.
        draw_test::WriteTree(Settings("  drawStaticShadowsEveryFrame: false\n"), ShadowScene(3, true));
        RunningEngine running({});
        REQUIRE(running.started);
        running.Tick(1);
        // The first draw fills both regions, so the 0 expected afterwards shows that they were
        // switched off and not that they were never used.
        CHECK(EnabledRegions(DrawSceneCaptured(Render::DrawSceneParams())) == 2);
        const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
        const tinystl::shared_ptr<GameObject> sun = scene->FindGameObjectByTag("Sun");
        REQUIRE(sun);
        Render::DrawSceneParams params;
        // Built in every round, but put to use in the Preset case alone.
        tinystl::shared_ptr<RenderPreset> preset = tinystl::make_shared<RenderPreset>();
        preset->hasShadows = false;
        switch (off)
        {
        case Off::Color: sun->GetComponent<DirLight>()->color = Color(0.0f, 0.0f, 0.0f, 1.0f); break;
        case Off::Disable: scene->SetGameObjectActive(sun, false); break;
        case Off::DisableShadows: params.disableShadows = true; break;
        case Off::Preset: Render::Get()->renderSettings->preset = preset; break;
        }
        const kgfx::FrameCapture& after = DrawSceneCaptured(params);
        CHECK(SplitViewDraws(after).empty());
        CHECK(EnabledRegions(after) == 0);
        Render::Get()->renderSettings->preset.reset();
    }
}

TEST_CASE("Shadow settings outside their ranges are clamped, and broken inputs give no shadow and no NaN")
{
    struct Case
    {
        const char* fields;
        // The values expected after clamping: the number of splits, the size of a texel as a
        // fraction of the map's side, and the side of a region in the atlas.
        int splits;
        float texel;
        int regionSide;
    };
    // A split count of 0 is raised to 1 and 7 is lowered to 4. Resolution 2 is raised to 4, which
    // gives a texel of 1 / 4 = 0.25. A region keeps the full resolution as its side even with four
    // splits.
    const Case cases[] = {
        {"  numSplits: 0\n", 1, 1.0f / 2048.0f, 2048},
        {"  numSplits: 7\n  resolution: 512\n", 4, 1.0f / 512.0f, 512},
        {"  resolution: 2\n", 1, 0.25f, 4},
        // Two regions of more than half the atlas do not fit: half the atlas is used.
        {"  resolution: 4096\n", 1, 1.0f / 2048.0f, 2048},
    };
    for (const Case& c : cases)
    {
        INFO(c.fields);
        ScratchDir scratch;
        draw_test::WriteTree(Settings("", c.fields), ShadowScene(3, true));
        // Created before the engine so that messages logged during its start are captured too.
        LogCapture log;
        RunningEngine running({});
        REQUIRE(running.started);
        running.Tick(1);
        const kgfx::FrameCapture& frame = DrawSceneCaptured(Render::DrawSceneParams());
        const RenderData& renderData = Render::Get()->GetMainRenderData();
        CHECK(renderData.shadowRenderer->m_numSplits == c.splits);
        // Exact comparison works because the sides are powers of two, whose reciprocals a float
        // holds without rounding.
        CHECK(renderData.shadowRenderer->m_shadowMapTexelSize == c.texel);
        CHECK(EnabledRegions(frame) == 2);
        // The renderer stores indices into the atlas's packer, which knows the place and size of
        // each region.
        for (int index : renderData.shadowRendererStatic->globalShadowMapRectIndices)
            CHECK(renderData.shadowmap->rectPacker.GetRectOffsetSize(index).width == c.regionSide);
        const bool tooLarge = std::string(c.fields).find("4096") != std::string::npos;
        // The message must appear exactly once in the oversized case, although two renderers draw
        // with that resolution, and not at all in the others.
        CHECK(log.LinesStartingWith({"Shadow resolution 4096 is more than half"}).size() == (tooLarge ? 1u : 0u));
        // Far distances grow split by split and end at the camera's far plane.
        const ShadowRenderer& dynamic = *renderData.shadowRenderer;
        // Starts at the second split, so with one split nothing is compared. The case clamped to
        // four splits makes three comparisons.
        for (int i = 1; i < c.splits; ++i)
            CHECK(dynamic.m_csmFarDistances[i] > dynamic.m_csmFarDistances[i - 1]);
    }

    // A camera without a usable projection and a scene with nothing to draw: logged, no region.
    ScratchDir scratch;
    // There are no boxes in this scene, which leaves nothing that could cast a shadow for the
    // second half of the check.
    draw_test::WriteTree(Settings(""), SceneText().Camera("[0, 0, 0]", "[0, 0, 0]").ShadowedDirLight("[60, 0, 0]", 1.0f).Build());
    LogCapture log;
    RunningEngine running({});
    REQUIRE(running.started);
    running.Tick(1);
    RenderData& renderData = Render::Get()->GetMainRenderData();
    const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
    DirLight* light = scene->dirLights[0];
    ManualCamera flat;
    // A zero projection yields no usable near and far plane, which is the condition the first
    // message reports.
    flat.projectionMatrix = ke::Matrix4::Zero();
    flat.OnBeforeRender(ke::Vector2Int(0, 0));
    ShadowRenderer& renderer = *renderData.shadowRenderer;
    // The last two arguments select static and dynamic casters. Draw is called directly, so that
    // each renderer meets its own broken input: the dynamic one the camera, the static one the
    // empty scene.
    renderer.Draw(&renderData, light, flat, scene, false, true);
    CHECK(log.LinesStartingWith({"Shadows of light 'Sun': the camera's near plane is not in front of its far plane"}).size() == 1);
    // This time the camera is a proper one, so the missing casters are the one reason left for the
    // draw to give up.
    scene->cameras[0]->OnBeforeRender(ke::Vector2Int(160, 90));
    renderData.shadowRendererStatic->Draw(&renderData, light, *scene->cameras[0], scene, true, false);
    CHECK(log.LinesStartingWith({"Shadows of light 'Sun': the scene has nothing to cast shadows"}).size() == 1);
    // -1 is still in place because a draw that gave up does not count as a rendered frame.
    CHECK(renderer.lastRenderedFrame == -1);
    CHECK(renderData.shadowRendererStatic->lastRenderedFrame == -1);
    // No scene draw follows the direct calls, so the uniforms are rebuilt by hand before they are
    // read.
    renderData.shadowmap->PrepareUniforms();
    for (const ke::Vector4& entry : renderData.shadowmap->_uvOffsetSizes)
        CHECK(entry.z == 0.0f);
    for (const ke::Matrix4& m : renderData.shadowmap->_matrices)
        CHECK(AllFinite(m));
}

TEST_CASE("The shadow gate follows the light's mode")
{
    struct Case
    {
        ShadowDrawingMode mode;
        // Whether the gate opens for a pass over static casters, over dynamic casters, and over
        // both at once.
        bool staticOnly, dynamicOnly, both;
    };
    // The split mode wants two separate passes and refuses a joint one; the combined mode is the
    // reverse. The value 9 names no mode, and the gate then refuses nothing.
    const Case cases[] = {
        {ShadowDrawingMode::None, false, false, false},
        {ShadowDrawingMode::StaticOnly, true, false, false},
        {ShadowDrawingMode::DynamicAndStaticCombined, false, false, true},
        {ShadowDrawingMode::DynamicAndStaticSplit, true, true, false},
        {ShadowDrawingMode(9), true, true, true},
    };
    for (const Case& c : cases)
    {
        INFO("mode " << uint32_t(c.mode));
        DirLight light;
        light.drawShadows = true;
        light.shadowDrawingMode = c.mode;
        CHECK(ShadowRenderer::ModeAllowsDraw(light, true, false) == c.staticOnly);
        CHECK(ShadowRenderer::ModeAllowsDraw(light, false, true) == c.dynamicOnly);
        CHECK(ShadowRenderer::ModeAllowsDraw(light, true, true) == c.both);
        light.drawShadows = false;
        // The light's own switch comes before the mode: even the value 9, which lets everything
        // through, gives false here.
        CHECK_FALSE(ShadowRenderer::ModeAllowsDraw(light, true, true));
    }

    // One split covers the camera range; with weight 0 the split points are uniform, overlapping by 0.5 %.
    float splits[8];
    ShadowRenderer::SplitFrustum(splits, 1, 0.1f, 100.0f, 0.6f);
    CHECK(splits[0] == 0.1f);
    CHECK(splits[1] == 100.0f);
    // The range from 1 to 101 is 100 long. The second split starts a quarter of the way in, at 1 +
    // 0.25 * 100 = 26, and the first one ends at 26 * 1.005 = 26.13, a little beyond that start.
    ShadowRenderer::SplitFrustum(splits, 2, 1.0f, 101.0f, 0.0f);
    CHECK(splits[2] == Approx(26.0f));
    CHECK(splits[1] == Approx(26.13f));
    CHECK(splits[3] == 101.0f);
}

TEST_CASE("The atlas packs its regions for the shaders")
{
    ScratchDir scratch;
    draw_test::WriteTree(draw_test::NoopSettings(), "");
    LogCapture log;
    RunningEngine running({});
    REQUIRE(running.started);
    // The capabilities depend on the running renderer, so they are read after the engine has
    // started.
    const bool originBottomLeft = kgfx::getCaps()->originBottomLeft;

    ShadowmapBuffer atlas;
    REQUIRE(atlas.Init(4096));
    atlas.PrepareUniforms();
    // Without regions the list of sizes still has two entries, both zero and so unused, while the
    // list of matrices is empty.
    CHECK(atlas._uvOffsetSizes.size() == 2);
    CHECK(atlas._uvOffsetSizes[0] == ke::Vector4(0.0f, 0.0f, 0.0f, 0.0f));
    CHECK(atlas._matrices.empty());

    // The returned index is the key to the region's enabled flag and shadow matrix. Each region
    // takes half the atlas's side, or a quarter of its area.
    const int first = atlas.rectPacker.AddRect(ke::Vector2Int(2048, 2048));
    const int second = atlas.rectPacker.AddRect(ke::Vector2Int(2048, 2048));
    atlas.isEnabled[first] = true;
    atlas.isEnabled[second] = true;
    // The second region is left without a matrix on purpose, to see which defaults the uniforms
    // get for it.
    atlas.shadowMatrices[first] = ke::Matrix4::Identity();
    atlas.PrepareUniforms();
    const float texel = 0.5f / 4096.0f;
    // The second region starts at x 0 and y 2048, so v is 0.5 plus half a texel. With the origin
    // at the bottom left the axis is turned over and the region's height of 0.5 comes off as well:
    // 1 - (0.5 + texel) - 0.5 = -texel.
    const float v = originBottomLeft ? 1.0f - (0.5f + texel) - 0.5f : 0.5f + texel;
    CHECK(atlas._uvOffsetSizes[1].x == Approx(texel));
    CHECK(atlas._uvOffsetSizes[1].y == Approx(v));
    CHECK(atlas._uvOffsetSizes[1].z == 0.5f);
    CHECK(atlas._matrices[0] == ke::Matrix4::Identity());
    // An enabled region without a shadow matrix gets a zero matrix, while its model matrix falls
    // back to identity.
    CHECK(atlas._matrices[1] == ke::Matrix4::Zero());
    CHECK(atlas._modelMatrices[1] == ke::Matrix4::Identity());

    // A disabled region keeps its matrices but has no size; a freed index is reused without them.
    atlas.isEnabled[first] = false;
    atlas.PrepareUniforms();
    CHECK(atlas._uvOffsetSizes[0].z == 0.0f);
    CHECK(atlas._matrices[0] == ke::Matrix4::Identity());
    atlas.FreeRegion(first);
    // 77 was never handed out. Freeing it has to be ignored, so the used regions go from two to
    // one and not further.
    atlas.FreeRegion(77);
    CHECK(atlas.rectPacker.usedRects.size() == 1);
    CHECK(atlas.rectPacker.AddRect(ke::Vector2Int(2048, 2048)) == first);
    atlas.PrepareUniforms();
    CHECK(atlas._matrices[1] == ke::Matrix4::Zero());

    // The debug texture list names the atlas while it lives.
    const auto registered = [] {
        int count = 0;
        for (const Render::DbgRegisteredTexture& entry : Render::Get()->DbgGetAllRegisteredTextures())
            count += std::string(entry.name.c_str()).rfind("shadowmap", 0) == 0 ? 1 : 0;
        return count;
    };
    const int before = registered();
    atlas.Term();
    CHECK(registered() == before - 1);

    // Sizes that make no texture fail with a message and leave nothing behind.
    for (const int size : {0, -4, 70000})
    {
        ShadowmapBuffer broken;
        CHECK_FALSE(broken.Init(size));
        CHECK_FALSE(kgfx::isValid(broken.shadowmap));
    }
    // The capture spans the whole test, so 3 means one message for each failed size and none from
    // the atlas of 4096.
    CHECK(log.LinesStartingWith({"Shadow map atlas:"}).size() == 3);
    const kgfx::TextureFormat::Enum format = ShadowmapBuffer::DepthFormat();
    CHECK((format == kgfx::TextureFormat::D32F || format == kgfx::TextureFormat::D32));
}
