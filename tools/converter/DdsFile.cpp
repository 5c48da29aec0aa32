/*
 * Converts between texture surfaces in memory and the bytes of a DDS file. One format table drives
 * both directions: the writer takes a row by format and emits its FourCC, masks or DXGI number,
 * and the reader finds the row from whichever of these the header holds. Both sides share the size
 * functions, the writer to check its surfaces and the reader to check that the file is long
 * enough. Surfaces lie face by face, each face with its mips from largest to smallest. Failures
 * return false with a reason in error.
 */
#include "DdsFile.h"

#include <algorithm>
#include <cstring>

namespace kconvert
{
    namespace
    {
        using Format = kgfx::TextureFormat;

        constexpr uint32_t kMagic = 0x20534444;  // "DDS "
        constexpr uint32_t kHeaderSize = 124;
        constexpr uint32_t kPixelFormatSize = 32;
        // The magic comes before the header, so the pixels or the DX10 extension start at byte
        // 128. The offsets given to Put32 and Get32 count from the magic too.
        constexpr size_t kHeaderBytes = 4 + kHeaderSize;
        constexpr size_t kDx10HeaderBytes = 20;

        constexpr uint32_t DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8,
                           DDSD_PIXELFORMAT = 0x1000, DDSD_MIPMAPCOUNT = 0x20000, DDSD_LINEARSIZE = 0x80000;
        constexpr uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_FOURCC = 0x4, DDPF_RGB = 0x40;
        constexpr uint32_t DDSCAPS_COMPLEX = 0x8, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_MIPMAP = 0x400000;
        constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200, DDSCAPS2_CUBEMAP_ALLFACES = 0xfc00;
        constexpr uint32_t DDS_DIMENSION_TEXTURE2D = 3, DDS_RESOURCE_MISC_TEXTURECUBE = 0x4;
        constexpr uint32_t kMaxSide = 16384;

        // The first letter goes into the lowest byte, so a little-endian store puts the letters
        // into the file in reading order: 'D','X','T','1' gives 0x31545844. Casting through
        // uint8_t keeps a negative char from spreading its sign over the other bytes.
        constexpr uint32_t FourCC(char a, char b, char c, char d)
        {
            return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
        }

        // In each row just one of blockBytes and pixelBytes is non-zero, and the size code
        // branches on blockBytes.
        struct FormatInfo
        {
            Format::Enum format;
            uint32_t blockBytes;  // bytes per 4x4 block, or 0 for pixel formats
            uint32_t pixelBytes;  // bytes per pixel of pixel formats
            uint32_t fourCC;      // legacy FourCC, 0 when none
            uint32_t masks[4];    // legacy RGBA masks of 32-bit pixel formats
            uint32_t dxgi;        // DXGI format of the DX10 header
            uint32_t dxgiSrgb;    // its sRGB twin, 0 when none
        };

        // The lookups return the first match, so a code must not appear in two rows. An sRGB
        // number is read as the same format as its linear twin, and the writer emits the linear
        // number only.
        const FormatInfo kFormats[] = {
            {Format::BC1, 8, 0, FourCC('D', 'X', 'T', '1'), {}, 71, 72},
            {Format::BC2, 16, 0, FourCC('D', 'X', 'T', '3'), {}, 74, 75},
            {Format::BC3, 16, 0, FourCC('D', 'X', 'T', '5'), {}, 77, 78},
            {Format::BC4, 8, 0, 0, {}, 80, 0},
            {Format::BC5, 16, 0, 0, {}, 83, 0},
            {Format::A8, 0, 1, 0, {}, 65, 0},
            {Format::R8, 0, 1, 0, {}, 61, 0},
            {Format::RG8, 0, 2, 0, {}, 49, 0},
            {Format::BGRA8, 0, 4, 0, {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000}, 87, 91},
            {Format::RGBA8, 0, 4, 0, {0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000}, 28, 29},
            {Format::RGBA16F, 0, 8, 113, {}, 10, 0},
            {Format::RGBA32F, 0, 16, 116, {}, 2, 0},
        };

