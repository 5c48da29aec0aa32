// Texture conversion: DDS layout per format, import options, the sampler
// flags, option files and DDS parsing of bad data.

#include "ConverterTestSupport.h"

#include "DdsFile.h"
#include "TextureEncoder.h"
#include "TextureMeta.h"

#include "TestSupport.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstring>

using namespace kconvert;
using Format = kgfx::TextureFormat;

namespace
{
    // Appends four bytes per pixel, so the buffer ends up holding width * height * 4 bytes.
    RgbaImage SolidImage(uint32_t width, uint32_t height, const uint8_t rgba[4])
    {
        RgbaImage image{width, height, {}};
        for (uint32_t i = 0; i < width * height; ++i)
            image.pixels.insert(image.pixels.end(), rgba, rgba + 4);
        return image;
    }

    // 32-bit TGA of one colour, top row first: uncompressed, or run-length
    // encoded in alternating run and raw packets of up to 16 pixels.
    std::vector<uint8_t> Tga(uint16_t width, uint16_t height, bool rle, const uint8_t bgra[4])
    {
        // The header takes 18 bytes, with both sizes stored low byte first: a width of 16384
        // becomes 0, 64. The truncation test relies on this length when it keeps the header alone.
        std::vector<uint8_t> tga = {0, 0, uint8_t(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8), 32, 0x28};
        size_t left = size_t(width) * height;
        // Starts with a run and alternates from there. Uncompressed data takes all pixels in one
        // pass, so the loop ends after its first round.
        for (bool run = true; left > 0; run = !run)
        {
            const size_t count = rle ? std::min<size_t>(left, 16) : left;
            // The packet header holds the count less one, with the top bit set for a run: 16
            // pixels give 0x8f as a run and 0x0f as raw data.
            if (rle)
                tga.push_back(uint8_t((run ? 0x80 : 0) | (count - 1)));
            // A run stores its colour once, the other forms store each pixel. A full run packet is
            // therefore 5 bytes long and a full raw one 65.
            for (size_t i = 0; i < (rle && run ? 1 : count); ++i)
                tga.insert(tga.end(), bgra, bgra + 4);
            left -= count;
        }
        return tga;
    }

    // Callback for the stb writers, which may deliver a file in several pieces. It appends, so the
    // vector behind the context pointer must start out empty.
    void AppendBytes(void* context, void* data, int size)
    {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    }

    std::vector<uint8_t> Jpeg(int width, int height)
    {
        std::vector<uint8_t> rgb(size_t(width) * height * 3, 90), jpeg;
        REQUIRE(stbi_write_jpg_to_func(AppendBytes, &jpeg, width, height, 3, rgb.data(), 90) != 0);
        return jpeg;
    }

    // Signature, IHDR (25 bytes with its frame), IDAT, IEND.
    std::vector<uint8_t> Png(int width, int height)
    {
        std::vector<uint8_t> rgb(size_t(width) * height * 3, 90), png;
        // The last argument is the length of a row in bytes, here three per pixel without padding.
        REQUIRE(stbi_write_png_to_func(AppendBytes, &png, width, height, 3, rgb.data(), width * 3) != 0);
        return png;
    }

    // Encodes and parses the result back, stopping the test if either step fails. Texels are then
    // read from dds at the returned dataOffset, so the caller needs both.
    DdsImage Encode(const RgbaImage& image, const TextureMeta& meta, std::vector<uint8_t>& dds)
    {
        std::string error;
        INFO(error);
        REQUIRE(EncodeTexture(image, meta, dds, error));
        DdsImage parsed;
        REQUIRE(ParseDds(dds.data(), dds.size(), parsed, error));
        // The surfaces must end exactly at the end of the file. Callers may pass a buffer that was
        // used before, so this also fails if the encoder appends instead of replacing.
        REQUIRE(parsed.dataOffset + parsed.dataSize == dds.size());
        return parsed;
    }
}

