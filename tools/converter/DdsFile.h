#pragma once
// DDS files: the container of converted textures. Written with the legacy
// header where one describes the format (RGBA8, BGRA8, BC1, BC2, BC3) and with
// the DX10 extension header otherwise. Surfaces follow face by face, each
// face's mip levels from the largest down.

#include <kgfx/Types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kconvert
{
    struct DdsDescription
    {
        kgfx::TextureFormat::Enum format = kgfx::TextureFormat::RGBA8;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t mipCount = 1;
        bool isCubemap = false;
    };

    struct DdsImage
    {
        DdsDescription description;
        size_t dataOffset = 0;  // first byte of the surfaces in the file
        size_t dataSize = 0;    // bytes of all surfaces
    };

    // True for the formats this module reads and writes.
    bool IsDdsFormatSupported(kgfx::TextureFormat::Enum format);
    // Bytes of one surface; block formats round the size up to whole 4x4 blocks.
    size_t DdsSurfaceBytes(kgfx::TextureFormat::Enum format, uint32_t width, uint32_t height);
    // Bytes of all surfaces of an image.
    size_t DdsImageBytes(const DdsDescription& description);
    // Number of levels of a full mip chain down to 1x1.
    uint32_t FullMipCount(uint32_t width, uint32_t height);

    // surfaces holds (isCubemap ? 6 : 1) * mipCount entries of the sizes
    // DdsSurfaceBytes gives. False, with error set, when they do not fit.
    bool WriteDds(const DdsDescription& description, const std::vector<std::vector<uint8_t>>& surfaces,
                  std::vector<uint8_t>& out, std::string& error);
    // Checks the header and that the file holds all surfaces it declares.
    bool ParseDds(const uint8_t* data, size_t size, DdsImage& image, std::string& error);
}
