/*
 * Creates named uniforms on first use and hands the shaders the values that all materials share.
 * ApplyMaterialProperties sets the material's own parameters first, then the global ones, then the
 * textures, shadows, environment and light of the current render data. That data comes from
 * CurrentRenderData(), so a draw has to select its render data and scene before calling in here.
 */
#include "KEngine/Render/Render.h"

#include "KEngine/TimeSystem.h"
#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/SceneEnvironment.h"
#include "KEngine/Render/ShadowRenderer.h"
#include "KEngine/Render/ShadowmapBuffer.h"
#include "KEngine/Scene.h"

// The name alone is the key within a cache, so the count matters only on the first request: asking
// for a name with count 1 and later with 4 returns the first handle. An empty name gives the
// invalid handle and caches nothing.
static kgfx::UniformHandle GetOrCreateUniform(ke::unordered_map<ke::string, kgfx::UniformHandle>& cache,
                                              const ke::string& name, kgfx::UniformType::Enum type, int count)
{
    if (name.empty())
        return kgfx::invalidHandle<kgfx::UniformHandle>();
    auto found = cache.find(name);
    if (found != cache.end())
        return found->second;
    // A count of zero or less is raised to 1.
    const kgfx::UniformHandle handle = kgfx::createUniform(name.c_str(), type, uint16_t(count < 1 ? 1 : count));
    cache[name] = handle;
    return handle;
}

kgfx::UniformHandle Render::GetOrCreateVectorUniform(const ke::string& name, int count)
{
    return GetOrCreateUniform(vectorUniforms, name, kgfx::UniformType::Vec4, count);
}

kgfx::UniformHandle Render::GetOrCreateMatrix4Uniform(const ke::string& name, int count)
{
    return GetOrCreateUniform(matrixUniforms, name, kgfx::UniformType::Mat4, count);
}

kgfx::UniformHandle Render::GetOrCreateTextureUniform(const ke::string& name, int count)
{
    return GetOrCreateUniform(textureUniforms, name, kgfx::UniformType::Sampler, count);
}

void Render::ApplyGlobalProperties()
{
    const RenderSettings& settings = Settings();
    const Scene* scene = CurrentRenderData().currentScene;
    const SceneEnvironment* environment = scene ? scene->environment.get() : nullptr;
    // A scene environment's exposure replaces the one in the settings; it does not scale it.
    const float cameraSettings[4] = {environment ? environment->exposure : settings.exposure,
                                     environment ? environment->acesMixFactor : 0.0f, 0.0f, 0.0f};
    kgfx::setUniform(u_cameraSettings, cameraSettings);
    const float time[4] = {float(Time::getRenderTime()), float(Time::renderFramesCount()), 0.0f, 0.0f};
    kgfx::setUniform(u_time, time);
    const float debugParams[4] = {float(uint32_t(settings.debugType)), settings.debugOverdrawAlpha, 0.0f, 0.0f};
    kgfx::setUniform(u_debugShaderParams, debugParams);
}

// A texture of the default assets, or the invalid handle.
static kgfx::TextureHandle DefaultTextureHandle(const tinystl::shared_ptr<DefaultRenderAssets>& assets,
                                                tinystl::shared_ptr<Texture> DefaultRenderAssets::*texture)
{
    // The pointer to member lets one null check serve any texture field of the assets.
    if (!assets || !((*assets).*texture))
        return kgfx::invalidHandle<kgfx::TextureHandle>();
    return ((*assets).*texture)->handle;
}

// A null material skips only its own parameters; the shared state is still bound.
void Render::ApplyMaterialProperties(const Material* material)
{
    if (material)
    {
        // Baking is a cache of the material's parameters, rebuilt when stale.
        const_cast<Material*>(material)->GetBakedParameters().ApplyToBgfx();
    }
    ApplyGlobalProperties();

    const RenderData& renderData = CurrentRenderData();
    const GBuffer& gBuffer = renderData.gBuffer;
    const kgfx::TextureHandle white = DefaultTextureHandle(defaultAssets, &DefaultRenderAssets::whiteTexture);
    // The slot numbers here and below are a contract with the shaders. They are bound after the
    // material's parameters, so a material using one of these slots loses its texture.
    kgfx::setTexture(9, s_texSceneDepth, Settings().HasZPrepass() ? gBuffer.depthTextureBlitted : white);
    kgfx::setTexture(5, s_texClusterAndItemsList, renderData.clustersAndItemsListTex);
    kgfx::setTexture(7, s_texLightsList, renderData.lightsListTex);
    kgfx::setTexture(10, s_texSceneAO, renderData.aoRenderedThisFrame ? gBuffer.ambientOcclusionTexture : white);
    if (renderData.shadowmap)
        renderData.shadowmap->ApplyUniforms();
    if (renderData.shadowRenderer)
        renderData.shadowRenderer->ApplyUniforms();
    // Called with a null environment too, rather than skipped, because uniforms keep their last
    // value and could still describe an earlier scene.
    SceneEnvironment::ApplyUniforms(renderData.currentScene ? renderData.currentScene->environment
                                                            : tinystl::shared_ptr<SceneEnvironment>());
    // A lookup table is read bilinearly: anisotropic filtering (what the texture's linear mode asks
    // for) would only smear it along the view, at many samples a pixel on software renderers.
    kgfx::setTexture(13, s_brdfLut, DefaultTextureHandle(defaultAssets, &DefaultRenderAssets::brdfLut),
                     KGFX_SAMPLER_U_CLAMP | KGFX_SAMPLER_V_CLAMP);
    ApplyDecalAtlases();

    // The fourth component is 0 because this is a direction, not a position.
    const float lightDir[4] = {renderData.dirLightDir.x, renderData.dirLightDir.y, renderData.dirLightDir.z, 0.0f};
    kgfx::setUniform(u_dirLightDirHandle, lightDir);
    const Color& color = renderData.dirLightColor;
    const float lightColor[4] = {color.r, color.g, color.b, color.a};
    kgfx::setUniform(u_dirLightColorHandle, lightColor);
}
