/*
 * Hands a scene's baked lighting to the shaders as three textures and four vec4 uniforms. The
 * uniform handles sit in one file-wide struct that SceneEnvironmentSystem::Init fills, so Init has
 * to run before the first ApplyUniforms. SceneEnvironment::ApplyUniforms passes the probe part on
 * to SHField::ApplyUniforms, then binds the lightmap and the cube map itself. Every path sets all
 * of these values again, with defaults where a piece is absent, so nothing from a previously
 * applied environment remains in effect. SHField::HasSHAt works apart from this, reading the CPU
 * copy of the probe texture.
 */
#include "KEngine/Render/SceneEnvironment.h"

#include "KEngine/Math/MathReflection.h"
#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/Render.h"

static TypeRegistrator packedShRegistrator(PackedSH::TypeOf());
static TypeRegistrator bakedLightmapDataRegistrator(BakedLightmapData::TypeOf());
static TypeRegistrator sceneEnvironmentRegistrator(SceneEnvironment::TypeOf());
static TypeRegistrator shFieldRegistrator(SHField::TypeOf());
static SystemRegistrator<SceneEnvironmentSystem> sceneEnvironmentSystemRegistrator("SceneEnvironmentSystem");

namespace
{
    // Ties together the seven vec4 of PackedSH, the length of u_shFallbackC and the texels per
    // probe cell; changing it alone breaks the upload and the indexing in HasSHAt.
    constexpr int kShVectors = 7;
    constexpr uint8_t kShStage = 6;
    constexpr uint8_t kLightmapStage = 11;
    constexpr uint8_t kCubemapStage = 12;

    struct EnvironmentUniforms
    {
        kgfx::UniformHandle shParams = kgfx::invalidHandle<kgfx::UniformHandle>();
        kgfx::UniformHandle shParams2 = kgfx::invalidHandle<kgfx::UniformHandle>();
        kgfx::UniformHandle shParams3 = kgfx::invalidHandle<kgfx::UniformHandle>();
        kgfx::UniformHandle shFallbackC = kgfx::invalidHandle<kgfx::UniformHandle>();
        kgfx::UniformHandle texSH = kgfx::invalidHandle<kgfx::UniformHandle>();
        kgfx::UniformHandle lightmap = kgfx::invalidHandle<kgfx::UniformHandle>();
        kgfx::UniformHandle cubemap = kgfx::invalidHandle<kgfx::UniformHandle>();
    };
    // Written by Init and read by both ApplyUniforms functions. The handles stay invalid if Init
    // found no renderer.
    EnvironmentUniforms s_uniforms;

    // Takes a pointer to member so that one set of null checks serves every default texture.
    // Returns an invalid handle while the renderer, its default assets or the chosen texture is
    // absent.
    kgfx::TextureHandle DefaultTexture(tinystl::shared_ptr<Texture> DefaultRenderAssets::*texture)
    {
        const Render* render = Render::Get();
        if (!render || !render->defaultAssets || !((*render->defaultAssets).*texture))
            return kgfx::invalidHandle<kgfx::TextureHandle>();
        return ((*render->defaultAssets).*texture)->handle;
    }

    // A Texture object can exist while its GPU handle is invalid, so both are tested before the
    // handle is bound.
    bool HasValidHandle(const tinystl::shared_ptr<Texture>& texture)
    {
        return texture && kgfx::isValid(texture->handle);
    }
}

ReflectedTypeBase* PackedSH::TypeOf()
{
    // Constant-initialised, so it is already null when a registrator calls TypeOf during static
    // initialisation, whatever the order of the source files.
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<PackedSH>(staticType, "PackedSH", [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "cAr", &PackedSH::cAr);
        ReflectUtils::AddVar(t, "cAg", &PackedSH::cAg);
        ReflectUtils::AddVar(t, "cAb", &PackedSH::cAb);
        ReflectUtils::AddVar(t, "cBr", &PackedSH::cBr);
        ReflectUtils::AddVar(t, "cBg", &PackedSH::cBg);
        ReflectUtils::AddVar(t, "cBb", &PackedSH::cBb);
        ReflectUtils::AddVar(t, "cC", &PackedSH::cC);
    });
}

ReflectedTypeBase* BakedLightmapData::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<BakedLightmapData>(staticType, "BakedLightmapData", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<BakedLightmapData, Object>(t);
        ReflectUtils::AddVar(t, "lightmapTexture", &BakedLightmapData::lightmapTexture);
        ReflectUtils::AddVar(t, "lightmapOffsets", &BakedLightmapData::lightmapOffsets);
    });
}

