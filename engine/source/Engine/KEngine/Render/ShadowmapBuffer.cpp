/*
 * Allocates one depth texture for the shadow regions and turns the per-region state into the
 * arrays the shaders read. The packer's region index is the key of the matrix and enabled maps.
 * PrepareUniforms flattens those maps in the order of the packer's used list, and ApplyUniforms
 * uploads the result, so a change to a map reaches a draw only after the next PrepareUniforms. The
 * uniform handles are shared by the atlases and stay invalid until ShadowmapBufferSystem::Init has
 * run with a renderer.
 */
#include "KEngine/Render/ShadowmapBuffer.h"

#include "KEngine/Logging.h"
#include "KEngine/Reflect.h"
#include "KEngine/Render/Render.h"

static SystemRegistrator<ShadowmapBufferSystem> shadowmapBufferSystemRegistrator("ShadowmapBufferSystem");

namespace
{
    struct AtlasUniforms
    {
        kgfx::UniformHandle offsetSizes = kgfx::invalidHandle<kgfx::UniformHandle>();
        kgfx::UniformHandle matrices = kgfx::invalidHandle<kgfx::UniformHandle>();
        kgfx::UniformHandle modelMatrices = kgfx::invalidHandle<kgfx::UniformHandle>();
        kgfx::UniformHandle sampler = kgfx::invalidHandle<kgfx::UniformHandle>();
    };

    AtlasUniforms s_atlasUniforms;

    // Without caps the origin counts as top left, so PrepareUniforms flips nothing.
    bool OriginBottomLeft()
    {
        const kgfx::Caps* caps = kgfx::getCaps();
        return caps ? caps->originBottomLeft : false;
    }
}

kgfx::TextureFormat::Enum ShadowmapBuffer::DepthFormat()
{
    const kgfx::Caps* caps = kgfx::getCaps();
    // Missing caps also end in D32F, since the support bit cannot be read.
    if (caps && (caps->formats[kgfx::TextureFormat::D32] & KGFX_CAPS_FORMAT_TEXTURE_2D) != 0)
        return kgfx::TextureFormat::D32;
    return kgfx::TextureFormat::D32F;
}

bool ShadowmapBuffer::Init(int size)
{
    // The packer and bufferSize take the size before it is checked, so after a failure only the
    // invalid shadowmap handle tells that there is no atlas.
    rectPacker = TextureRectPacker(size);
    bufferSize = ke::Vector2Int(size, size);
    // The texture call takes 16-bit sides: 65536 would become 0 in the cast below.
    if (size <= 0 || size > UINT16_MAX)
    {
        Log(LogLevel::Error, "Shadow map atlas: a side of %d texels cannot be made; no shadows are drawn", size);
        return false;
    }
    const kgfx::TextureFormat::Enum format = DepthFormat();
    const kgfx::TextureHandle texture = kgfx::createTexture2D(uint16_t(size), uint16_t(size), false, 1, format,
                                                              KGFX_TEXTURE_RT | KGFX_SAMPLER_COMPARE_LEQUAL);
    if (!kgfx::isValid(texture))
    {
        Log(LogLevel::Error, "Shadow map atlas: the %d x %d depth texture could not be created; no shadows are drawn",
            size, size);
        return false;
    }
    // The last argument hands the texture to the frame buffer, which is why Term destroys only the
    // frame buffer. On failure nothing has taken it over, so it is destroyed by hand.
    shadowmap = kgfx::createFrameBuffer(1, &texture, true);
    if (!kgfx::isValid(shadowmap))
    {
        kgfx::destroy(texture);
        Log(LogLevel::Error, "Shadow map atlas: the frame buffer of the %d x %d depth texture could not be created; no "
            "shadows are drawn", size, size);
        return false;
    }
    kgfx::setName(shadowmap, "shadowmap");
    if (Render* render = Render::Get())
        render->DbgRegisterTexture(kgfx::getTexture(shadowmap, 0), "shadowmap");
    return true;
}

void ShadowmapBuffer::Term()
{
    if (!kgfx::isValid(shadowmap))
        return;
    // Must precede the destroy, because the texture is looked up through the frame buffer.
    if (Render* render = Render::Get())
        render->DbgUnregisterTexture(kgfx::getTexture(shadowmap, 0));
    kgfx::destroy(shadowmap);
    // Makes a second Term return at the check above.
    shadowmap = kgfx::invalidHandle<kgfx::FrameBufferHandle>();
}

