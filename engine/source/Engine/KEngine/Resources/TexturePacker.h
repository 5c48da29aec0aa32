#pragma once
// A GPU texture atlas: a render-target texture into which other textures are drawn, each tinted,
// into a region of a TextureRectPacker. The atlas is created on first use; a side of 0 takes the
// largest power of two the GPU allows. Region indices are the rect packer's.
//
// Each packer owns its own frame buffer over the atlas texture; the texture is shared by
// reference, so a copy draws into and shows the same atlas and both can be destroyed safely.

#include <TINYSTL/shared_ptr.h>
#include <kgfx/kgfx.h>
#include "KEngine/Color.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Resources/Texture.h"
#include "KEngine/Resources/TextureRectPacker.h"

class TexturePacker
{
public:
    TextureRectPacker rectPacker;
    tinystl::shared_ptr<Texture> texture;
    // Valid exactly while the atlas exists.
    kgfx::FrameBufferHandle frameBuffer = kgfx::invalidHandle<kgfx::FrameBufferHandle>();
    TextureFormat textureFormat = TextureFormat::RGBA8;

    explicit TexturePacker(int side = 0, TextureFormat format = TextureFormat::RGBA8);
    TexturePacker(const TexturePacker& other);
    TexturePacker& operator=(const TexturePacker& other);
    ~TexturePacker();

    // Draws the texture times tint into a new region of finalSize (the texture's own size when
    // either component is 0); the region's index, or -1 without a texture, atlas or free region,
    // or when the blit cannot draw.
    int32_t AddTexture(const tinystl::shared_ptr<Texture>& source, Color tint, ke::Vector2Int finalSize);
    // The texels stay until something is drawn over them; an unknown index does nothing.
    void RemoveTexture(int32_t index);
    // The atlas texture, created when needed.
    const tinystl::shared_ptr<Texture>& GetTexture();
    // Creates the atlas if it does not exist yet.
    void EnsureInited();

private:
    void ReleaseFrameBuffer();
    void CopyFrom(const TexturePacker& other);
};
