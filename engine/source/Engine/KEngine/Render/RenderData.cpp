/*
 * Creates and releases the GPU targets of a RenderData record, and turns render settings into
 * texture formats, flags and sizes. InitRenderData derives those values first, creates the
 * textures, then wraps the g-buffer ones in frame buffers that own them. TermRenderData therefore
 * destroys the frame buffers plus the two light list textures, which have none. The shadow objects
 * are either created for the record or shared with m_renderData, and the stored
 * inheritStuffFromDefault tells the release which case applies.
 */
#include "KEngine/Render/RenderData.h"

#include "KEngine/Render/Render.h"
#include "KEngine/Render/ShadowRenderer.h"
#include "KEngine/Render/ShadowmapBuffer.h"

kgfx::TextureFormat::Enum ColorFormatOf(BackBufferFormat format)
{
    switch (format)
    {
    case BackBufferFormat::Rgb8: return kgfx::TextureFormat::RGB8;
    case BackBufferFormat::Rgba8: return kgfx::TextureFormat::RGBA8;
    case BackBufferFormat::Rg11b10f: return kgfx::TextureFormat::RG11B10F;
    case BackBufferFormat::Rgba16f: return kgfx::TextureFormat::RGBA16F;
    case BackBufferFormat::Rgba32f: return kgfx::TextureFormat::RGBA32F;
    default: return kgfx::TextureFormat::RGBA32F;
    }
}

uint64_t MsaaTargetFlagsOf(MsaaType msaa)
{
    if (msaa == MsaaType::None)
        return KGFX_TEXTURE_RT;
    // The setting's numeric value is used as a level, capped at 4, and stored one higher in the
    // MSAA field: 1 gives 2 << shift, while 4 and above give 5 << shift.
    uint64_t level = uint64_t(msaa);
    level = level > 4 ? 4 : level;
    return (level + 1) << KGFX_TEXTURE_RT_MSAA_SHIFT;
}

int32_t AmbientOcclusionShiftOf(int32_t ssaoDownsample)
{
    // The bounds keep the shift valid, since shifting by a negative count is undefined in C++.
    return ssaoDownsample < 0 ? 0 : ssaoDownsample > 15 ? 15 : ssaoDownsample;
}

ke::Vector2Int AmbientOcclusionSizeOf(ke::Vector2Int size, int32_t ssaoDownsample)
{
    const int32_t shift = AmbientOcclusionShiftOf(ssaoDownsample);
    const int32_t width = size.x >> shift;
    const int32_t height = size.y >> shift;
    // 1920x1080 with shift 1 gives 960x540; 4x4 with shift 3 would give 0x0 and is raised to 1x1,
    // as a texture needs a non-zero size.
    return ke::Vector2Int(width < 1 ? 1 : width, height < 1 ? 1 : height);
}

static kgfx::TextureHandle CreateTarget(ke::Vector2Int size, kgfx::TextureFormat::Enum format, uint64_t flags)
{
    // Sizes are narrowed to 16 bits, so each axis must be within 1..65535. The target has no mip
    // chain and a single layer.
    return kgfx::createTexture2D(uint16_t(size.x), uint16_t(size.y), false, 1, format, flags);
}

static kgfx::FrameBufferHandle CreateOwningFrameBuffer(kgfx::TextureHandle texture)
{
    // Passing true hands the texture to the frame buffer, so destroying the buffer also destroys
    // the texture and it must not be destroyed separately.
    return kgfx::createFrameBuffer(1, &texture, true);
}

