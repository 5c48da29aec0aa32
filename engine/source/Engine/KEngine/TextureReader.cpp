#include "KEngine/TextureReader.h"

#include "KEngine/Compression.h"
#include "KEngine/DdsImage.h"
#include "KEngine/Logging.h"
#include "KEngine/Texture.h"

namespace
{
    bool Fail(const char* assetName, const char* reason)
    {
        Log(LogLevel::Error, "Failed to load texture '%s': %s", assetName, reason);
        return false;
    }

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

bool LoadTextureFile(const BinaryBuffer& file, bool isCompressed, const TextureMeta& meta, const char* assetName,
                     Texture& texture)
{
    BinaryBuffer decompressed;
    if (isCompressed && !Compression::Decompress(file, decompressed))
        return Fail(assetName, "the data does not decompress");
    const ke::vector<uint8_t>& bytes = isCompressed ? decompressed.GetData() : file.GetData();

    DdsImage image;
    const char* error = nullptr;
    if (!ParseDds(bytes.data(), bytes.size(), image, error))
        return Fail(assetName, error);
    if (image.dataSize > UINT32_MAX)
        return Fail(assetName, "the image is too large");
    if (meta.isCubemap && !image.isCubemap)
        return Fail(assetName, "the options ask for a cube map but the image has one face");
    if (!kgfx::isTextureValid(1, meta.isCubemap, uint16_t(image.layerCount), kgfx::TextureFormat::Enum(image.format),
                              meta.flags & UINT32_MAX))
        return Fail(assetName, "the graphics layer does not accept the format and flags");
    const kgfx::TextureHandle handle = CreateGpuTexture(image, meta);
    if (!kgfx::isValid(handle))
        return Fail(assetName, "the graphics layer did not create it");

    texture = Texture{};
    texture.handle = handle;
    texture.size = ke::Vector2Int{int32_t(image.width), int32_t(image.height)};
    texture.mipCount = int32_t(image.mipCount);
    texture.isCubemap = image.isCubemap;
    kgfx::setName(handle, assetName);
    return true;
}