TEST_CASE("Every texture format writes a DDS of the expected layout", "[converter][texture]")
{
    const uint8_t color[4] = {10, 20, 30, 40};
    const RgbaImage image = SolidImage(16, 8, color);
    // Block formats store 4x4 pixels per block, so 16x8 is 4 * 2 blocks of 8 or 16 bytes. Their
    // first texel is left empty, as compressed blocks do not hold the colour bytes directly. The
    // others show the channel choice: BGRA8 swaps red and blue, A8 keeps only the 40.
    const struct { Format::Enum format; size_t topBytes; bool dx10; std::vector<uint8_t> firstTexel; } cases[] = {
        {Format::RGBA8, 16 * 8 * 4, false, {10, 20, 30, 40}},
        {Format::BGRA8, 16 * 8 * 4, false, {30, 20, 10, 40}},
        {Format::R8, 16 * 8, true, {10}},
        {Format::RG8, 16 * 8 * 2, true, {10, 20}},
        {Format::A8, 16 * 8, true, {40}},
        {Format::BC1, 4 * 2 * 8, false, {}},
        {Format::BC3, 4 * 2 * 16, false, {}},
        {Format::BC4, 4 * 2 * 8, true, {}},
        {Format::BC5, 4 * 2 * 16, true, {}},
    };
    for (const auto& c : cases)
        for (const bool mips : {false, true})
        {
            CAPTURE(int(c.format), mips);
            TextureMeta meta;
            meta.formatEnum = c.format;
            meta.hasMips = mips;
            meta.isSrgbIn = meta.isSrgbOut = false;  // keep the bytes as they are
            std::vector<uint8_t> dds;
            const DdsImage parsed = Encode(image, meta, dds);
            REQUIRE(parsed.description.format == c.format);
            REQUIRE(parsed.description.width == 16);
            REQUIRE(parsed.description.height == 8);
            REQUIRE(parsed.description.mipCount == (mips ? 5u : 1u));  // 16x8 .. 1x1
            REQUIRE_FALSE(parsed.description.isCubemap);
            // Magic and header take 4 + 124 = 128 bytes; the extended header adds 20 more and
            // gives 148.
            REQUIRE(parsed.dataOffset == (c.dx10 ? 148u : 128u));
            // Covers the top level only, so the value is the same with and without mips.
            REQUIRE(kgfx::ddsSurfaceBytes(c.format, 16, 8) == c.topBytes);
            if (!c.firstTexel.empty())
                REQUIRE(std::vector<uint8_t>(dds.begin() + long(parsed.dataOffset),
                                             dds.begin() + long(parsed.dataOffset + c.firstTexel.size())) == c.firstTexel);
        }
}

TEST_CASE("Import options shape the converted texture", "[converter][texture]")
{
    const uint8_t white[4] = {255, 255, 255, 255};
    // Every section runs the test case from the top, so each one starts with an empty buffer.
    std::vector<uint8_t> dds;

    SECTION("maxSize halves the image until it fits")
    {
        TextureMeta meta;
        // 64x32 is halved to 32x16, still wider than 20, and then to 16x8. The result is the first
        // half size that fits, not an image scaled to 20.
        meta.maxSize = 20;
        const DdsImage parsed = Encode(SolidImage(64, 32, white), meta, dds);
        REQUIRE(parsed.description.width == 16);
        REQUIRE(parsed.description.height == 8);
    }
    SECTION("a cube map comes from a strip of six faces")
    {
        TextureMeta meta;
        meta.isCubemap = true;
        // 48x8 holds six 8x8 faces side by side, so the face size is the height of the strip.
        const DdsImage parsed = Encode(SolidImage(48, 8, white), meta, dds);
        REQUIRE(parsed.description.isCubemap);
        REQUIRE(parsed.description.width == 8);
        REQUIRE(parsed.description.mipCount == 4);
        // One face has 64 + 16 + 4 + 1 = 85 texels over its four levels. At 4 bytes each, six
        // faces make 2040 bytes.
        REQUIRE(parsed.dataSize == 6 * (8 * 8 + 4 * 4 + 2 * 2 + 1) * 4);

        std::string error;
        // 40x8 has room for only five faces of 8x8.
        REQUIRE_FALSE(EncodeTexture(SolidImage(40, 8, white), meta, dds, error));
        REQUIRE(error.find("six square faces") != std::string::npos);
    }
    SECTION("mips of sRGB images are averaged in linear light")
    {
        // One black and one white pixel, both opaque, so the 1x1 level is their plain average.
        RgbaImage image{2, 1, {0, 0, 0, 255, 255, 255, 255, 255}};
        TextureMeta meta;
        const DdsImage parsed = Encode(image, meta, dds);
        REQUIRE(parsed.description.mipCount == 2);
        // The 2x1 top level takes 8 bytes, so the 1x1 level starts right after them.
        const uint8_t* smallest = dds.data() + parsed.dataOffset + 8;
        REQUIRE(smallest[0] == 188);  // half the light, encoded as sRGB
        // Alpha is averaged as it is, without the sRGB curve, and stays at 255.
        REQUIRE(smallest[3] == 255);

        meta.isSrgbIn = meta.isSrgbOut = false;
        const DdsImage linear = Encode(image, meta, dds);
        // Without the sRGB conversion the bytes are averaged directly: (0 + 255) / 2 = 127.5,
        // rounded up to 128.
        REQUIRE(dds[linear.dataOffset + 8] == 128);
    }
    SECTION("mips of normal maps stay unit length")
    {
        // Two normals 90 degrees apart average to one at 45 degrees.
        RgbaImage image{2, 1, {255, 128, 128, 255, 128, 128, 255, 255}};
        TextureMeta meta;
        meta.isNormalMap = true;
        const DdsImage parsed = Encode(image, meta, dds);
        const uint8_t* smallest = dds.data() + parsed.dataOffset + 8;
        // Maps a byte from 0..255 back to -1..1. The y channel is left out, since 128 is nearly
        // zero in both normals.
        const float x = smallest[0] / 255.0f * 2 - 1, z = smallest[2] / 255.0f * 2 - 1;
        // A plain average of the two normals would have a length of about 0.71 and fail. The
        // tolerance leaves room for rounding to 8 bits.
        REQUIRE(std::fabs(std::sqrt(x * x + z * z) - 1.0f) < 0.02f);
    }
    SECTION("formats the converter cannot produce are refused")
    {
        TextureMeta meta;
        meta.formatEnum = Format::ASTC4x4;
        std::string error;
        REQUIRE_FALSE(EncodeTexture(SolidImage(4, 4, white), meta, dds, error));
        // The message gives the format by its enum number, so this text must follow if the value
        // of ASTC4x4 changes.
        REQUIRE(error.find("format 20") != std::string::npos);
    }
}