        const FormatInfo* FindFormat(Format::Enum format)
        {
            for (const FormatInfo& info : kFormats)
                if (info.format == format)
                    return &info;
            return nullptr;
        }

        const FormatInfo* FindByFourCC(uint32_t fourCC)
        {
            // Readers also meet the other names of the single and dual channel blocks.
            if (fourCC == FourCC('A', 'T', 'I', '1') || fourCC == FourCC('B', 'C', '4', 'U'))
                return FindFormat(Format::BC4);
            if (fourCC == FourCC('A', 'T', 'I', '2') || fourCC == FourCC('B', 'C', '5', 'U'))
                return FindFormat(Format::BC5);
            // Zero marks a row without a FourCC. Without the test, a header whose FourCC is 0
            // would match BC4, the first such row.
            for (const FormatInfo& info : kFormats)
                if (info.fourCC != 0 && info.fourCC == fourCC)
                    return &info;
            return nullptr;
        }

        const FormatInfo* FindByDxgi(uint32_t dxgi)
        {
            // 71 and 72 both give BC1. The zero test keeps DXGI number 0 from matching a row that
            // has no sRGB twin.
            for (const FormatInfo& info : kFormats)
                if (info.dxgi == dxgi || (info.dxgiSrgb != 0 && info.dxgiSrgb == dxgi))
                    return &info;
            return nullptr;
        }

        const FormatInfo* FindByMasks(const uint32_t masks[4])
        {
            // The pixelBytes test is needed because the other rows hold all-zero masks: without
            // it, a header with empty masks would match BC1.
            for (const FormatInfo& info : kFormats)
                if (info.pixelBytes == 4 && memcmp(info.masks, masks, sizeof(info.masks)) == 0)
                    return &info;
            return nullptr;
        }

        // Decides between the old header and the DX10 extension. Only the first mask is tested, so
        // a row with masks needs a non-zero red one.
        bool HasLegacyEncoding(const FormatInfo& info)
        {
            return info.fourCC != 0 || info.masks[0] != 0;
        }

        // The caller must have sized out to at least at + 4 bytes. memcpy avoids any demand on the
        // alignment of the target.
        void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value)
        {
            memcpy(out.data() + at, &value, 4);
        }