// Overwrites the record's handles, so a record that is already built must go through
// TermRenderData first. A changed size, MSAA level or downsampling takes effect only when the
// targets are built again.
void Render::InitRenderData(RenderData& renderData, ke::Vector2Int size, uint32_t resetFlags,
                            BackBufferFormat backBufferFormat, bool inheritStuffFromDefault)
{
    GBuffer& gBuffer = renderData.gBuffer;
    const RenderSettings& settings = Settings();
    gBuffer.size = size;
    gBuffer.aoSize = AmbientOcclusionSizeOf(size, settings.ssaoDownsample);
    renderData.resetFlags = resetFlags;
    renderData.backBufferFormat = backBufferFormat;

    const kgfx::TextureFormat::Enum colorFormat = ColorFormatOf(backBufferFormat);
    const uint64_t msaaFlags = MsaaTargetFlagsOf(settings.msaa);
    const uint64_t uvClamp = KGFX_SAMPLER_U_CLAMP | KGFX_SAMPLER_V_CLAMP;
    const uint64_t uvwClamp = KGFX_SAMPLER_UVW_CLAMP;

    // One RG32U texel is 8 bytes, the size of a ClusterOrItemData. Point sampling keeps
    // neighbouring entries from being blended.
    renderData.clustersAndItemsListTex = CreateTarget(ke::Vector2Int(1024, 33), kgfx::TextureFormat::RG32U,
                                                      KGFX_TEXTURE_RT | KGFX_SAMPLER_POINT | uvClamp);
    // A 64-byte light or decal record takes four 16-byte RGBA32F texels, so 4096 texels hold 1024
    // records.
    renderData.lightsListTex = CreateTarget(ke::Vector2Int(4096, 1), kgfx::TextureFormat::RGBA32F,
                                            KGFX_TEXTURE_RT | KGFX_SAMPLER_POINT | uvClamp);
    gBuffer.albedoTexture = CreateTarget(size, colorFormat, msaaFlags | uvClamp);
    gBuffer.albedoTexture2 = CreateTarget(size, colorFormat, msaaFlags | uvClamp);
    // Shares msaaFlags with albedoTexture because both are attached to one frame buffer and need
    // the same sample count.
    gBuffer.depthTexture = CreateTarget(size, kgfx::TextureFormat::D32F, msaaFlags | KGFX_SAMPLER_POINT | uvwClamp);
    // A single-sampled depth target that can be the destination of a blit, whatever the MSAA
    // setting.
    gBuffer.depthTextureBlitted = CreateTarget(size, kgfx::TextureFormat::D32F,
                                               KGFX_TEXTURE_RT | KGFX_TEXTURE_BLIT_DST | KGFX_SAMPLER_POINT | uvwClamp);
    gBuffer.depthTextureBlittedBuffer = CreateOwningFrameBuffer(gBuffer.depthTextureBlitted);
    gBuffer.ambientOcclusionTextureNonBlured = CreateTarget(gBuffer.aoSize, kgfx::TextureFormat::R8, KGFX_TEXTURE_RT | uvwClamp);
    gBuffer.ambientOcclusionBufferNonBlured = CreateOwningFrameBuffer(gBuffer.ambientOcclusionTextureNonBlured);
    gBuffer.ambientOcclusionTexture = CreateTarget(gBuffer.aoSize, kgfx::TextureFormat::R8, KGFX_TEXTURE_RT | uvwClamp);
    gBuffer.ambientOcclusionBuffer = CreateOwningFrameBuffer(gBuffer.ambientOcclusionTexture);
    const kgfx::TextureHandle colorAndDepth[2] = {gBuffer.albedoTexture, gBuffer.depthTexture};
    // Colour is attachment 0 and depth comes second. buffer2 gets colour only, so passes drawn
    // into it have no depth attachment.
    gBuffer.buffer = kgfx::createFrameBuffer(2, colorAndDepth, true);
    gBuffer.buffer2 = CreateOwningFrameBuffer(gBuffer.albedoTexture2);

    gBuffer.albedoSampler = GetOrCreateTextureUniform("s_albedo");
    gBuffer.depthSampler = GetOrCreateTextureUniform("s_depth");

    kgfx::setName(gBuffer.buffer, "gbuffer");
    kgfx::setName(gBuffer.buffer2, "gbuffer2");
    kgfx::setName(gBuffer.depthTextureBlittedBuffer, "depthBlitted");
    kgfx::setName(gBuffer.albedoTexture, "albedo");
    kgfx::setName(gBuffer.albedoTexture2, "albedo2");
    kgfx::setName(renderData.clustersAndItemsListTex, "clustersAndItemsListTex");
    kgfx::setName(renderData.lightsListTex, "lightsList");
    kgfx::setName(gBuffer.depthTexture, "depth");
    kgfx::setName(gBuffer.depthTextureBlitted, "depthBlitted");

    renderData.inheritStuffFromDefault = inheritStuffFromDefault;
    if (inheritStuffFromDefault)
    {
        // Copies the main record's pointers as they are now, so that record must have its shadow
        // objects before another one inherits them.
        renderData.shadowmap = m_renderData.shadowmap;
        renderData.shadowRenderer = m_renderData.shadowRenderer;
        renderData.shadowRendererStatic = m_renderData.shadowRendererStatic;
    }
    else
    {
        renderData.shadowmap = tinystl::make_shared<ShadowmapBuffer>();
        renderData.shadowmap->Init(4096);
        renderData.shadowRenderer = tinystl::make_shared<ShadowRenderer>();
        // The shadow renderers are initialised last, when the shadow map and the other targets are
        // already in the record.
        renderData.shadowRenderer->Init(&renderData);
        renderData.shadowRendererStatic = tinystl::make_shared<ShadowRenderer>();
        renderData.shadowRendererStatic->Init(&renderData);
    }
    renderData.isValid = true;
}

void Render::TermRenderData(RenderData& renderData)
{
    GBuffer& gBuffer = renderData.gBuffer;
    // Releases the attached textures as well. The validity checks let a record that was never
    // built pass through, since its handles start out invalid.
    for (kgfx::FrameBufferHandle buffer : {gBuffer.buffer2, gBuffer.buffer, gBuffer.ambientOcclusionBufferNonBlured,
                                           gBuffer.ambientOcclusionBuffer, gBuffer.depthTextureBlittedBuffer})
    {
        if (kgfx::isValid(buffer))
            kgfx::destroy(buffer);
    }
    for (kgfx::TextureHandle texture : {renderData.clustersAndItemsListTex, renderData.lightsListTex})
    {
        if (kgfx::isValid(texture))
            kgfx::destroy(texture);
    }
    // An inheriting record must not terminate these objects, as the main record still uses them.
    // For an owner, both renderers go before the shadow map.
    if (!renderData.inheritStuffFromDefault)
    {
        if (renderData.shadowRendererStatic)
            renderData.shadowRendererStatic->Term(&renderData);
        if (renderData.shadowRenderer)
            renderData.shadowRenderer->Term(&renderData);
        if (renderData.shadowmap)
            renderData.shadowmap->Term();
    }
    // Drops this record's references in both cases; for an inheriting record that is all that
    // happens to the shadow objects.
    renderData.shadowRendererStatic.reset();
    renderData.shadowRenderer.reset();
    renderData.shadowmap.reset();
    renderData.isValid = false;
}
