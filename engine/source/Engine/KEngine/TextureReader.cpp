/*
 * Turns a converted texture file into a GPU texture in one straight sequence: optional
 * decompression, DDS parsing, checks against the options and the graphics layer, then creation.
 * LoadTextureImage runs these steps and stops at the first failure with an error code and a
 * reason. LoadTextureFile wraps it, naming the texture on success and logging the reason
 * otherwise. The caller's Texture is written only once the GPU texture exists.
 */
#include "KEngine/TextureReader.h"

#include "KEngine/Compression.h"
#include "KEngine/DdsImage.h"
#include "KEngine/Logging.h"
#include "KEngine/Texture.h"

namespace
{
    kgfx::TextureHandle CreateGpuTexture(const DdsImage& image, const TextureMeta& meta)
    {
        const auto format = kgfx::TextureFormat::Enum(image.format);
        const bool hasMips = image.mipCount > 1;
        const kgfx::Memory* memory = kgfx::copy(image.data, uint32_t(image.dataSize));
        if (meta.isCubemap)
            return kgfx::createTextureCube(uint16_t(image.width), hasMips, uint16_t(image.layerCount), format, meta.flags,
                                           memory);
        return kgfx::createTexture2D(uint16_t(image.width), uint16_t(image.height), hasMips,
                                     uint16_t(image.layerCount), format, meta.flags, memory);
    }
}

TextureLoadError LoadTextureImage(const BinaryBuffer& file, bool isCompressed, const TextureMeta& meta,
                                  Texture& texture, const char*& reason)
{
    BinaryBuffer decompressed;
    if (isCompressed && !Compression::Decompress(file, decompressed))
    {
        reason = "the data does not decompress";
        return TextureLoadError::Decompress;
    }
    // decompressed is declared outside the branch above because bytes may refer to its data until
    // the function returns.
    const ke::vector<uint8_t>& bytes = isCompressed ? decompressed.GetData() : file.GetData();

    DdsImage image;
    if (!ParseDds(bytes.data(), bytes.size(), image, reason))
        return TextureLoadError::Image;
    // CreateGpuTexture narrows the size to 32 bits, where 4294967296 bytes would become 0, so
    // larger sizes have to stop here.
    if (image.dataSize > UINT32_MAX)
    {
        reason = "the image is too large";
        return TextureLoadError::Image;
    }
    if (meta.isCubemap && !image.isCubemap)
    {
        reason = "the options ask for a cube map but the image has one face";
        return TextureLoadError::Image;
    }
    if (!kgfx::isTextureValid(1, meta.isCubemap, uint16_t(image.layerCount), kgfx::TextureFormat::Enum(image.format),
                              meta.flags & UINT32_MAX))
    {
        reason = "the graphics layer does not accept the format and flags";
        return TextureLoadError::Validate;
    }
    // Creation is the last step that can fail, so no error path has a live handle to destroy.
    const kgfx::TextureHandle handle = CreateGpuTexture(image, meta);
    if (!kgfx::isValid(handle))
    {
        reason = "the graphics layer did not create it";
        return TextureLoadError::Create;
    }

    // Starts from a default Texture so that no field of an earlier load survives.
    texture = Texture{};
    texture.handle = handle;
    texture.size = ke::Vector2Int{int32_t(image.width), int32_t(image.height)};
    texture.mipCount = int32_t(image.mipCount);
    texture.isCubemap = image.isCubemap;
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
