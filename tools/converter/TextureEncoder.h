#pragma once
// Texture conversion: a source image (PNG, JPEG or TGA, decoded by stb)
// becomes a DDS file shaped by the texture's import options:
// maxSize (halved until it fits), isCubemap (a horizontal strip of six
// faces, +X -X +Y -Y +Z -Z), hasMips (a full box-filtered chain, filtered in
// linear light when isSrgbIn, renormalised when isNormalMap), isSrgbOut and
// formatEnum (RGBA8, BGRA8, R8, RG8, A8, BC1, BC3, BC4 or BC5).

#include "TextureMeta.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kconvert
{
    constexpr uint32_t kMaxTextureSide = 16384;
    // The decoded image and its filtered copies take about 24 bytes a pixel.
    constexpr uint64_t kMaxTexturePixels = uint64_t(1) << 26;

    struct RgbaImage
    {
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint8_t> pixels;  // width * height * 4 bytes, rows from the top
    };

    bool IsEncodableTextureFormat(int32_t formatEnum);

    // False, with error set, when the bytes are no PNG, JPEG or TGA image
    // that stb decodes, the image is truncated or empty, a side passes
    // kMaxTextureSide or the pixel count kMaxTexturePixels (checked before decoding).
    bool DecodeImage(const uint8_t* data, size_t size, RgbaImage& image, std::string& error);
    // False with the reason when the bytes are no PNG, JPEG or TGA image, or
    // a JPEG or TGA one lacks data its header promises.
    bool CheckImageComplete(const uint8_t* data, size_t size, std::string& error);
    bool EncodeTexture(const RgbaImage& image, const TextureMeta& meta, std::vector<uint8_t>& dds, std::string& error);
}
