/*
 * Checks which values and textures a material receives from the engine, and how uniform handles
 * are cached by name. The first test changes settings and render data, applies a material, submits
 * a draw without geometry and inspects the captured uniforms and bindings. The order matters: the
 * frame must be open before the properties are applied, and the submit that follows picks them up.
 * The second test asks the renderer directly for uniforms.
 */
#include "RenderSystemTestSupport.h"

#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/Render.h"

using render_test::RunningEngine;

namespace
{
    // Returns the first binding on the stage, or null if nothing is bound there. The pointer
    // refers into the given draw and is good only as long as that capture is.
    const kgfx::CapturedBinding* FindBinding(const kgfx::CapturedDraw& draw, uint8_t stage)
    {
        for (const kgfx::CapturedBinding& binding : draw.bindings)
        {
            if (binding.stage == stage)
                return &binding;
        }
        return nullptr;
    }
}

TEST_CASE("Material draws get the engine uniforms from the settings and the samplers of the render data")
{
    ScratchDir scratch;
    RunningEngine running({"headless=true"});
    REQUIRE(running.started);
    Render* render = Render::Get();
    // The test shader declares these engine uniforms in addition to its own, so the applied values
    // have somewhere to go.
    const std::vector<kgfx::ShaderUniformDesc> engineUniforms = {
        {"u_cameraSettings", kgfx::UniformType::Vec4, 1}, {"u_debugShaderParams", kgfx::UniformType::Vec4, 1},
        {"u_lightColor", kgfx::UniformType::Vec4, 1},     {"s_texSceneDepth", kgfx::UniformType::Sampler, 1},
        {"s_texSceneAO", kgfx::UniformType::Sampler, 1},  {"s_texClusterAndItems", kgfx::UniformType::Sampler, 1},
        {"s_texLightParams", kgfx::UniformType::Sampler, 1}};
    tinystl::shared_ptr<Material> material = render_test::MakeBlitMaterial("lit", nullptr, engineUniforms);
    RenderSettings& settings = *render->renderSettings;
    RenderData& renderData = render->GetMainRenderData();
    const GBuffer& gBuffer = renderData.gBuffer;
    // The fallback bound in place of a texture that the frame did not produce.
    const kgfx::TextureHandle white = render->defaultAssets->whiteTexture->handle;

    struct Case
    {
        bool zPrepass;
        bool aoRendered;
        kgfx::TextureHandle depth;
        kgfx::TextureHandle ambientOcclusion;
    };
    // With both switches off, the depth and ambient occlusion samplers get the white texture; with
    // both on, they get the blitted depth and the occlusion target of the G-buffer.
    const Case cases[] = {
        {false, false, white, white},
        {true, true, gBuffer.depthTextureBlitted, gBuffer.ambientOcclusionTexture},
    };
    for (const Case& c : cases)
    {
        // All inputs are set again in every round and before the properties are applied, since
        // that call is what reads them.
        settings.exposure = 2.5f;
        settings.debugType = RenderDebugDrawType::Overdraw;
        settings.debugOverdrawAlpha = 0.25f;
        settings.zPrepass = c.zPrepass;
        renderData.aoRenderedThisFrame = c.aoRendered;
        renderData.dirLightColor = Color(0.5f, 0.5f, 0.25f, 1.0f);

        render->BeginFrame();
        render->ApplyMaterialProperties(material.get());
        // A view of its own isolates the probe, so exactly one draw is expected in it.
        const kgfx::ViewId view = render->GetNextFreeViewId("Probe");
        kgfx::submit(view, material->shader->program);
        render->SubmitFrame();

        // Names the failing round in the output, as both rounds run the same checks.
        INFO("z prepass " << c.zPrepass << ", ambient occlusion " << c.aoRendered);
        const kgfx::CapturedView* captured = render_test::LastCapture().findView(view);
        REQUIRE(captured != nullptr);
        REQUIRE(captured->draws.size() == 1);
        const kgfx::CapturedDraw& draw = captured->draws[0];
        // Exposure travels in the first component and the other three stay zero.
        CHECK(draw.findUniform("u_cameraSettings")->value == std::vector<float>{2.5f, 0.0f, 0.0f, 0.0f});
        // The debug type Overdraw arrives as 7 in the first component and its alpha of 0.25 in the
        // second.
        CHECK(draw.findUniform("u_debugShaderParams")->value == std::vector<float>{7.0f, 0.25f, 0.0f, 0.0f});
        CHECK(draw.findUniform("u_lightColor")->value == std::vector<float>{0.5f, 0.5f, 0.25f, 1.0f});
        // The stages are fixed by the engine: 9 for scene depth, 10 for ambient occlusion, and
        // further down 5 for the cluster list and 7 for the light list.
        const kgfx::CapturedBinding* depth = FindBinding(draw, 9);
        const kgfx::CapturedBinding* ambientOcclusion = FindBinding(draw, 10);
        REQUIRE((depth != nullptr && ambientOcclusion != nullptr));
        CHECK(depth->texture.idx == c.depth.idx);
        CHECK(ambientOcclusion->texture.idx == c.ambientOcclusion.idx);
        CHECK(FindBinding(draw, 5)->texture.idx == renderData.clustersAndItemsListTex.idx);
        CHECK(FindBinding(draw, 7)->texture.idx == renderData.lightsListTex.idx);
    }
    CHECK_FALSE(Render::ShouldDoPostProcessing());
}

TEST_CASE("Uniform caches hand out one handle per name, whatever the count")
{
    ScratchDir scratch;
    RunningEngine running({"headless=true"});
    REQUIRE(running.started);
    Render* render = Render::Get();
    const kgfx::UniformHandle first = render->GetOrCreateVectorUniform("u_probe", 1);
    CHECK(kgfx::isValid(first));
    // The name alone is the key: asking for four elements after one returns the first handle and
    // does not create a larger uniform.
    CHECK(render->GetOrCreateVectorUniform("u_probe", 4).idx == first.idx);
    // The renderer's own uniforms are in the same cache, so a material naming one shares its
    // handle.
    CHECK(render->GetOrCreateVectorUniform("u_debugShaderParams").idx == render->u_debugShaderParams.idx);
    // An empty name creates nothing and yields an invalid handle.
    CHECK_FALSE(kgfx::isValid(render->GetOrCreateTextureUniform("")));
    // For a new name the requested count does matter, as the info read back shows two matrices.
    const kgfx::UniformHandle matrix = render->GetOrCreateMatrix4Uniform("u_probeMatrix", 2);
    kgfx::UniformInfo info;
    kgfx::getUniformInfo(matrix, info);
    CHECK(info.type == kgfx::UniformType::Mat4);
    CHECK(info.num == 2);
}
