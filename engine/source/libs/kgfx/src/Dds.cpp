/*
 * Converts between raw texture surfaces and DDS file bytes, driven by one format table that the
 * size calculations, the writer and the reader all consult. Writing checks the description and
 * each surface size, emits a legacy header or a legacy header plus the DX10 extension, then
 * appends the surfaces. Parsing runs the other way: it reads the header fields, maps them to a
 * table row, applies the same shape rules and reports where the pixel data lies instead of copying
 * it. Failures return false with a static message in the error argument, and the caller's output
 * is filled in only once the checks have passed.
 */
#include "kgfx/Dds.h"

#include <algorithm>
#include <cstring>

namespace kgfx
{
    namespace
    {
        constexpr uint32_t kMagic = 0x20534444;  // "DDS "
        constexpr uint32_t kHeaderSize = 124;
        constexpr uint32_t kPixelFormatSize = 32;
        // The header size stored in the file leaves out the 4-byte magic, so pixel data starts at
        // byte 128, or at 148 when the 20-byte extension follows.
        constexpr size_t kHeaderBytes = 4 + kHeaderSize;
        constexpr size_t kDx10HeaderBytes = 20;

        constexpr uint32_t DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8,
                           DDSD_PIXELFORMAT = 0x1000, DDSD_MIPMAPCOUNT = 0x20000, DDSD_LINEARSIZE = 0x80000;
        constexpr uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_FOURCC = 0x4, DDPF_RGB = 0x40;
        constexpr uint32_t DDSCAPS_COMPLEX = 0x8, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_MIPMAP = 0x400000;
        constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200, DDSCAPS2_CUBEMAP_ALLFACES = 0xfc00;
        constexpr uint32_t DDS_DIMENSION_TEXTURE2D = 3, DDS_RESOURCE_MISC_TEXTURECUBE = 0x4;

        constexpr uint32_t fourCC(char a, char b, char c, char d)
        {
            // The first character lands in the lowest byte, so the code reads as text in a
            // little-endian file: 'D','X','T','1' gives 0x31545844. Going through uint8_t stops a
            // negative char from sign-extending over the other bytes.
            return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
        }

        // Exactly one of blockBytes and pixelBytes is non-zero in each row, and the size and pitch
        // code picks its formula by testing blockBytes. A row with neither a FourCC nor masks can
        // only be written with the DX10 header.
        struct FormatInfo
        {
            TextureFormat::Enum format;
            uint32_t blockBytes;  // bytes per 4x4 block, or 0 for pixel formats
            uint32_t pixelBytes;  // bytes per pixel of pixel formats
            uint32_t fourCC;      // legacy FourCC written and read, 0 when none
            uint32_t masks[4];    // legacy RGBA masks of 32-bit pixel formats
            uint32_t dxgi;        // DXGI format of the DX10 header
            uint32_t dxgiSrgb;    // its sRGB twin, 0 when none
        };

        // A new format needs just a row here, as the lookups scan the table. The two float formats
        // carry plain numbers as their FourCC, not four letters.
        const FormatInfo kFormats[] = {
            {TextureFormat::BC1, 8, 0, fourCC('D', 'X', 'T', '1'), {}, 71, 72},
            {TextureFormat::BC2, 16, 0, fourCC('D', 'X', 'T', '3'), {}, 74, 75},
            {TextureFormat::BC3, 16, 0, fourCC('D', 'X', 'T', '5'), {}, 77, 78},
            {TextureFormat::BC4, 8, 0, 0, {}, 80, 0},
            {TextureFormat::BC5, 16, 0, 0, {}, 83, 0},
            {TextureFormat::A8, 0, 1, 0, {}, 65, 0},
            {TextureFormat::R8, 0, 1, 0, {}, 61, 0},
            {TextureFormat::RG8, 0, 2, 0, {}, 49, 0},
            {TextureFormat::BGRA8, 0, 4, 0, {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000}, 87, 91},
            {TextureFormat::RGBA8, 0, 4, 0, {0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000}, 28, 29},
            {TextureFormat::RGBA16F, 0, 8, 113, {}, 10, 0},
            {TextureFormat::RGBA32F, 0, 16, 116, {}, 2, 0},
        };

