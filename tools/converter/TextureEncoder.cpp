/*
 * Decodes image bytes to RGBA and encodes them as the surfaces of a DDS file. Decoding first
 * checks that the data is complete and that the size in the header is within limits, and only then
 * lets stb decode the pixels. Encoding cuts the image into one or six faces, turns each into
 * floats, halves it until it fits, and packs every mip level in the chosen format. The surfaces
 * are collected face by face, largest level first, and go to the DDS writer in that order. The
 * sRGB tables are the one piece of shared state, built on first use and constant afterwards.
 */
#include "TextureEncoder.h"

#include "DdsFile.h"

#include <stb_dxt.h>
#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace kconvert
{
    namespace
    {
        using Format = kgfx::TextureFormat;

        // Pixels as linear floats, 4 channels, for filtering.
        struct FloatImage
        {
            uint32_t width = 0;
            uint32_t height = 0;
            std::vector<float> pixels;

            // Channels are interleaved and rows follow each other: in an image 4 wide, (1, 2) is
            // texel 9 and starts at float 36. Nothing checks the bounds, so callers clamp their
            // coordinates.
            float* At(uint32_t x, uint32_t y) { return &pixels[(size_t(y) * width + x) * 4]; }
            const float* At(uint32_t x, uint32_t y) const { return &pixels[(size_t(y) * width + x) * 4]; }
        };

        // normalMap overrides both sRGB flags, because the channels then hold vector components
        // and not colour.
        struct ColorSpace
        {
            bool srgbIn;
            bool srgbOut;
            bool normalMap;
        };

        // The standard sRGB decoding for values from 0 to 1: a straight line near black, a power
        // curve above it. For example, 0.5 becomes about 0.214.
        float SrgbToLinear(float v)
        {
            return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
        }

        uint8_t ToByte(float v)
        {
            // Clamping comes before the narrowing cast, so a value slightly above 1 gives 255
            // instead of wrapping round to a small byte.
            return uint8_t(std::clamp(std::lround(v * 255.0f), 0l, 255l));
        }

        // sRGB byte <-> linear light through tables: a byte decodes to its
        // linear value, and a linear value encodes to the byte whose rounding
        // interval holds it (the same byte as rounding the exact encoding).
        class SrgbTables
        {
        public:
            SrgbTables()
            {
                for (int i = 0; i < 256; ++i)
                {
                    m_linear[i] = SrgbToLinear(float(i) / 255.0f);
                    // The linear value halfway between bytes i and i + 1, where rounding switches
                    // from one to the other. The entries rise with i, as the binary search in
                    // Encode requires.
                    m_upperBound[i] = SrgbToLinear((float(i) + 0.5f) / 255.0f);
                }
            }

            float Decode(uint8_t byte) const { return m_linear[byte]; }
            uint8_t Encode(float linear) const
            {
                // The result is the number of bounds at or below the value. Only the first 255 are
                // searched, so it cannot pass 255: 0.0 lies below every bound and gives 0, and 1.0
                // lies above all 255 and gives 255.
                return uint8_t(std::upper_bound(m_upperBound, m_upperBound + 255, linear) - m_upperBound);
            }

        private:
            float m_linear[256];
            float m_upperBound[256];
        };

        const SrgbTables& Srgb()
        {
            // A local static is initialised once, even when several threads make the first call
            // together.
            static const SrgbTables tables;
            return tables;
        }

        // Copies the columns from x0 to x0 + width at full height, which is how one face is cut
        // out of a cube strip: face 2 of a 384x64 strip starts at x0 = 128.
        FloatImage ToFloat(const RgbaImage& image, uint32_t x0, uint32_t width, const ColorSpace& space)
        {
            FloatImage out{width, image.height, std::vector<float>(size_t(width) * image.height * 4)};
            const bool linearize = space.srgbIn && !space.normalMap;
            for (uint32_t y = 0; y < image.height; ++y)
                for (uint32_t x = 0; x < width; ++x)
                {
                    const uint8_t* in = &image.pixels[(size_t(y) * image.width + x0 + x) * 4];
                    float* px = out.At(x, y);
                    // Alpha is coverage and not light, so it is scaled to 0..1 without the sRGB
                    // curve.
                    for (int c = 0; c < 4; ++c)
                        px[c] = linearize && c < 3 ? Srgb().Decode(in[c]) : in[c] / 255.0f;
                }
            return out;
        }

        // Averaging unit vectors shortens them: equal parts of (1, 0, 0) and (0, 0, 1) give (0.5,
        // 0, 0.5), of length 0.707, which is stretched back to (0.707, 0, 0.707). Alpha is left
        // alone.
        void Renormalize(float* px)
        {
            float n[3];
            for (int c = 0; c < 3; ++c)
                n[c] = px[c] * 2.0f - 1.0f;
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            // Opposite normals can cancel to almost nothing. There is no direction to restore
            // then, and dividing would blow up, so the averaged value stays.
            if (length <= 1e-6f)
                return;
            for (int c = 0; c < 3; ++c)
                px[c] = n[c] / length * 0.5f + 0.5f;
        }

        // Half size in both directions (at least 1), each texel the mean of
        // the up to four source texels it covers.
        FloatImage Downsample(const FloatImage& image, const ColorSpace& space)
        {
            FloatImage out{std::max(image.width / 2, 1u), std::max(image.height / 2, 1u), {}};
            out.pixels.resize(size_t(out.width) * out.height * 4);
            for (uint32_t y = 0; y < out.height; ++y)
                for (uint32_t x = 0; x < out.width; ++x)
                {
                    // The clamp matters for a side of 1, where both samples fall on texel 0 and
                    // the mean still has four terms. On longer sides 2 * x + 1 is already inside,
                    // and an odd last texel is not sampled: width 5 gives two texels, from 0-1 and
                    // 2-3.
                    const uint32_t xs[2] = {std::min(2 * x, image.width - 1), std::min(2 * x + 1, image.width - 1)};
                    const uint32_t ys[2] = {std::min(2 * y, image.height - 1), std::min(2 * y + 1, image.height - 1)};
                    float* px = out.At(x, y);
                    for (int c = 0; c < 4; ++c)
                        px[c] = 0.25f * (image.At(xs[0], ys[0])[c] + image.At(xs[1], ys[0])[c] +
                                         image.At(xs[0], ys[1])[c] + image.At(xs[1], ys[1])[c]);
                    if (space.normalMap)
                        Renormalize(px);
                }
            return out;
        }

        // RGBA bytes in the stored colour space.
        std::vector<uint8_t> ToBytes(const FloatImage& image, const ColorSpace& space)
        {
            std::vector<uint8_t> out(image.pixels.size());
            // Independent of the input flag: sRGB input with linear output stores the decoded
            // values, and with both flags off the source bytes come back unchanged where nothing
            // was filtered.
            const bool encodeSrgb = space.srgbOut && !space.normalMap;
            for (size_t i = 0; i < image.pixels.size(); ++i)
            {
                const float v = image.pixels[i];
                // Every fourth value is alpha, which is stored linearly, mirroring ToFloat.
                out[i] = encodeSrgb && i % 4 != 3 ? Srgb().Encode(v) : ToByte(v);
            }
            return out;
        }

        // The 4x4 block at (bx, by), edge texels repeated past the border.
        void GatherBlock(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, uint32_t bx, uint32_t by,
                         uint8_t block[64])
        {
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 4; ++x)
                {
                    // With width 5, block 1 asks for columns 4 to 7 and gets column 4 four times.
                    // Mip levels smaller than 4x4 are filled the same way.
                    const uint32_t sx = std::min(bx * 4 + x, width - 1);
                    const uint32_t sy = std::min(by * 4 + y, height - 1);
                    memcpy(block + (y * 4 + x) * 4, &rgba[(size_t(sy) * width + sx) * 4], 4);
                }
        }

        std::vector<uint8_t> EncodeBlocks(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height,
                                          Format::Enum format)
        {
            std::vector<uint8_t> out(kgfx::ddsSurfaceBytes(format, width, height));
            // BC1 and BC4 take 8 bytes a block, BC3 and BC5 take 16. Partial blocks count as whole
            // ones, so a 5x3 BC1 surface has 2x1 blocks and 16 bytes; out must hold exactly what
            // the loops write.
            const size_t blockBytes = format == Format::BC1 || format == Format::BC4 ? 8 : 16;
            uint8_t* dest = out.data();
            for (uint32_t by = 0; by < (height + 3) / 4; ++by)
                for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx, dest += blockBytes)
                {
                    uint8_t block[64];
                    GatherBlock(rgba, width, height, bx, by, block);
                    // BC5 needs 16 interleaved red and green pairs; BC4 fills just the first 16
                    // bytes with red.
                    uint8_t channels[32];
                    switch (format)
                    {
                    case Format::BC1: stb_compress_dxt_block(dest, block, 0, STB_DXT_HIGHQUAL); break;
                    // The third argument asks for an alpha block, which makes the output 16 bytes
                    // instead of 8.
                    case Format::BC3: stb_compress_dxt_block(dest, block, 1, STB_DXT_HIGHQUAL); break;
                    case Format::BC4:
                        for (int i = 0; i < 16; ++i)
                            channels[i] = block[i * 4];
                        stb_compress_bc4_block(dest, channels);
                        break;
                    // This is BC5: EncodeSurface has handled the uncompressed formats, and
                    // EncodeTexture has refused those not on the supported list.
                    default:
                        for (int i = 0; i < 16; ++i)
                        {
                            channels[i * 2] = block[i * 4];
                            channels[i * 2 + 1] = block[i * 4 + 1];
                        }
                        stb_compress_bc5_block(dest, channels);
                        break;
                    }
                }
            return out;
        }

        // Picks channels out of RGBA bytes: order lists the source channel of
        // each stored byte.
        std::vector<uint8_t> Swizzle(const std::vector<uint8_t>& rgba, const std::vector<int>& order)
        {
            // With order {2, 1, 0, 3} the texel (10, 20, 30, 40) is stored as (30, 20, 10, 40);
            // with {3} it shrinks to the single byte 40.
            std::vector<uint8_t> out;
            out.reserve(rgba.size() / 4 * order.size());
            for (size_t i = 0; i < rgba.size(); i += 4)
                for (const int c : order)
                    out.push_back(rgba[i + c]);
            return out;
        }

        // Colour conversion comes before channel picking, so R8 and RG8 follow the sRGB output
        // flag as well, while A8 holds linear alpha.
        std::vector<uint8_t> EncodeSurface(const FloatImage& image, const ColorSpace& space, Format::Enum format)
        {
            const std::vector<uint8_t> rgba = ToBytes(image, space);
            switch (format)
            {
            case Format::RGBA8: return rgba;
            case Format::BGRA8: return Swizzle(rgba, {2, 1, 0, 3});
            case Format::R8: return Swizzle(rgba, {0});
            case Format::RG8: return Swizzle(rgba, {0, 1});
            case Format::A8: return Swizzle(rgba, {3});
            default: return EncodeBlocks(rgba, image.width, image.height, format);
            }
        }
    }

    namespace
    {
        bool StartsWith(const uint8_t* data, size_t size, const char* magic, size_t magicSize)
        {
            // The size is tested first, so a file shorter than the magic is not read past its end.
            return size >= magicSize && memcmp(data, magic, magicSize) == 0;
        }

        // stb fills what a truncated JPEG lacks: a complete one ends with its
        // end-of-image marker (which entropy-coded data cannot hold).
        bool CheckJpegComplete(const uint8_t* data, size_t size, std::string& error)
        {
            constexpr size_t kTrailingBytes = 64;
            // Some files carry extra bytes after the marker, so the last 64 bytes are searched
            // rather than just the final two. The conditional keeps the start from wrapping when
            // the file is shorter than that.
            for (size_t i = size > kTrailingBytes ? size - kTrailingBytes : 0; i + 1 < size; ++i)
                if (data[i] == 0xff && data[i + 1] == 0xd9)
                    return true;
            error = "the JPEG image is truncated (no end-of-image marker)";
            return false;
        }

        // stb fills what a truncated TGA lacks: its header tells how many
        // bytes the pixels take, or, run-length encoded, how many packets follow.
        bool CheckTgaComplete(const uint8_t* data, size_t size, std::string& error)
        {
            constexpr size_t kHeaderBytes = 18;
            const uint8_t imageType = size >= kHeaderBytes ? data[2] : 0;
            const bool rle = imageType >= 9;
            // TGA has no signature at its start, so the header fields must be plausible instead.
            // The masks let through types 1 to 3 and their run-length forms 9 to 11; type 10, for
            // instance, is 8 + 2. The size test stands first because it guards the read of
            // data[1].
            if (size < kHeaderBytes || data[1] > 1 || (imageType & 7) < 1 || (imageType & 7) > 3 || (imageType & ~11) != 0)
            {
                error = "not a PNG, JPEG or TGA image";
                return false;
            }
            // Header numbers are little-endian, and entry bits round up to whole bytes: 256
            // entries of 24 bits take 768 bytes, and a 15-bit entry takes 2.
            const size_t paletteEntries = data[1] == 1 ? size_t(data[5] | data[6] << 8) : 0;
            const size_t paletteBytes = paletteEntries * ((size_t(data[7]) + 7) / 8);
            const uint64_t pixels = uint64_t(data[12] | data[13] << 8) * uint64_t(data[14] | data[15] << 8);
            const size_t pixelBytes = (size_t(data[16]) + 7) / 8;
            size_t at = kHeaderBytes + data[0] + paletteBytes;
            // Refusing a start past the end also keeps size - at below from wrapping.
            if (pixelBytes == 0 || at > size)
            {
                error = "the TGA header is malformed or truncated";
                return false;
            }
            if (!rle)
            {
                if (pixels * pixelBytes <= size - at)
                    return true;
            }
            else
            {
                uint64_t covered = 0;
                while (covered < pixels && at < size)
                {
                    const uint8_t packet = data[at++];
                    // The low seven bits hold the count less one, and the high bit marks a run
                    // that stores one pixel. With 3-byte pixels, 0x83 covers 4 pixels in 1 + 3
                    // bytes, while 0x03 covers 4 in 1 + 12.
                    const size_t count = size_t(packet & 0x7f) + 1;
                    covered += count;
                    at += (packet & 0x80) != 0 ? pixelBytes : count * pixelBytes;
                }
                // The last packet may have moved at beyond the end of the file, so covering enough
                // pixels does not suffice.
                if (covered >= pixels && at <= size)
                    return true;
            }
            error = "the TGA image is truncated: its pixels need more bytes than the file holds";
            return false;
        }

        // stb sizes its buffer for the compressed data from each chunk's length before it reads
        // the chunk: every chunk, up to the closing IEND, must lie inside the file.
        bool CheckPngComplete(const uint8_t* data, size_t size, std::string& error)
        {
            constexpr size_t kSignatureBytes = 8;
            constexpr size_t kChunkFrameBytes = 12;  // length, type, checksum
            // at <= size is tested before the subtraction, which would wrap otherwise.
            for (size_t at = kSignatureBytes; at <= size && size - at >= kChunkFrameBytes;)
            {
                // PNG lengths are big-endian. Widening each byte first keeps the shift by 24 out
                // of the sign bit of an int.
                const uint64_t length = uint64_t(data[at]) << 24 | uint64_t(data[at + 1]) << 16 |
                                        uint64_t(data[at + 2]) << 8 | data[at + 3];
                // Subtracting on the right avoids a sum that could overflow. It also means the
                // advance below ends at or before size: a chunk of length 13 at offset 8 leads to
                // offset 33.
                if (length > size - at - kChunkFrameBytes)
                    break;
                if (memcmp(data + at + 4, "IEND", 4) == 0)
                    return true;
                at += kChunkFrameBytes + size_t(length);
            }
            error = "the PNG image is truncated: a chunk runs past the end of the file or IEND is missing";
            return false;
        }
    }

    bool CheckImageComplete(const uint8_t* data, size_t size, std::string& error)
    {
        if (StartsWith(data, size, "\x89PNG", 4))
            return CheckPngComplete(data, size, error);
        if (StartsWith(data, size, "\xff\xd8\xff", 3))
            return CheckJpegComplete(data, size, error);
        // TGA comes last because it has no magic bytes; anything unrecognised ends up here and is
        // refused by its header check.
        return CheckTgaComplete(data, size, error);
    }

    // Must stay in step with EncodeSurface and EncodeBlocks: a format accepted here without a case
    // there would be packed as BC5.
    bool IsEncodableTextureFormat(int32_t formatEnum)
    {
        switch (formatEnum)
        {
        case Format::RGBA8: case Format::BGRA8: case Format::R8: case Format::RG8: case Format::A8:
        case Format::BC1: case Format::BC3: case Format::BC4: case Format::BC5:
            return true;
        default:
            return false;
        }
    }

    bool DecodeImage(const uint8_t* data, size_t size, RgbaImage& image, std::string& error)
    {
        // stb takes the length as an int, so larger inputs must be refused before the casts below.
        if (size == 0 || size > size_t(INT_MAX))
        {
            error = size == 0 ? "the image is empty" : "the image is too large";
            return false;
        }
        if (!CheckImageComplete(data, size, error))
            return false;
        int width = 0, height = 0, channels = 0;
        // Reads the dimensions without decoding the pixels, so the limits apply before the large
        // allocation.
        if (stbi_info_from_memory(data, int(size), &width, &height, &channels) == 0)
        {
            error = std::string("the image does not decode: ") + stbi_failure_reason();
            return false;
        }
        if (width <= 0 || height <= 0 || uint32_t(width) > kMaxTextureSide || uint32_t(height) > kMaxTextureSide)
        {
            error = "the image size " + std::to_string(width) + "x" + std::to_string(height) + " is not supported";
            return false;
        }
        // Tighter than the side limit: 8192x8192 is exactly 2^26 pixels and passes, while
        // 16384x16384 has sides within bounds but four times the budget.
        if (uint64_t(width) * uint64_t(height) > kMaxTexturePixels)
        {
            error = "the image size " + std::to_string(width) + "x" + std::to_string(height) + " passes the budget of " +
                    std::to_string(kMaxTexturePixels) + " pixels";
            return false;
        }
        // The final 4 forces RGBA output whatever the file holds, so the copy below can count on 4
        // bytes a pixel; channels still reports the file's own number.
        stbi_uc* pixels = stbi_load_from_memory(data, int(size), &width, &height, &channels, 4);
        if (pixels == nullptr)
        {
            error = std::string("the image does not decode: ") + stbi_failure_reason();
            return false;
        }
        image.width = uint32_t(width);
        image.height = uint32_t(height);
        image.pixels.assign(pixels, pixels + size_t(width) * height * 4);
        stbi_image_free(pixels);
        return true;
    }

    // Expects an image as DecodeImage leaves it, with sides of at least 1 and width * height * 4
    // bytes; neither is tested again here.
    bool EncodeTexture(const RgbaImage& image, const TextureMeta& meta, std::vector<uint8_t>& dds, std::string& error)
    {
        if (!IsEncodableTextureFormat(meta.formatEnum))
        {
            error = "texture format " + std::to_string(meta.formatEnum) + " is not supported by the converter";
            return false;
        }
        if (meta.maxSize < 0)
        {
            error = "maxSize must not be negative";
            return false;
        }
        const uint32_t faceCount = meta.isCubemap ? 6 : 1;
        if (meta.isCubemap && image.width != image.height * 6)
        {
            error = "a cube map needs a horizontal strip of six square faces, got " + std::to_string(image.width) +
                    "x" + std::to_string(image.height);
            return false;
        }

        const ColorSpace space{meta.isSrgbIn, meta.isSrgbOut, meta.isNormalMap};
        const uint32_t faceWidth = image.width / faceCount;
        DdsDescription description;
        description.format = Format::Enum(meta.formatEnum);
        description.isCubemap = meta.isCubemap;
        std::vector<std::vector<uint8_t>> surfaces;
        for (uint32_t face = 0; face < faceCount; ++face)
        {
            FloatImage level = ToFloat(image, face * faceWidth, faceWidth, space);
            // A maxSize of 0 means no limit. Halving can land below the limit: 1000x600 with
            // maxSize 512 becomes 500x300.
            while (meta.maxSize > 0 && std::max(level.width, level.height) > uint32_t(meta.maxSize))
                level = Downsample(level, space);
            description.width = level.width;
            description.height = level.height;
            // Counted from the reduced size, not the source size. All faces start equal and shrink
            // alike, so each pass writes the same description.
            description.mipCount = meta.hasMips ? kgfx::ddsFullMipCount(level.width, level.height) : 1;
            for (uint32_t mip = 0; mip < description.mipCount; ++mip)
            {
                // Each level is filtered from the float copy of the one before, so byte rounding
                // and block compression losses do not build up along the chain.
                if (mip > 0)
                    level = Downsample(level, space);
                surfaces.push_back(EncodeSurface(level, space, description.format));
            }
        }
        return WriteDds(description, surfaces, dds, error);
    }
}