TEST_CASE("Wrap and sampling modes give the texture importer's flags", "[converter][texture]")
{
    // The wrap mode and the sampling mode add separate bits: linear gives 0x280 and mirror adds
    // 0x15, which makes 0x295; point gives 0x540 and clamp adds 0x2a, which makes 0x56a. Flags
    // already in the options are kept, so an extra 0x10 turns that into 0x57a.
    const struct { TextureWrapMode wrap; TextureSamplingMode sampling; uint64_t extra, flags; } cases[] = {
        {TextureWrapMode::Repeat, TextureSamplingMode::Linear, 0, 0x280},
        {TextureWrapMode::Clamp, TextureSamplingMode::Point, 0, 0x56a},
        {TextureWrapMode::Clamp, TextureSamplingMode::Point, 0x10, 0x57a},
        {TextureWrapMode::Mirror, TextureSamplingMode::Linear, 0, 0x295},
        {TextureWrapMode::Repeat, TextureSamplingMode::Point, 0, 0x540},
    };
    for (const auto& c : cases)
    {
        TextureMeta meta;
        meta.wrapMode = c.wrap;
        meta.samplingMode = c.sampling;
        meta.flags = c.extra;
        CAPTURE(int(c.wrap), int(c.sampling), c.extra);
        REQUIRE(EffectiveTextureFlags(meta) == c.flags);
    }
}

