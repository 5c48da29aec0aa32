#pragma once
// Texture conversion: a source image (PNG, TGA and the other formats stb
// decodes) becomes a DDS file shaped by the texture's import options:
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

    struct RgbaImage
    {
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint8_t> pixels;  // width * height * 4 bytes, rows from the top
    };

    bool IsEncodableTextureFormat(int32_t formatEnum);

    // False, with error set, when the bytes are no image stb can decode or
    // the image is empty or larger than kMaxTextureSide.
    bool DecodeImage(const uint8_t* data, size_t size, RgbaImage& image, std::string& error);
    bool EncodeTexture(const RgbaImage& image, const TextureMeta& meta, std::vector<uint8_t>& dds, std::string& error);
}