        uint32_t Get32(const uint8_t* data, size_t at)
        {
            uint32_t value;
            memcpy(&value, data + at, 4);
            return value;
        }
    }

    bool IsDdsFormatSupported(Format::Enum format)
    {
        return FindFormat(format) != nullptr;
    }

    // Returns 0 for a format without a row. Block counts round up, so a side below 4 still takes a
    // whole block: 5x3 in BC1 is 2 x 1 blocks, 16 bytes, while 5x3 in RG8 is 30 bytes.
    size_t DdsSurfaceBytes(Format::Enum format, uint32_t width, uint32_t height)
    {
        const FormatInfo* info = FindFormat(format);
        if (info == nullptr)
            return 0;
        if (info->blockBytes != 0)
            return size_t((width + 3) / 4) * ((height + 3) / 4) * info->blockBytes;
        // The cast makes the whole product run in size_t: 16384 x 16384 in RGBA32F is 2^32 bytes,
        // which would wrap to 0 in 32 bits.
        return size_t(width) * height * info->pixelBytes;
    }

    // Counts the halvings of the longer side down to 1, so 256x64 gives 9. A size of 0x0 gives 1,
    // so callers test for empty sides themselves.
    uint32_t FullMipCount(uint32_t width, uint32_t height)
    {
        uint32_t count = 1;
        for (uint32_t side = std::max(width, height); side > 1; side >>= 1)
            ++count;
        return count;
    }

    // The mip count must already be checked against FullMipCount, as a shift by 32 or more is
    // undefined. The shorter side stays at 1 once the shift has used it up: 8x2 in BC1 with 4 mips
    // is 16 + 8 + 8 + 8 = 40 bytes, or 240 as a cube.
    size_t DdsImageBytes(const DdsDescription& description)
    {
        size_t bytes = 0;
        for (uint32_t mip = 0; mip < description.mipCount; ++mip)
            bytes += DdsSurfaceBytes(description.format, std::max(description.width >> mip, 1u),
                                     std::max(description.height >> mip, 1u));
        return bytes * (description.isCubemap ? 6 : 1);
    }

    // Surfaces are indexed as face * mipCount + mip. All checks run before out is touched, so a
    // refused call leaves it as it was, and a successful one replaces its contents.
    bool WriteDds(const DdsDescription& description, const std::vector<std::vector<uint8_t>>& surfaces,
                  std::vector<uint8_t>& out, std::string& error)
    {
        const FormatInfo* info = FindFormat(description.format);
        const uint32_t faces = description.isCubemap ? 6 : 1;
        if (info == nullptr)
        {
            error = "format " + std::to_string(description.format) + " cannot be written to DDS";
            return false;
        }
        if (description.width == 0 || description.height == 0 || description.mipCount == 0 ||
            description.mipCount > FullMipCount(description.width, description.height) ||
            surfaces.size() != size_t(faces) * description.mipCount)
        {
            error = "the DDS description does not match its surfaces";
            return false;
        }
        // The file stores no offset per surface, so a reader finds each one by adding up the sizes
        // before it. One surface of the wrong size would shift all that follow.
        for (uint32_t face = 0; face < faces; ++face)
            for (uint32_t mip = 0; mip < description.mipCount; ++mip)
                if (surfaces[face * description.mipCount + mip].size() !=
                    DdsSurfaceBytes(description.format, std::max(description.width >> mip, 1u),
                                    std::max(description.height >> mip, 1u)))
                {
                    error = "a DDS surface has the wrong size";
                    return false;
                }

        const bool dx10 = !HasLegacyEncoding(*info);
        // Zero-filling covers the header fields that are not set below. The pixels are appended
        // later, at byte 128 or, with the extension, 148.
        out.assign(kHeaderBytes + (dx10 ? kDx10HeaderBytes : 0), 0);
        const bool hasMips = description.mipCount > 1;
        const uint32_t topBytes = uint32_t(DdsSurfaceBytes(description.format, description.width, description.height));
        Put32(out, 0, kMagic);
        Put32(out, 4, kHeaderSize);
        Put32(out, 8, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | (hasMips ? DDSD_MIPMAPCOUNT : 0) |
                          (info->blockBytes != 0 ? DDSD_LINEARSIZE : DDSD_PITCH));
        Put32(out, 12, description.height);
        Put32(out, 16, description.width);
        // Must agree with the flag chosen above: the bytes of the whole top surface for block
        // formats, of one row for pixel formats. 256x256 gives 32768 in BC1 and 1024 in RGBA8.
        Put32(out, 20, info->blockBytes != 0 ? topBytes : description.width * info->pixelBytes);
        Put32(out, 28, description.mipCount);
        Put32(out, 76, kPixelFormatSize);
        if (dx10)
        {
            // This FourCC tells the reader that the 20 extension bytes follow, so it must be set
            // exactly when they were reserved in out.
            Put32(out, 80, DDPF_FOURCC);
            Put32(out, 84, FourCC('D', 'X', '1', '0'));
        }
        else if (info->fourCC != 0)
        {
            Put32(out, 80, DDPF_FOURCC);
            Put32(out, 84, info->fourCC);
        }
        else
        {
            // BGRA8 and RGBA8 end up here, and only the order of their masks tells them apart.
            Put32(out, 80, DDPF_RGB | DDPF_ALPHAPIXELS);
            Put32(out, 88, 32);
            for (int i = 0; i < 4; ++i)
                Put32(out, 92 + 4 * i, info->masks[i]);
        }
        Put32(out, 108, DDSCAPS_TEXTURE | (hasMips || description.isCubemap ? DDSCAPS_COMPLEX : 0) |
                            (hasMips ? DDSCAPS_MIPMAP : 0));
        Put32(out, 112, description.isCubemap ? DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_ALLFACES : 0);
        if (dx10)
        {
            Put32(out, kHeaderBytes, info->dxgi);
            Put32(out, kHeaderBytes + 4, DDS_DIMENSION_TEXTURE2D);
            Put32(out, kHeaderBytes + 8, description.isCubemap ? DDS_RESOURCE_MISC_TEXTURECUBE : 0);
            // The array size is 1 for a cube as well, whose six faces are announced by the flag
            // written just before.
            Put32(out, kHeaderBytes + 12, 1);
        }
        for (const std::vector<uint8_t>& surface : surfaces)
            out.insert(out.end(), surface.begin(), surface.end());
        return true;
    }

    // Copies no pixels: image receives the description and the offset and size of the surfaces
    // within data. It may be partly filled when the result is false.
    bool ParseDds(const uint8_t* data, size_t size, DdsImage& image, std::string& error)
    {
        // The size test must come first, since the reads after it assume a whole header.
        if (size < kHeaderBytes || Get32(data, 0) != kMagic || Get32(data, 4) != kHeaderSize ||
            Get32(data, 76) != kPixelFormatSize)
        {
            error = "not a DDS file";
            return false;
        }
        DdsDescription& description = image.description;
        description.height = Get32(data, 12);
        description.width = Get32(data, 16);
        // A mip count of 0 is read as one level.
        description.mipCount = std::max(Get32(data, 28), 1u);
        const uint32_t pixelFlags = Get32(data, 80);
        const uint32_t fourCC = Get32(data, 84);
        const uint32_t caps2 = Get32(data, 112);
        size_t offset = kHeaderBytes;

        const FormatInfo* info = nullptr;
        bool isCubemap = (caps2 & DDSCAPS2_CUBEMAP) != 0;
        if ((pixelFlags & DDPF_FOURCC) != 0 && fourCC == FourCC('D', 'X', '1', '0'))
        {
            if (size < kHeaderBytes + kDx10HeaderBytes)
            {
                error = "the DDS extension header is truncated";
                return false;
            }
            info = FindByDxgi(Get32(data, kHeaderBytes));
            const uint32_t arraySize = Get32(data, kHeaderBytes + 12);
            // An array size of 0 passes along with 1.
            if (Get32(data, kHeaderBytes + 4) != DDS_DIMENSION_TEXTURE2D || arraySize > 1)
            {
                error = "only single 2D and cube DDS textures are supported";
                return false;
            }
            isCubemap = (Get32(data, kHeaderBytes + 8) & DDS_RESOURCE_MISC_TEXTURECUBE) != 0;
            offset += kDx10HeaderBytes;
        }
        else if ((pixelFlags & DDPF_FOURCC) != 0)
        {
            info = FindByFourCC(fourCC);
        }
        else if ((pixelFlags & DDPF_RGB) != 0 && Get32(data, 88) == 32)
        {
            uint32_t masks[4];
            for (int i = 0; i < 4; ++i)
                masks[i] = Get32(data, 92 + 4 * i);
            info = FindByMasks(masks);
        }
        if (info == nullptr)
        {
            error = "the DDS pixel format is not supported";
            return false;
        }
        // An old-style header flags each face by itself, while the size sum counts six, so a
        // partial set is refused. With the extension, offset has already moved on and the single
        // cube flag stands for all faces.
        if (isCubemap && (caps2 & DDSCAPS2_CUBEMAP_ALLFACES) != DDSCAPS2_CUBEMAP_ALLFACES && offset == kHeaderBytes)
        {
            error = "a DDS cube map must have all six faces";
            return false;
        }
        description.format = info->format;
        description.isCubemap = isCubemap;
        // Has to run before DdsImageBytes: the limits keep its shifts defined and its sum within a
        // 64-bit size_t.
        if (description.width == 0 || description.height == 0 || description.width > kMaxSide ||
            description.height > kMaxSide || description.mipCount > FullMipCount(description.width, description.height))
        {
            error = "the DDS size or mip count is invalid";
            return false;
        }
        image.dataOffset = offset;
        image.dataSize = DdsImageBytes(description);
        // The subtraction cannot wrap, because the headers were already found to fit. Extra bytes
        // after the last surface are accepted.
        if (size - offset < image.dataSize)
        {
            error = "the DDS file is shorter than its surfaces";
            return false;
        }
        return true;
    }
}