void ShadowmapBuffer::FreeRegion(int index)
{
    bool used = false;
    for (const TextureRectPacker::TextureRect& rect : rectPacker.usedRects)
        used |= rect.index == index;
    if (!used)
        return;
    rectPacker.RemoveRect(index);
    shadowMatrices.erase(index);
    isEnabled.erase(index);
}

void ShadowmapBuffer::DisableAllRegions()
{
    for (const TextureRectPacker::TextureRect& rect : rectPacker.usedRects)
        isEnabled[rect.index] = false;
}

void ShadowmapBuffer::PrepareUniforms()
{
    const size_t used = rectPacker.usedRects.size();
    // Padded to the shader's array length so that slots without a region read size 0. With one
    // region in use there are two offset entries but one matrix.
    _uvOffsetSizes.resize(used > size_t(kShaderRegions) ? used : size_t(kShaderRegions));
    _matrices.resize(used);
    _modelMatrices.resize(used);
    for (ke::Vector4& entry : _uvOffsetSizes)
        entry = ke::Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    const bool originBottomLeft = OriginBottomLeft();
    for (size_t i = 0; i < used; ++i)
    {
        const int index = rectPacker.usedRects[i].index;
        ke::Vector4 uv = rectPacker.GetRectUVOffsetSize(index);
        // The packer counts v from the top. A region at y 0 with height 0.25 starts at 0.75 when
        // the origin is at the bottom.
        if (originBottomLeft)
            uv.y = 1.0f - uv.y - uv.w;
        const auto enabled = isEnabled.find(index);
        // Size 0 marks a region as not drawn, and a region without an entry counts as disabled
        // too. This has to follow the flip, which still needs the real height in w.
        if (enabled == isEnabled.end() || !enabled->second)
        {
            uv.z = 0.0f;
            uv.w = 0.0f;
        }
        _uvOffsetSizes[i] = uv;
        const auto matrix = shadowMatrices.find(index);
        _matrices[i] = matrix != shadowMatrices.end() ? matrix->second : ke::Matrix4::Zero();
        const auto model = modelMatrices.find(index);
        _modelMatrices[i] = model != modelMatrices.end() ? model->second : ke::Matrix4::Identity();
    }
}

void ShadowmapBuffer::ApplyUniforms() const
{
    // Before the handles exist there is nothing to bind, so the draw goes on without shadow
    // uniforms.
    if (!kgfx::isValid(s_atlasUniforms.offsetSizes))
        return;
    // The shaders' arrays hold kShaderRegions entries: regions beyond them are not sent.
    const auto countOf = [](size_t size) { return uint16_t(size < size_t(kShaderRegions) ? size : size_t(kShaderRegions)); };
    kgfx::setUniform(s_atlasUniforms.offsetSizes, _uvOffsetSizes.data(), countOf(_uvOffsetSizes.size()));
    kgfx::setUniform(s_atlasUniforms.matrices, _matrices.data(), countOf(_matrices.size()));
    kgfx::setUniform(s_atlasUniforms.modelMatrices, _modelMatrices.data(), countOf(_modelMatrices.size()));
    // UINT32_MAX keeps the sampler flags the texture was created with, including the depth
    // comparison.
    if (kgfx::isValid(shadowmap))
        kgfx::setTexture(kTextureStage, s_atlasUniforms.sampler, kgfx::getTexture(shadowmap, 0), UINT32_MAX);
}

ReflectedTypeBase* ShadowmapBufferSystem::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<ShadowmapBufferSystem>(staticType, "ShadowmapBufferSystem", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<ShadowmapBufferSystem, SystemBase>(t);
    });
}

bool ShadowmapBufferSystem::Init()
{
    Render* render = Render::Get();
    // A run without a renderer is no failure: the handles stay invalid and ApplyUniforms returns
    // early.
    if (!render)
        return true;
    s_atlasUniforms.offsetSizes = render->GetOrCreateVectorUniform("u_shadowmapOffsetSizes", ShadowmapBuffer::kShaderRegions);
    s_atlasUniforms.matrices = render->GetOrCreateMatrix4Uniform("u_shadowmapMatrices", ShadowmapBuffer::kShaderRegions);
    s_atlasUniforms.modelMatrices =
        render->GetOrCreateMatrix4Uniform("u_shadowmapModelMatrices", ShadowmapBuffer::kShaderRegions);
    s_atlasUniforms.sampler = render->GetOrCreateTextureUniform("s_shadowMap");
    return true;
}
