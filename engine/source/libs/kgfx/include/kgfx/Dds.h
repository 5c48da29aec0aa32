#pragma once
// DDS images: the container of converted textures. One 2D texture or cube map
// with its mip chain. Written with the legacy header where one describes the
// format (RGBA8, BGRA8, BC1-BC3, RGBA16F and RGBA32F by their D3D format
// numbers) and with the DX10 extension header otherwise. Read also with the
// other legacy names of BC4 and BC5. Surfaces follow face by face, each face's
// mip levels from the largest down.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kgfx/Types.h"

namespace kgfx
{
    // Sides above this are refused by both the reader and the writer.
    constexpr uint32_t kDdsMaxSide = 16384;

    struct DdsDescription
    {
        TextureFormat::Enum format = TextureFormat::RGBA8;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t mipCount = 1;
        bool isCubemap = false;
    };

    struct DdsImage
    {
        DdsDescription description;
        size_t dataOffset = 0;  // first byte of the surfaces in the parsed bytes
        size_t dataSize = 0;    // bytes of all surfaces
    };

    // Bytes of one surface; block formats round up to whole 4x4 blocks. 0 for an unsupported format.
    size_t ddsSurfaceBytes(TextureFormat::Enum format, uint32_t width, uint32_t height);
    // Bytes of all surfaces of an image.
    size_t ddsImageBytes(const DdsDescription& description);
    // Number of levels of a full mip chain down to 1x1.
    uint32_t ddsFullMipCount(uint32_t width, uint32_t height);

    // surfaces holds (isCubemap ? 6 : 1) * mipCount entries of the sizes
    // ddsSurfaceBytes gives. On failure returns false, leaves out alone and
    // points error at the reason.
    bool writeDds(const DdsDescription& description, const std::vector<std::vector<uint8_t>>& surfaces,
                  std::vector<uint8_t>& out, const char*& error);
    // Checks the header and that the bytes hold every surface it declares.
    // On failure returns false and points error at the reason.
    bool parseDds(const uint8_t* data, size_t size, DdsImage& image, const char*& error);
}