        // Returns a pointer into the static table, so the result stays valid for good; null means
        // the format has no DDS form.
        const FormatInfo* findFormat(TextureFormat::Enum format)
        {
            for (const FormatInfo& info : kFormats)
                if (info.format == format)
                    return &info;
            return nullptr;
        }

        // The aliases are resolved first because BC4 and BC5 have a FourCC of 0 in the table,
        // which the loop below skips.
        const FormatInfo* findByFourCC(uint32_t code)
        {
            // Readers also meet the legacy names of the single and dual channel blocks.
            if (code == fourCC('A', 'T', 'I', '1') || code == fourCC('B', 'C', '4', 'U'))
                return findFormat(TextureFormat::BC4);
            if (code == fourCC('A', 'T', 'I', '2') || code == fourCC('B', 'C', '5', 'U'))
                return findFormat(TextureFormat::BC5);
            for (const FormatInfo& info : kFormats)
                if (info.fourCC != 0 && info.fourCC == code)
                    return &info;
            return nullptr;
        }

        // The sRGB twin maps to the same row as the linear format, so both 71 and 72 give BC1 and
        // the distinction is not passed on to the caller.
        const FormatInfo* findByDxgi(uint32_t dxgi)
        {
            for (const FormatInfo& info : kFormats)
                if (info.dxgi == dxgi || (info.dxgiSrgb != 0 && info.dxgiSrgb == dxgi))
                    return &info;
            return nullptr;
        }

        // All four masks must match exactly, alpha included. A 32-bit file with an alpha mask of 0
        // therefore finds no row.
        const FormatInfo* findByMasks(const uint32_t masks[4])
        {
            for (const FormatInfo& info : kFormats)
                if (info.pixelBytes == 4 && memcmp(info.masks, masks, sizeof(info.masks)) == 0)
                    return &info;
            return nullptr;
        }

        // Testing the red mask alone is enough, since both rows that have masks have a non-zero
        // red one.
        bool hasLegacyEncoding(const FormatInfo& info)
        {
            return info.fourCC != 0 || info.masks[0] != 0;
        }

        // What both the reader and the writer demand of an image's shape.
        bool isShapeValid(const DdsDescription& description)
        {
            // The side limits also keep later work in range: a mip count within the full chain
            // means that shifting a side by a mip index stays below the width of the integer. Cube
            // faces must be square.
            return description.width != 0 && description.height != 0 && description.width <= kDdsMaxSide &&
                   description.height <= kDdsMaxSide && description.mipCount != 0 &&
                   description.mipCount <= ddsFullMipCount(description.width, description.height) &&
                   (!description.isCubemap || description.width == description.height);
        }

        // Halves each side per level and stops at 1, so level 2 of an 8x2 image is 2x1, not 2x0.
        size_t mipSurfaceBytes(const DdsDescription& description, uint32_t mip)
        {
            return ddsSurfaceBytes(description.format, std::max(description.width >> mip, 1u),
                                   std::max(description.height >> mip, 1u));
        }

        // Overwrites four bytes that must already exist in the vector; it never grows it. The copy
        // is in host byte order and works at unaligned offsets.
        void put32(std::vector<uint8_t>& out, size_t at, uint32_t value)
        {
            memcpy(out.data() + at, &value, 4);
        }

        // Does no bounds check, so the caller must have proved that at least at + 4 bytes are
        // present.
        uint32_t get32(const uint8_t* data, size_t at)
        {
            uint32_t value;
            memcpy(&value, data + at, 4);
            return value;
        }

