// The scene environment's uniforms and bindings as a material draw sees them, and the probe
// grid's cell test.
#include "RenderDrawTestSupport.h"

#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/SceneEnvironment.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"

using draw_test::DrawSceneCaptured;
using draw_test::FindView;
using draw_test::SceneText;
using render_test::RunningEngine;

namespace
{
    // Insists on exactly one draw, so the scene must hold the box and nothing else that is drawn
    // in the geometry view. The reference points into the capture and must not be kept beyond it.
    const kgfx::CapturedDraw& BoxDraw(const kgfx::FrameCapture& capture)
    {
        const kgfx::CapturedView* geometry = FindView(capture, "DrawSceneToTexture_Geometry");
        REQUIRE(geometry != nullptr);
        REQUIRE(geometry->draws.size() == 1);
        return geometry->draws[0];
    }

    std::vector<float> Uniform(const kgfx::CapturedDraw& draw, const char* name)
    {
        const kgfx::CapturedUniform* uniform = draw.findUniform(name);
        REQUIRE(uniform != nullptr);
        return uniform->value;
    }

    // Returns the first binding at the stage. With none it yields the invalid handle, so a
    // comparison with a loaded texture fails instead of reading something undefined.
    kgfx::TextureHandle BoundAt(const kgfx::CapturedDraw& draw, uint8_t stage)
    {
        for (const kgfx::CapturedBinding& binding : draw.bindings)
        {
            if (binding.stage == stage)
                return binding.texture;
        }
        return kgfx::invalidHandle<kgfx::TextureHandle>();
    }

    // Makes a texture that exists only in CPU memory, which is enough for HasSHAt. The texels have
    // four floats each, and the height follows from their number: 56 floats at width 14 give 56 /
    // 4 / 14 = 1 row.
    tinystl::shared_ptr<Texture> ProbeTexture(int width, std::vector<float> texels)
    {
        tinystl::shared_ptr<Texture> texture = tinystl::make_shared<Texture>();
        texture->size = ke::Vector2Int(width, int(texels.size() / 4 / size_t(width)));
        texture->rawRGBA32F = new float[texels.size()];
        std::copy(texels.begin(), texels.end(), texture->rawRGBA32F);
        return texture;
    }
}

