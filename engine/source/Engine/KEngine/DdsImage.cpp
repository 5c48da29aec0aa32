/*
 * Turns the bytes of a DDS file into a DdsImage whose data points into those bytes, so the buffer
 * must outlive the image. ParseDds checks the fixed header, picks a row of the format table by
 * DXGI number, FourCC or channel masks, bounds the size and mip count, and only then adds up the
 * surfaces and compares the total with the bytes that are left. DdsSurfaceBytes reads the same
 * table, so parsing and sizing agree on the block and pixel sizes.
 */
#include "KEngine/DdsImage.h"

#include <string.h>
#include <algorithm>

namespace
{
    constexpr uint32_t kMagic = 0x20534444;  // "DDS "
    constexpr uint32_t kHeaderSize = 124;
    constexpr uint32_t kPixelFormatSize = 32;
    // Magic plus header, 4 + 124 = 128: the offset where the surfaces or the extension header
    // begin.
    constexpr size_t kHeaderBytes = 4 + kHeaderSize;
    constexpr size_t kDx10HeaderBytes = 20;
    constexpr uint32_t DDPF_FOURCC = 0x4, DDPF_RGB = 0x40;
    constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200, DDSCAPS2_CUBEMAP_ALLFACES = 0xfc00;
    constexpr uint32_t DDS_DIMENSION_TEXTURE2D = 3, DDS_RESOURCE_MISC_TEXTURECUBE = 0x4;
    constexpr uint32_t kMaxSide = 16384;

    constexpr uint32_t FourCC(char a, char b, char c, char d)
    {
        // The uint8_t casts keep a negative char from spreading its sign into the higher bytes.
        // The first letter lands in the lowest byte, so "DXT1" gives 0x31545844, as Get32 reads it
        // on a little-endian machine.
        return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
    }

    struct FormatInfo
    {
        TextureFormat format;
        uint32_t blockBytes;  // bytes per 4x4 block, 0 for pixel formats
        uint32_t pixelBytes;
        uint32_t fourCC;
        uint32_t masks[4];    // RGBA masks of the 32-bit legacy pixel formats
        uint32_t dxgi;
        uint32_t dxgiSrgb;
    };

    // A zero fourCC or dxgiSrgb means the format has no such key, and the lookups must skip it. A
    // linear number and its sRGB twin lead to the same row, so the image does not record which one
    // the file used.
    const FormatInfo kFormats[] = {
        {TextureFormat::BC1, 8, 0, FourCC('D', 'X', 'T', '1'), {}, 71, 72},
        {TextureFormat::BC2, 16, 0, FourCC('D', 'X', 'T', '3'), {}, 74, 75},
        {TextureFormat::BC3, 16, 0, FourCC('D', 'X', 'T', '5'), {}, 77, 78},
        {TextureFormat::BC4, 8, 0, FourCC('A', 'T', 'I', '1'), {}, 80, 0},
        {TextureFormat::BC5, 16, 0, FourCC('A', 'T', 'I', '2'), {}, 83, 0},
        {TextureFormat::A8, 0, 1, 0, {}, 65, 0},
        {TextureFormat::R8, 0, 1, 0, {}, 61, 0},
        {TextureFormat::RG8, 0, 2, 0, {}, 49, 0},
        {TextureFormat::BGRA8, 0, 4, 0, {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000}, 87, 91},
        {TextureFormat::RGBA8, 0, 4, 0, {0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000}, 28, 29},
        {TextureFormat::RGBA16F, 0, 8, 113, {}, 10, 0},
        {TextureFormat::RGBA32F, 0, 16, 116, {}, 2, 0},
    };

    uint32_t Get32(const uint8_t* bytes, size_t at)
    {
        uint32_t value;
        // Copied because the address may be unaligned. There is no range check here: the caller
        // must have checked that at + 4 bytes exist.
        memcpy(&value, bytes + at, 4);
        return value;
    }

    const FormatInfo* FindFormat(TextureFormat format)
    {
        for (const FormatInfo& info : kFormats)
            if (info.format == format)
                return &info;
        return nullptr;
    }

    const FormatInfo* FindByFourCC(uint32_t fourCC)
    {
        // BC4 and BC5 go by two FourCCs each, while a row holds one; the second spelling is mapped
        // here.
        if (fourCC == FourCC('B', 'C', '4', 'U'))
            return FindFormat(TextureFormat::BC4);
        if (fourCC == FourCC('B', 'C', '5', 'U'))
            return FindFormat(TextureFormat::BC5);
        // Without the zero test, a FourCC of 0 would match A8, the first row without one.
        for (const FormatInfo& info : kFormats)
            if (info.fourCC != 0 && info.fourCC == fourCC)
                return &info;
        return nullptr;
    }

    const FormatInfo* FindByDxgi(uint32_t dxgi)
    {
        for (const FormatInfo& info : kFormats)
            if (info.dxgi == dxgi || (info.dxgiSrgb != 0 && info.dxgiSrgb == dxgi))
                return &info;
        return nullptr;
    }