        // Replaces the contents of out with the header alone. Offsets are counted from the start
        // of the file, magic included. The caller must have validated the description.
        void writeHeader(const DdsDescription& description, const FormatInfo& info, std::vector<uint8_t>& out)
        {
            const bool dx10 = !hasLegacyEncoding(info);
            const bool hasMips = description.mipCount > 1;
            // Zero filling matters because reserved and unused fields are not written below.
            out.assign(kHeaderBytes + (dx10 ? kDx10HeaderBytes : 0), 0);
            put32(out, 0, kMagic);
            put32(out, 4, kHeaderSize);
            put32(out, 8, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | (hasMips ? DDSD_MIPMAPCOUNT : 0) |
                              (info.blockBytes != 0 ? DDSD_LINEARSIZE : DDSD_PITCH));
            put32(out, 12, description.height);
            put32(out, 16, description.width);
            // Block formats store the byte size of the top level, pixel formats the bytes of one
            // row: 256x256 is 64 * 64 * 8 = 32768 in BC1 but 256 * 4 = 1024 in RGBA8.
            put32(out, 20, info.blockBytes != 0 ? uint32_t(mipSurfaceBytes(description, 0))
                                                : description.width * info.pixelBytes);
            put32(out, 28, description.mipCount);
            put32(out, 76, kPixelFormatSize);
            if (dx10 || info.fourCC != 0)
            {
                // The DX10 extension is announced through the FourCC field, which is what makes a
                // reader look for the 20 extra bytes.
                put32(out, 80, DDPF_FOURCC);
                put32(out, 84, dx10 ? fourCC('D', 'X', '1', '0') : info.fourCC);
            }
            else
            {
                put32(out, 80, DDPF_RGB | DDPF_ALPHAPIXELS);
                put32(out, 88, 32);
                for (size_t i = 0; i < 4; ++i)
                    put32(out, 92 + 4 * i, info.masks[i]);
            }
            put32(out, 108, DDSCAPS_TEXTURE | (hasMips || description.isCubemap ? DDSCAPS_COMPLEX : 0) |
                                (hasMips ? DDSCAPS_MIPMAP : 0));
            put32(out, 112, description.isCubemap ? DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_ALLFACES : 0);
            if (dx10)
            {
                put32(out, kHeaderBytes, info.dxgi);
                put32(out, kHeaderBytes + 4, DDS_DIMENSION_TEXTURE2D);
                put32(out, kHeaderBytes + 8, description.isCubemap ? DDS_RESOURCE_MISC_TEXTURECUBE : 0);
                // This is the array size; a cube map also counts as one element, with its six
                // faces implied by the misc flag.
                put32(out, kHeaderBytes + 12, 1);
            }
        }
    }

    // Block formats round each side up to whole 4x4 blocks, so a 5x5 BC1 surface takes 2 * 2 * 8 =
    // 32 bytes and a 1x1 level still takes 8. An unknown format gives 0.
    size_t ddsSurfaceBytes(TextureFormat::Enum format, uint32_t width, uint32_t height)
    {
        const FormatInfo* info = findFormat(format);
        if (info == nullptr)
            return 0;
        if (info->blockBytes != 0)
            return size_t((width + 3) / 4) * ((height + 3) / 4) * info->blockBytes;
        return size_t(width) * height * info->pixelBytes;
    }

    // Sums one mip chain and multiplies by six for a cube: RGBA8 at 4x4 with 3 levels is 64 + 16 +
    // 4 = 84 bytes, or 504 as a cube. The mip count must already be validated, because it drives
    // the shifts.
    size_t ddsImageBytes(const DdsDescription& description)
    {
        size_t bytes = 0;
        for (uint32_t mip = 0; mip < description.mipCount; ++mip)
            bytes += mipSurfaceBytes(description, mip);
        return bytes * (description.isCubemap ? 6 : 1);
    }

    // Counts halvings of the longer side down to 1, plus the top level: 256x64 gives 9, and 5x5
    // gives 3 (5, 2, 1).
    uint32_t ddsFullMipCount(uint32_t width, uint32_t height)
    {
        uint32_t count = 1;
        for (uint32_t side = std::max(width, height); side > 1; side >>= 1)
            ++count;
        return count;
    }