TEST_CASE("Option files are read by their first TextureMeta entry", "[converter][texture]")
{
    std::string error;
    SECTION("a keyed entry, fields in any order, absent fields kept")
    {
        TextureMeta meta;
        // The entry is found by the name before the "$", past an unrelated object whose own flags
        // field must not be picked up. The 0 in formatEnum is a real value, BC1, and must not be
        // taken for an absent field.
        REQUIRE(ReadTextureOptionFile("Other:\n  flags: 1\nTextureMeta$12:\n  samplingMode: 1\n  wrapMode: 1\n"
                                      "  flags: 16\n  formatEnum: 0\nTextureMeta:\n  hasMips: false\n",
                                      "wall.png.meta", meta, error));
        REQUIRE(meta.wrapMode == TextureWrapMode::Clamp);
        REQUIRE(meta.samplingMode == TextureSamplingMode::Point);
        REQUIRE(meta.flags == 16);
        REQUIRE(meta.formatEnum == Format::BC1);
        REQUIRE(meta.hasMips);  // the second entry is not read
        // Clamp, point and the extra 16 from the file combine as in the third row of the flags
        // test.
        REQUIRE(EffectiveTextureFlags(meta) == 0x57a);
    }
    SECTION("bad values are errors naming the field")
    {
        // Covers an enum number out of range, a format that does not exist, and text where a
        // number or a boolean belongs.
        const struct { const char* text; const char* field; } cases[] = {
            {"TextureMeta:\n  wrapMode: 7\n", "wrapMode"},
            {"TextureMeta:\n  formatEnum: 96\n", "formatEnum"},
            {"TextureMeta:\n  maxSize: big\n", "maxSize"},
            {"TextureMeta:\n  hasMips: perhaps\n", "hasMips"},
        };
        for (const auto& c : cases)
        {
            CAPTURE(c.text);
            TextureMeta meta;
            // The string is shared by the rows, so it is emptied to keep an earlier message from
            // satisfying the search below.
            error.clear();
            REQUIRE_FALSE(ReadTextureOptionFile(c.text, "x.meta", meta, error));
            REQUIRE(error.find(c.field) != std::string::npos);
        }
    }
    SECTION("the fields written for a model's texture read back")
    {
        TextureMeta written;
        written.isNormalMap = true;
        written.flags = 0x56a;
        written.formatEnum = Format::BC5;
        TextureMeta read;
        // Writer and reader have to agree on every field name and number format, or a value set
        // above would come back as its default.
        REQUIRE(ReadTextureMetaFields(WriteTextureMetaFields(written), read, error));
        REQUIRE(read.isNormalMap);
        REQUIRE(read.flags == 0x56a);
        REQUIRE(read.formatEnum == Format::BC5);
        TextureMeta empty;
        REQUIRE(ReadTextureMetaFields("", empty, error));
        REQUIRE(empty.formatEnum == Format::RGBA8);
    }
}

TEST_CASE("DDS files that lie about their content are refused", "[converter][texture]")
{
    const uint8_t grey[4] = {128, 128, 128, 255};
    std::vector<uint8_t> valid;
    Encode(SolidImage(8, 8, grey), TextureMeta(), valid);

    // Offsets count from the start of the file, with the 4-byte magic included. An 8x8 image has 4
    // levels at most (8, 4, 2, 1), so a count of 9 cannot be true.
    const struct { const char* what; size_t at; uint32_t value; } patches[] = {
        {"wrong magic", 0, 0x12345678},
        {"zero width", 16, 0},
        {"huge height", 12, 1u << 20},
        {"more mips than the size has", 28, 9},
        {"unknown pixel format", 92, 0x0f0f0f0f},
    };
    for (const auto& c : patches)
    {
        CAPTURE(c.what);
        // Each row patches a new copy, so exactly one field is wrong at a time.
        std::vector<uint8_t> bytes = valid;
        memcpy(&bytes[c.at], &c.value, 4);
        DdsImage image;
        std::string error;
        REQUIRE_FALSE(ParseDds(bytes.data(), bytes.size(), image, error));
    }
    DdsImage image;
    std::string error;
    // The headers are intact here and only the last byte of the smallest level is missing, so the
    // size of all surfaces has to be compared with the length given.
    REQUIRE_FALSE(ParseDds(valid.data(), valid.size() - 1, image, error));
    REQUIRE(error == "the DDS file is shorter than its surfaces");
    // 100 bytes end inside the 128 bytes of magic and header.
    REQUIRE_FALSE(ParseDds(valid.data(), 100, image, error));
}

TEST_CASE("Images that do not decode are reported", "[converter][texture]")
{
    // A complete PNG without a header chunk.
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    RgbaImage image;
    std::string error;
    REQUIRE_FALSE(DecodeImage(png.data(), png.size(), image, error));
    // Other wording than for a truncated file: the chunks are all there, and the failure comes
    // from decoding them.
    REQUIRE(error.find("does not decode") != std::string::npos);
    // A valid pointer with a length of zero must be refused as well.
    REQUIRE_FALSE(DecodeImage(png.data(), 0, image, error));
}