    const FormatInfo* FindByMasks(const uint8_t* bytes)
    {
        uint32_t masks[4];
        for (int i = 0; i < 4; ++i)
            masks[i] = Get32(bytes, 92 + 4 * size_t(i));
        // Requiring 4-byte pixels keeps out rows with empty masks, which would match a header
        // whose masks are all zero. All four masks must be equal, alpha included.
        for (const FormatInfo& info : kFormats)
            if (info.pixelBytes == 4 && memcmp(info.masks, masks, sizeof(masks)) == 0)
                return &info;
        return nullptr;
    }

    uint32_t FullMipCount(uint32_t width, uint32_t height)
    {
        uint32_t count = 1;
        // The larger side decides: 256x64 takes eight halvings to reach 1, so the full chain has 9
        // levels.
        for (uint32_t side = std::max(width, height); side > 1; side >>= 1)
            ++count;
        return count;
    }

    size_t ImageBytes(const DdsImage& image)
    {
        size_t bytes = 0;
        // The smaller side stays at 1 once it runs out: 8x2 in BC1 has levels 8x2, 4x1, 2x1 and
        // 1x1, or 16 + 8 + 8 + 8 = 40 bytes. The mip count must already be bounded, since shifting
        // by 32 or more is undefined.
        for (uint32_t mip = 0; mip < image.mipCount; ++mip)
            bytes += DdsSurfaceBytes(image.format, std::max(image.width >> mip, 1u), std::max(image.height >> mip, 1u));
        return bytes * (image.isCubemap ? 6 : 1);
    }
}

size_t DdsSurfaceBytes(TextureFormat format, uint32_t width, uint32_t height)
{
    const FormatInfo* info = FindFormat(format);
    if (info == nullptr)
        return 0;
    if (info->blockBytes != 0)
        return size_t((width + 3) / 4) * ((height + 3) / 4) * info->blockBytes;
    return size_t(width) * height * info->pixelBytes;
}

bool ParseDds(const uint8_t* bytes, size_t size, DdsImage& image, const char*& error)
{
    // The size test comes before the reads, which rely on it. The fields of image are filled in as
    // parsing goes on, so after a failure they may be partly set.
    if (bytes == nullptr || size < kHeaderBytes || Get32(bytes, 0) != kMagic || Get32(bytes, 4) != kHeaderSize ||
        Get32(bytes, 76) != kPixelFormatSize)
    {
        error = "not a DDS image";
        return false;
    }
    image.height = Get32(bytes, 12);
    image.width = Get32(bytes, 16);
    image.mipCount = std::max(Get32(bytes, 28), 1u);
    const uint32_t pixelFlags = Get32(bytes, 80);
    const uint32_t fourCC = Get32(bytes, 84);
    const uint32_t caps2 = Get32(bytes, 112);
    size_t offset = kHeaderBytes;

    const FormatInfo* info = nullptr;
    image.isCubemap = (caps2 & DDSCAPS2_CUBEMAP) != 0;
    if ((pixelFlags & DDPF_FOURCC) != 0 && fourCC == FourCC('D', 'X', '1', '0'))
    {
        if (size < kHeaderBytes + kDx10HeaderBytes)
        {
            error = "the DDS extension header is truncated";
            return false;
        }
        // An unknown number leaves info null, which is reported further down, after the dimension
        // and array checks.
        info = FindByDxgi(Get32(bytes, kHeaderBytes));
        if (Get32(bytes, kHeaderBytes + 4) != DDS_DIMENSION_TEXTURE2D || Get32(bytes, kHeaderBytes + 12) > 1)
        {
            error = "only single 2D and cube DDS images are supported";
            return false;
        }
        image.isCubemap = (Get32(bytes, kHeaderBytes + 8) & DDS_RESOURCE_MISC_TEXTURECUBE) != 0;
        offset += kDx10HeaderBytes;
    }
    else if ((pixelFlags & DDPF_FOURCC) != 0)
        info = FindByFourCC(fourCC);
    else if ((pixelFlags & DDPF_RGB) != 0 && Get32(bytes, 88) == 32)
        info = FindByMasks(bytes);
    if (info == nullptr)
    {
        error = "the DDS pixel format is not supported";
        return false;
    }
    // An unchanged offset means there was no extension header; only then do the legacy face bits
    // have to name all six faces.
    if (image.isCubemap && offset == kHeaderBytes && (caps2 & DDSCAPS2_CUBEMAP_ALLFACES) != DDSCAPS2_CUBEMAP_ALLFACES)
    {
        error = "a DDS cube map lacks faces";
        return false;
    }
    image.format = info->format;
    image.layerCount = 1;
    // The order matters: the sides are bounded before FullMipCount uses them, and the mip count
    // before ImageBytes shifts by it.
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide ||
        image.mipCount > FullMipCount(image.width, image.height) || (image.isCubemap && image.width != image.height))
    {
        error = "the DDS size or mip count is invalid";
        return false;
    }
    image.dataSize = ImageBytes(image);
    // The subtraction cannot wrap, because size was checked against each header that offset
    // counts. Extra bytes after the last surface are accepted.
    if (size - offset < image.dataSize)
    {
        error = "the DDS image is shorter than its surfaces";
        return false;
    }
    image.data = bytes + offset;
    return true;
}
