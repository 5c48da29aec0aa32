/*
 * Draws source textures into regions of one render-target texture and hands back region indices.
 * AddTexture first makes sure the atlas exists, then reserves a region in rectPacker and blits
 * into it; a failed blit gives the region back. A valid frameBuffer is the sign that the atlas is
 * ready, so after a failed creation the next call tries again. Copies share the texture, but each
 * builds a frame buffer of its own.
 */
#include "KEngine/Resources/TexturePacker.h"

#include "KEngine/Render/Graphics.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/Render.h"

TexturePacker::TexturePacker(int side, TextureFormat format) : rectPacker(side), textureFormat(format) {}

TexturePacker::TexturePacker(const TexturePacker& other)
{
    CopyFrom(other);
}

TexturePacker& TexturePacker::operator=(const TexturePacker& other)
{
    // Releasing first would drop this packer's own texture before it could be copied, so
    // self-assignment is skipped.
    if (this != &other)
    {
        // The old frame buffer must go before CopyFrom overwrites its handle, or nothing would be
        // left to destroy it by.
        ReleaseFrameBuffer();
        CopyFrom(other);
    }
    return *this;
}

TexturePacker::~TexturePacker()
{
    ReleaseFrameBuffer();
}

void TexturePacker::CopyFrom(const TexturePacker& other)
{
    rectPacker = other.rectPacker;
    texture = other.texture;
    textureFormat = other.textureFormat;
    // A frame buffer of our own over the shared atlas: two owners of one handle would destroy it twice.
    frameBuffer = kgfx::invalidHandle<kgfx::FrameBufferHandle>();
    if (kgfx::isValid(other.frameBuffer) && texture && kgfx::isValid(texture->handle))
        frameBuffer = kgfx::createFrameBuffer(1, &texture->handle, false);
}

void TexturePacker::ReleaseFrameBuffer()
{
    // After the layer's shutdown its teardown freed the frame buffer.
    if (kgfx::isValid(frameBuffer) && kgfx::getCaps() != nullptr)
        kgfx::destroy(frameBuffer);
    frameBuffer = kgfx::invalidHandle<kgfx::FrameBufferHandle>();
    texture.reset();
}

void TexturePacker::EnsureInited()
{
    if (kgfx::isValid(frameBuffer))
        return;
    const kgfx::Caps* caps = kgfx::getCaps();
    if (!caps)
        return;
    if (rectPacker.fullRectSize == ke::Vector2Int(0, 0))
    {
        // Largest power of two within the limit: a limit of 10000 gives 8192, since 8192 * 2 no
        // longer fits.
        uint32_t side = 1;
        while (side * 2 <= caps->limits.maxTextureSize)
            side *= 2;
        rectPacker = TextureRectPacker(int(side));
    }

    texture = tinystl::make_shared<Texture>();
    const uint64_t flags = KGFX_TEXTURE_RT | KGFX_SAMPLER_U_CLAMP | KGFX_SAMPLER_V_CLAMP | KGFX_SAMPLER_MIP_POINT;
    texture->handle = kgfx::createTexture2D(uint16_t(rectPacker.fullRectSize.x), uint16_t(rectPacker.fullRectSize.y), false,
                                            1, kgfx::TextureFormat::Enum(textureFormat), flags);
    texture->size = rectPacker.fullRectSize;
    // Without a texture the frame buffer stays invalid, which AddTexture reports as -1.
    if (!kgfx::isValid(texture->handle))
        return;
    if (Render* render = Render::Get())
        render->DbgRegisterTexture(texture->handle, "unknown");
    frameBuffer = kgfx::createFrameBuffer(1, &texture->handle, false);
}

int32_t TexturePacker::AddTexture(const tinystl::shared_ptr<Texture>& source, Color tint, ke::Vector2Int finalSize)
{
    if (!source)
        return -1;
    EnsureInited();
    if (!kgfx::isValid(frameBuffer))
        return -1;
    if (finalSize.x == 0 || finalSize.y == 0)
        finalSize = source->GetSize();
    const int32_t index = rectPacker.AddRect(finalSize);
    if (index == -1)
        return -1;
    // For a 32x32 region at (64, 0) of a 256 atlas this is offset (64.5 / 256, 0.5 / 256) and size
    // (0.125, 0.125).
    const ke::Vector4 uv = rectPacker.GetRectUVOffsetSize(index);
    const bool drawn = Graphics::Blit(tinystl::shared_ptr<Material>(), source->handle, frameBuffer, rectPacker.fullRectSize,
                                      ke::Vector2(0.0f, 0.0f), ke::Vector2(1.0f, 1.0f), ke::Vector2(uv.x, uv.y),
                                      ke::Vector2(uv.z, uv.w), tint, nullptr, -1, true);
    if (!drawn)
    {
        // A region that shows nothing is not handed out.
        rectPacker.RemoveRect(index);
        return -1;
    }
    return index;
}

void TexturePacker::RemoveTexture(int32_t index)
{
    rectPacker.RemoveRect(index);
}

const tinystl::shared_ptr<Texture>& TexturePacker::GetTexture()
{
    // The result is still null when the graphics layer is not running and no atlas was made
    // before.
    EnsureInited();
    return texture;
}
