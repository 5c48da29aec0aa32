/*
 * Turns the bytes of a converted texture into a GPU texture plus the facts the engine keeps about
 * it. LoadTextureImage works in stages, unpacking, parsing, checking against the options and
 * creating, and each stage that fails returns its own error code. The caller's Texture is written
 * only after the last stage that can fail. LoadTextureFile wraps this with a debug name on success
 * and a log line on failure.
 */
#include "KEngine/Resources/TextureReader.h"

#include <kgfx/Dds.h>
#include "KEngine/Compression.h"
#include "KEngine/Logging.h"
#include "KEngine/Resources/Texture.h"

namespace
{
    // DDS images here hold one texture, never an array.
    constexpr uint16_t kLayerCount = 1;

    kgfx::TextureHandle CreateGpuTexture(const uint8_t* bytes, const kgfx::DdsImage& image, const TextureMeta& meta)
    {
        const kgfx::DdsDescription& description = image.description;
        const bool hasMips = description.mipCount > 1;
        // The cast keeps the full size only because LoadTextureImage has already refused images
        // above UINT32_MAX bytes.
        const kgfx::Memory* memory = kgfx::copy(bytes + image.dataOffset, uint32_t(image.dataSize));
        if (meta.isCubemap)
            return kgfx::createTextureCube(uint16_t(description.width), hasMips, kLayerCount, description.format,
                                           meta.flags, memory);
        return kgfx::createTexture2D(uint16_t(description.width), uint16_t(description.height), hasMips, kLayerCount,
                                     description.format, meta.flags, memory);
    }

    // Each axis has its address mode compared under its own mask, so other sampler flags cannot
    // disturb the test; one border axis is enough.
    bool SamplesBorder(uint64_t flags)
    {
        return (flags & KGFX_SAMPLER_U_MASK) == KGFX_SAMPLER_U_BORDER ||
               (flags & KGFX_SAMPLER_V_MASK) == KGFX_SAMPLER_V_BORDER ||
               (flags & KGFX_SAMPLER_W_MASK) == KGFX_SAMPLER_W_BORDER;
    }

    float LowestByteAlpha(const uint8_t* texels, size_t size, size_t stride, size_t alphaOffset)
    {
        // Starts at the highest byte value, so an empty range gives 1. With stride 4 and offset 3
        // the loop reads bytes 3, 7, 11 and so on; a lowest byte of 51 gives 0.2.
        uint8_t lowest = 255;
        for (size_t i = alphaOffset; i < size; i += stride)
            lowest = texels[i] < lowest ? texels[i] : lowest;
        return float(lowest) / 255.0f;
    }

    // Filtering only blends texels, so no sample falls below the lowest texel of the chain.
    float LowestSampledAlpha(const uint8_t* texels, size_t size, kgfx::TextureFormat::Enum format, uint64_t flags)
    {
        using F = kgfx::TextureFormat;
        // A border sample can take its value from outside the image, so the texels alone give no
        // lower bound.
        if (SamplesBorder(flags))
            return 0.0f;
        switch (format)
        {
        // Both channel orders keep alpha in the fourth byte of the texel.
        case F::RGBA8: case F::BGRA8:
            return LowestByteAlpha(texels, size, 4, 3);
        case F::A8:
            return LowestByteAlpha(texels, size, 1, 0);
        // These formats store no alpha channel, and a sample then reads alpha as 1.
        case F::R8: case F::RG8: case F::RGB8: case F::BC4: case F::BC5:
            return 1.0f;
        // For other formats the texels are not examined; 0 is a bound that holds whatever they
        // contain.
        default:
            return 0.0f;
        }
    }
}

TextureLoadError LoadTextureImage(const BinaryBuffer& file, bool isCompressed, const TextureMeta& meta,
                                  Texture& texture, const char*& reason)
{
    // Lives until the end of the function because the image bytes are read once more, for the
    // alpha scan, after the texture exists.
    BinaryBuffer decompressed;
    if (isCompressed && !Compression::Decompress(file, decompressed))
    {
        reason = "the data does not decompress";
        return TextureLoadError::Decompress;
    }
    const ke::vector<uint8_t>& bytes = isCompressed ? decompressed.GetData() : file.GetData();

    kgfx::DdsImage image;
    // The parser is handed reason itself, so this branch sets no text.
    if (!kgfx::parseDds(bytes.data(), bytes.size(), image, reason))
        return TextureLoadError::Image;
    if (image.dataSize > UINT32_MAX)
    {
        reason = "the image is too large";
        return TextureLoadError::Image;
    }
    const kgfx::DdsDescription& description = image.description;
    if (meta.isCubemap && !description.isCubemap)
    {
        reason = "the options ask for a cube map but the image has one face";
        return TextureLoadError::Image;
    }
    // Asked before creation so that a refused format is reported as Validate and not as a plain
    // Create failure.
    if (!kgfx::isTextureValid(1, meta.isCubemap, kLayerCount, description.format, meta.flags & UINT32_MAX))
    {
        reason = "the graphics layer does not accept the format and flags";
        return TextureLoadError::Validate;
    }
    const kgfx::TextureHandle handle = CreateGpuTexture(bytes.data(), image, meta);
    if (!kgfx::isValid(handle))
    {
        reason = "the graphics layer did not create it";
        return TextureLoadError::Create;
    }

    // Starts from a default Texture so that no fact of the previous image survives beside the new
    // handle.
    texture = Texture{};
    texture.handle = handle;
    texture.size = ke::Vector2Int{int32_t(description.width), int32_t(description.height)};
    texture.mipCount = int32_t(description.mipCount);
    texture.isCubemap = description.isCubemap;
    texture.minSampledAlpha = LowestSampledAlpha(bytes.data() + image.dataOffset, image.dataSize, description.format, meta.flags);
    return TextureLoadError::None;
}

bool LoadTextureFile(const BinaryBuffer& file, bool isCompressed, const TextureMeta& meta, const char* assetName,
                     Texture& texture)
{
    const char* reason = nullptr;
    if (LoadTextureImage(file, isCompressed, meta, texture, reason) == TextureLoadError::None)
    {
        kgfx::setName(texture.handle, assetName);
        return true;
    }
    Log(LogLevel::Error, "Failed to load texture '%s': %s", assetName, reason);
    return false;
}