TEST_CASE("Truncated images are refused instead of decoded with invented pixels", "[converter][texture]")
{
    const uint8_t bgra[4] = {10, 20, 30, 40};
    const std::vector<uint8_t> plain = Tga(20, 20, false, bgra), rle = Tga(20, 20, true, bgra), jpeg = Jpeg(32, 32),
                               png = Png(20, 20);
    // The complete files have to decode first. Otherwise the refusals below could come from a bad
    // fixture instead of the missing bytes.
    for (const std::vector<uint8_t>* complete : {&plain, &rle, &jpeg, &png})
    {
        RgbaImage image;
        std::string error;
        INFO(error);
        REQUIRE(DecodeImage(complete->data(), complete->size(), image, error));
        REQUIRE(image.width == (complete == &jpeg ? 32u : 20u));
    }
    RgbaImage image;
    std::string error;
    REQUIRE(DecodeImage(plain.data(), plain.size(), image, error));
    // The last pixel is checked because it is the one a short read would miss. The file stores 10,
    // 20, 30, 40 as BGRA, so red and blue change places in the result.
    REQUIRE(std::vector<uint8_t>(image.pixels.end() - 4, image.pixels.end()) == std::vector<uint8_t>{30, 20, 10, 40});

    std::vector<uint8_t> palette = {0, 1, 1, 0, 0, 0, 1, 24, 0, 0, 0, 0, 4, 0, 4, 0, 8, 0x20};
    // The promised palette alone needs 256 * 3 = 768 bytes, far more than the 100 in the file.
    palette.resize(100, 7);  // 256 palette entries of 3 bytes promised
    // The IDAT chunk (after the signature and IHDR) claims about 2 GB: stb would allocate them.
    std::vector<uint8_t> lyingPng = png;
    // Byte 33 follows the 8 signature bytes and the 25 of IHDR. It is the high byte of the
    // big-endian chunk length, which becomes at least 0x7f000000.
    lyingPng[33] = 0x7f;
    // The cuts follow the packet sizes. 400 pixels make 25 packets and the last is a run, so
    // dropping 5 bytes removes exactly that one; dropping 30 also takes 25 bytes of the raw packet
    // before it. IEND is 12 bytes long, and 45 bytes of PNG end 4 bytes into the IDAT data.
    const struct { const char* what; std::vector<uint8_t> bytes; const char* reason; } cases[] = {
        {"uncompressed TGA short of one byte", {plain.begin(), plain.end() - 1}, "the TGA image is truncated"},
        {"TGA without its last run", {rle.begin(), rle.end() - 5}, "the TGA image is truncated"},
        {"TGA cut inside a raw packet", {rle.begin(), rle.end() - 30}, "the TGA image is truncated"},
        {"TGA header only", {plain.begin(), plain.begin() + 18}, "the TGA image is truncated"},
        {"TGA whose palette is cut", palette, "the TGA header is malformed or truncated"},
        {"JPEG cut in half", {jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2)}, "the JPEG image is truncated"},
        {"PNG without IEND", {png.begin(), png.end() - 12}, "the PNG image is truncated"},
        {"PNG cut inside IDAT", {png.begin(), png.begin() + 45}, "the PNG image is truncated"},
        {"PNG whose chunk length passes the file", lyingPng, "the PNG image is truncated"},
        {"no image format the converter reads", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "not a PNG, JPEG or TGA image"},
    };
    for (const auto& c : cases)
    {
        CAPTURE(c.what);
        REQUIRE_FALSE(DecodeImage(c.bytes.data(), c.bytes.size(), image, error));
        // The message must begin with the reason; more detail may follow it.
        REQUIRE(error.rfind(c.reason, 0) == 0);
    }
}

TEST_CASE("Images past the pixel budget are refused before they are decoded", "[converter][texture]")
{
    // 5 MB of runs that would decode to 512 MB of pixels and four times that as floats.
    const uint8_t bgra[4] = {1, 2, 3, 4};
    // 16384 * 8192 is 134217728 pixels, twice the budget.
    const std::vector<uint8_t> huge = Tga(16384, 8192, true, bgra);
    RgbaImage image;
    std::string error;
    REQUIRE_FALSE(DecodeImage(huge.data(), huge.size(), image, error));
    REQUIRE(error == "the image size 16384x8192 passes the budget of 67108864 pixels");
    // 8192 * 8192 is exactly 67108864, so the limit itself is still allowed. Only the completeness
    // check is called, because decoding would have to hold 256 MB of pixels.
    const std::vector<uint8_t> atBudget = Tga(8192, 8192, true, bgra);
    REQUIRE(CheckImageComplete(atBudget.data(), atBudget.size(), error));
}