    bool writeDds(const DdsDescription& description, const std::vector<std::vector<uint8_t>>& surfaces,
                  std::vector<uint8_t>& out, const char*& error)
    {
        const FormatInfo* info = findFormat(description.format);
        if (info == nullptr)
        {
            error = "the texture format cannot be written to DDS";
            return false;
        }
        const uint32_t faces = description.isCubemap ? 6 : 1;
        if (!isShapeValid(description) || surfaces.size() != size_t(faces) * description.mipCount)
        {
            error = "the DDS description does not match its surfaces";
            return false;
        }
        // Surfaces are ordered by face, then by mip, which is also their order in the file. In a
        // cube with 3 levels, face 2 at mip 1 is surface 2 * 3 + 1 = 7.
        for (uint32_t face = 0; face < faces; ++face)
            for (uint32_t mip = 0; mip < description.mipCount; ++mip)
                if (surfaces[face * description.mipCount + mip].size() != mipSurfaceBytes(description, mip))
                {
                    error = "a DDS surface has the wrong size";
                    return false;
                }

        // Nothing touches out before this point, so a rejected call leaves the caller's buffer as
        // it was.
        writeHeader(description, *info, out);
        out.reserve(out.size() + ddsImageBytes(description));
        for (const std::vector<uint8_t>& surface : surfaces)
            out.insert(out.end(), surface.begin(), surface.end());
        return true;
    }

    bool parseDds(const uint8_t* data, size_t size, DdsImage& image, const char*& error)
    {
        // The size test comes first and short-circuits, as the reads after it have no bounds check
        // of their own.
        if (data == nullptr || size < kHeaderBytes || get32(data, 0) != kMagic || get32(data, 4) != kHeaderSize ||
            get32(data, 76) != kPixelFormatSize)
        {
            error = "not a DDS file";
            return false;
        }
        DdsDescription description;
        description.height = get32(data, 12);
        description.width = get32(data, 16);
        // A stored count of 0 is taken as one level, since the top surface is there in any case.
        description.mipCount = std::max(get32(data, 28), 1u);
        const uint32_t pixelFlags = get32(data, 80);
        const uint32_t code = get32(data, 84);
        const uint32_t caps2 = get32(data, 112);
        size_t offset = kHeaderBytes;

        const FormatInfo* info = nullptr;
        description.isCubemap = (caps2 & DDSCAPS2_CUBEMAP) != 0;
        if ((pixelFlags & DDPF_FOURCC) != 0 && code == fourCC('D', 'X', '1', '0'))
        {
            // The first check covered only 128 bytes; the extension fields need 148.
            if (size < kHeaderBytes + kDx10HeaderBytes)
            {
                error = "the DDS extension header is truncated";
                return false;
            }
            info = findByDxgi(get32(data, kHeaderBytes));
            // An array size of 0 or 1 is accepted. An unknown DXGI format leaves info null and is
            // reported further down, after this check.
            if (get32(data, kHeaderBytes + 4) != DDS_DIMENSION_TEXTURE2D || get32(data, kHeaderBytes + 12) > 1)
            {
                error = "only single 2D and cube DDS textures are supported";
                return false;
            }
            // With the extension present, its misc flag replaces the answer taken from the legacy
            // caps.
            description.isCubemap = (get32(data, kHeaderBytes + 8) & DDS_RESOURCE_MISC_TEXTURECUBE) != 0;
            offset += kDx10HeaderBytes;
        }
        else if ((pixelFlags & DDPF_FOURCC) != 0)
        {
            info = findByFourCC(code);
        }
        else if ((pixelFlags & DDPF_RGB) != 0 && get32(data, 88) == 32)
        {
            uint32_t masks[4];
            for (size_t i = 0; i < 4; ++i)
                masks[i] = get32(data, 92 + 4 * i);
            info = findByMasks(masks);
        }
        if (info == nullptr)
        {
            error = "the DDS pixel format is not supported";
            return false;
        }
        // The legacy header names the faces it holds; the DX10 header always holds all six.
        if (description.isCubemap && offset == kHeaderBytes &&
            (caps2 & DDSCAPS2_CUBEMAP_ALLFACES) != DDSCAPS2_CUBEMAP_ALLFACES)
        {
            error = "a DDS cube map must have all six faces";
            return false;
        }
        // The format has to be set before the size calculation below, which looks it up again.
        description.format = info->format;
        if (!isShapeValid(description))
        {
            error = "the DDS size or mip count is invalid";
            return false;
        }
        const size_t dataSize = ddsImageBytes(description);
        // The subtraction cannot wrap, because size was checked against the header length that
        // offset stands for. Extra bytes after the surfaces are tolerated.
        if (size - offset < dataSize)
        {
            error = "the DDS file is shorter than its surfaces";
            return false;
        }
        image.description = description;
        image.dataOffset = offset;
        image.dataSize = dataSize;
        return true;
    }
}