ReflectedTypeBase* SHField::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<SHField>(staticType, "SHField", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<SHField, Object>(t);
        ReflectUtils::AddVar(t, "cellSize", &SHField::cellSize);
        ReflectUtils::AddVar(t, "intensity", &SHField::intensity);
        ReflectUtils::AddVar(t, "probesOriginShift", &SHField::probesOriginShift);
        ReflectUtils::AddVar(t, "forceUseFallback", &SHField::forceUseFallback);
        ReflectUtils::AddVar(t, "dataTexture", &SHField::dataTexture);
        ReflectUtils::AddVar(t, "fallback", &SHField::fallback);
        ReflectUtils::AddVar(t, "boundingBox", &SHField::boundingBox);
        ReflectUtils::AddVar(t, "gridSize", &SHField::gridSize);
        ReflectUtils::AddVar(t, "bakedIntensityMultiplier", &SHField::bakedIntensityMultiplier);
    });
}

ReflectedTypeBase* SceneEnvironment::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<SceneEnvironment>(staticType, "SceneEnvironment", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<SceneEnvironment, Object>(t);
        ReflectUtils::AddVar(t, "shField", &SceneEnvironment::shField);
        ReflectUtils::AddVar(t, "lightmapData", &SceneEnvironment::lightmapData);
        ReflectUtils::AddVar(t, "skyboxColor", &SceneEnvironment::skyboxColor);
        ReflectUtils::AddVar(t, "skyboxCubemap", &SceneEnvironment::skyboxCubemap);
        ReflectUtils::AddVar(t, "useCubemapForSkybox", &SceneEnvironment::useCubemapForSkybox);
        ReflectUtils::AddVar(t, "exposure", &SceneEnvironment::exposure);
        ReflectUtils::AddVar(t, "acesMixFactor", &SceneEnvironment::acesMixFactor);
    });
}

ReflectedTypeBase* SceneEnvironmentSystem::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<SceneEnvironmentSystem>(staticType, "SceneEnvironmentSystem", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<SceneEnvironmentSystem, SystemBase>(t);
    });
}

// A missing renderer is not reported as a failure: the system still initialises and the handles
// simply stay invalid.
bool SceneEnvironmentSystem::Init()
{
    Render* render = Render::Get();
    if (!render)
        return true;
    s_uniforms.shParams = render->GetOrCreateVectorUniform("u_shParams", 1);
    s_uniforms.shParams2 = render->GetOrCreateVectorUniform("u_shParams2", 1);
    s_uniforms.shParams3 = render->GetOrCreateVectorUniform("u_shParams3", 1);
    // Declared as an array of seven vec4 under one name, the same count that
    // SHField::ApplyUniforms passes when it sets the value.
    s_uniforms.shFallbackC = render->GetOrCreateVectorUniform("u_shFallbackC", kShVectors);
    s_uniforms.texSH = render->GetOrCreateTextureUniform("s_texSH");
    s_uniforms.lightmap = render->GetOrCreateTextureUniform("s_lightmap");
    s_uniforms.cubemap = render->GetOrCreateTextureUniform("s_cubemap");
    return true;
}