TEST_CASE("Material draws see the environment's probes, lightmap and cube map, or the fallbacks")
{
    ScratchDir scratch;
    draw_test::WriteTree(draw_test::NoopSettings(), SceneText().Box("[0, 0, 5]", "[1, 1, 1]").Camera("[0, 0, 0]", "[0, 0, 0]").Build());
    RunningEngine running({});
    REQUIRE(running.started);
    running.Tick(1);
    const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
    const DefaultRenderAssets& assets = *Render::Get()->defaultAssets;
    Render::DrawSceneParams params;
    params.applyPostProcessing = false;

    // No environment: the fixed fallbacks, black probes and lightmap, the default cube map.
    {
        // Each case reads its draw in a block of its own, so no reference to a draw is used after
        // the next capture.
        const kgfx::CapturedDraw& draw = BoxDraw(DrawSceneCaptured(params));
        // The first value scales the probes and the second says whether the fallback is in use.
        // Without an environment that is a scale of 1 and the fallback switched on.
        CHECK(Uniform(draw, "u_shParams3") == std::vector<float>{1.0f, 1.0f, 0.0f, 0.0f});
        const std::vector<float> fallback = Uniform(draw, "u_shFallbackC");
        // 28 floats are seven vectors of four; the check below looks at the last of them.
        REQUIRE(fallback.size() == 28);
        CHECK(std::vector<float>(fallback.end() - 4, fallback.end()) == std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f});
        // Stage 6 takes the probes, stage 11 the lightmap and stage 12 the environment cube map.
        CHECK(BoundAt(draw, 6).idx == assets.blackTexture->handle.idx);
        CHECK(BoundAt(draw, 11).idx == assets.blackTexture->handle.idx);
        CHECK(BoundAt(draw, 12).idx == assets.defaultCubemap->handle.idx);
        // Exposure of the settings, no tone-mapping mix.
        CHECK(Uniform(draw, "u_cameraSettings")[1] == 0.0f);
    }

    // A field that forces its fallback still binds and describes its probe texture.
    scene->environment = tinystl::make_shared<SceneEnvironment>();
    scene->environment->exposure = 2.0f;
    scene->environment->acesMixFactor = 0.5f;
    tinystl::shared_ptr<SHField> field = tinystl::make_shared<SHField>();
    field->forceUseFallback = true;
    field->intensity = 2.0f;
    field->bakedIntensityMultiplier = 1.5f;
    field->cellSize = 3.0f;
    field->gridSize = ke::Vector3Int(2, 1, 1);
    field->boundingBox = AABB(ke::Vector3(-1.0f, -2.0f, -3.0f), ke::Vector3(5.0f, 1.0f, 0.0f));
    // Any texture with a handle will do, since only the binding is looked at. White can be told
    // from the black fallback.
    field->dataTexture = assets.whiteTexture;
    scene->environment->shField = field;
    {
        const kgfx::CapturedDraw& draw = BoxDraw(DrawSceneCaptured(params));
        // The scale is the product of intensity and baked multiplier, 2 * 1.5 = 3. The second
        // value is 1 because the field forces the fallback.
        CHECK(Uniform(draw, "u_shParams3") == std::vector<float>{3.0f, 1.0f, 0.0f, 0.0f});
        // The lower corner of the bounding box, followed by the cell size.
        CHECK(Uniform(draw, "u_shParams") == std::vector<float>{-1.0f, -2.0f, -3.0f, 3.0f});
        CHECK(Uniform(draw, "u_shParams2") == std::vector<float>{2.0f, 1.0f, 1.0f, 1.0f});
        CHECK(BoundAt(draw, 6).idx == assets.whiteTexture->handle.idx);
        // Exposure and tone-mapping mix come from the environment now that there is one.
        CHECK(Uniform(draw, "u_cameraSettings") == std::vector<float>{2.0f, 0.5f, 0.0f, 0.0f});
    }

    // A probe texture without a GPU handle: not the fallback, but the black texture and neutral grid.
    tinystl::shared_ptr<Texture> unloaded = tinystl::make_shared<Texture>();
    field->forceUseFallback = false;
    field->dataTexture = unloaded;
    {
        const kgfx::CapturedDraw& draw = BoxDraw(DrawSceneCaptured(params));
        // The fallback is used only when the field forces it, so a texture that is not loaded
        // leaves this at 0.
        CHECK(Uniform(draw, "u_shParams3")[1] == 0.0f);
        // The field still has its corner and its cell size of 3, but neither is passed on: the
        // grid becomes one cell of size 1 at the origin.
        CHECK(Uniform(draw, "u_shParams") == std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f});
        CHECK(Uniform(draw, "u_shParams2") == std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f});
        CHECK(BoundAt(draw, 6).idx == assets.blackTexture->handle.idx);
    }

    // The sky's cube map is the environment map too.
    scene->environment->skyboxCubemap = assets.defaultCubemap;
    scene->environment->lightmapData = tinystl::make_shared<BakedLightmapData>();
    // White again, so that the binding at stage 11 differs from the black texture seen there in
    // the first case.
    scene->environment->lightmapData->lightmapTexture = assets.whiteTexture;
    {
        const kgfx::CapturedDraw& draw = BoxDraw(DrawSceneCaptured(params));
        CHECK(BoundAt(draw, 11).idx == assets.whiteTexture->handle.idx);
        CHECK(BoundAt(draw, 12).idx == assets.defaultCubemap->handle.idx);
    }
}

TEST_CASE("A probe cell holds a probe when all seven texels have red, green or alpha")
{
    SHField field;
    field.gridSize = ke::Vector3Int(2, 1, 1);
    CHECK_FALSE(field.HasSHAt(ke::Vector3Int(0, 0, 0)));  // no texture
    // Cell 0: texels 0..6, cell 1: texels 7..13, one row of 14.
    std::vector<float> texels(14 * 4, 0.0f);
    // Alpha is the fourth float of a texel, hence the offset 3; for texel 6 that is element 6 * 4
    // + 3 = 27.
    for (int i = 0; i < 7; ++i)
        texels[size_t(i) * 4 + 3] = 1.0f;  // alpha alone counts
    for (int i = 7; i < 14; ++i)
        texels[size_t(i) * 4 + 2] = 5.0f;  // blue alone does not
    field.dataTexture = ProbeTexture(14, texels);
    CHECK(field.HasSHAt(ke::Vector3Int(0, 0, 0)));
    // The seven texels of cell 1 are not zero, yet with blue alone they do not count as a probe.
    CHECK_FALSE(field.HasSHAt(ke::Vector3Int(1, 0, 0)));
    // The grid has cells 0 and 1 along x, so 2 and, below, -1 lie outside and are answered with
    // false.
    CHECK_FALSE(field.HasSHAt(ke::Vector3Int(2, 0, 0)));
    CHECK_FALSE(field.HasSHAt(ke::Vector3Int(-1, 0, 0)));
    // An empty grid has no cell at all, so even cell 0 is refused although the texture still holds
    // its data.
    field.gridSize = ke::Vector3Int(0, 0, 0);
    CHECK_FALSE(field.HasSHAt(ke::Vector3Int(0, 0, 0)));
}
