#pragma once
// DDS images as the converter writes them: the legacy header for RGBA8,
// BGRA8 and the BC1-BC3 blocks (also BC4/BC5 by FourCC, RGBA16F and RGBA32F
// by their D3D format numbers), the DX10 extension header otherwise. The
// surfaces follow face by face, each face's mip levels from the largest down.

#include <stddef.h>
#include <stdint.h>
#include "KEngine/Texture.h"

struct DdsImage
{
    TextureFormat format = TextureFormat::Unknown;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mipCount = 1;
    uint32_t layerCount = 1;
    bool isCubemap = false;
    // All surfaces, inside the parsed bytes.
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
};

// Checks the header and that the bytes hold every surface it declares.
// On failure returns false and points error at the reason.
bool ParseDds(const uint8_t* bytes, size_t size, DdsImage& image, const char*& error);
// Bytes of one surface; block formats round up to whole 4x4 blocks. 0 for a format DDS files here do not hold.
size_t DdsSurfaceBytes(TextureFormat format, uint32_t width, uint32_t height);