// Makes two separate choices. The coefficients and u_shParams3 depend on whether there is a field,
// while the probe texture and the grid parameters depend on whether its texture has a valid
// handle. A field without a texture therefore keeps its own fallback and intensity but gets the
// placeholder grid.
void SHField::ApplyUniforms(const tinystl::shared_ptr<SHField>& field)
{
    if (field)
    {
        // Reads the struct as one run of seven vec4 starting at cAr, which holds only while
        // PackedSH has no padding or extra members.
        kgfx::setUniform(s_uniforms.shFallbackC, &field->fallback, kShVectors);
        // x is the combined intensity, for example 2.0 * 0.5 = 1.0; y is 1 when the shader should
        // take the fallback coefficients instead of the grid.
        const float params3[4] = {field->intensity * field->bakedIntensityMultiplier, UsesFallback(field.get()) ? 1.0f : 0.0f,
                                  0.0f, 0.0f};
        kgfx::setUniform(s_uniforms.shParams3, params3);
    }
    else
    {
        float fallback[kShVectors * 4] = {};
        // Index 7 * 4 - 1 = 27 is the w of the seventh vector, cC.w. It becomes 1 while the other
        // 27 floats stay 0.
        fallback[kShVectors * 4 - 1] = 1.0f;
        kgfx::setUniform(s_uniforms.shFallbackC, fallback, kShVectors);
        // Neutral intensity and the fallback flag set, in agreement with UsesFallback, which is
        // true for a null field.
        const float params3[4] = {1.0f, 1.0f, 0.0f, 0.0f};
        kgfx::setUniform(s_uniforms.shParams3, params3);
    }

    if (field && HasValidHandle(field->dataTexture))
    {
        kgfx::setTexture(kShStage, s_uniforms.texSH, field->dataTexture->handle, UINT32_MAX);
        const ke::Vector3& origin = field->boundingBox.min;
        const float params[4] = {origin.x, origin.y, origin.z, field->cellSize};
        kgfx::setUniform(s_uniforms.shParams, params);
        // Grid size and texture width are the same numbers HasSHAt uses to find a cell's texels,
        // so both sides must keep one layout.
        const float params2[4] = {float(field->gridSize.x), float(field->gridSize.y), float(field->gridSize.z),
                                  float(field->dataTexture->GetWidth())};
        kgfx::setUniform(s_uniforms.shParams2, params2);
        return;
    }
    kgfx::setTexture(kShStage, s_uniforms.texSH, DefaultTexture(&DefaultRenderAssets::blackTexture), UINT32_MAX);
    // Cell size, grid size and width are 1 rather than 0 in the placeholder values, so dividing by
    // them stays finite.
    const float params[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    kgfx::setUniform(s_uniforms.shParams, params);
    const float params2[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    kgfx::setUniform(s_uniforms.shParams2, params2);
}

// Static and taking a pointer so that a missing field can be asked about too; the null test must
// come first because the other two read the field.
bool SHField::UsesFallback(const SHField* field)
{
    return !field || field->forceUseFallback || !field->dataTexture;
}

bool SHField::HasSHAt(ke::Vector3Int cell) const
{
    // With the default grid size of 0 every cell is rejected here.
    if (cell.x < 0 || cell.y < 0 || cell.z < 0 || cell.x >= gridSize.x || cell.y >= gridSize.y || cell.z >= gridSize.z)
        return false;
    if (!dataTexture || !dataTexture->rawRGBA32F)
        return false;
    const int width = dataTexture->GetWidth();
    // Guards the division and the remainder below against a zero width.
    if (width <= 0)
        return false;
    // z varies fastest and x slowest. With gridSize (4, 3, 2), cell (1, 2, 1) gives ((1 * 3 + 2) *
    // 2 + 1) * 7 = 77; at width 28 that is row 2, columns 21 to 27. The cast makes the whole
    // product 64-bit, so large grids do not overflow an int.
    const int64_t first = ((int64_t(cell.x) * gridSize.y + cell.y) * gridSize.z + cell.z) * kShVectors;
    const int row = int(first / width);
    const int column = int(first % width);
    // The column is not wrapped into the next row, so this relies on a cell's texels sharing one
    // row, as they do when the width is a multiple of 7.
    for (int i = 0; i < kShVectors; ++i)
    {
        Color texel;
        if (!dataTexture->Sample(ke::Vector2Int(column + i, row), texel))
            return false;
        // One such texel is enough to make the whole cell count as not baked.
        if (texel.r == 0.0f && texel.g == 0.0f && texel.a == 0.0f)
            return false;
    }
    return true;
}

void SceneEnvironment::ApplyUniforms(const tinystl::shared_ptr<SceneEnvironment>& env)
{
    // An empty field is passed on rather than skipped, because SHField::ApplyUniforms then resets
    // the probe values of the previous draw.
    SHField::ApplyUniforms(env ? env->shField : tinystl::shared_ptr<SHField>());

    const tinystl::shared_ptr<Texture> lightmap = env && env->lightmapData ? env->lightmapData->lightmapTexture
                                                                          : tinystl::shared_ptr<Texture>();
    kgfx::setTexture(kLightmapStage, s_uniforms.lightmap,
                     HasValidHandle(lightmap) ? lightmap->handle : DefaultTexture(&DefaultRenderAssets::blackTexture),
                     UINT32_MAX);
    const bool hasCubemap = env && HasValidHandle(env->skyboxCubemap);
    kgfx::setTexture(kCubemapStage, s_uniforms.cubemap,
                     hasCubemap ? env->skyboxCubemap->handle : DefaultTexture(&DefaultRenderAssets::defaultCubemap),
                     UINT32_MAX);
}
