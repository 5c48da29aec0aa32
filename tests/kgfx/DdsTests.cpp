// DDS images: writing, reading back, and the shapes both sides refuse.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <kgfx/Dds.h>

#include "TestSupport.h"

using namespace kgfx;

namespace
{
    // Builds one buffer per surface in DDS order: all mips of a face, then the next face. Sides
    // halve per mip but stop at 1, so 8x4 with three mips gives 8x4, 4x2 and 2x1. Each buffer is
    // filled with face * 16 + mip, for example 82 for face 5, mip 2, which stays distinct for up
    // to 16 mips.
    std::vector<std::vector<uint8_t>> Surfaces(const DdsDescription& description)
    {
        std::vector<std::vector<uint8_t>> surfaces;
        for (uint32_t face = 0; face < (description.isCubemap ? 6u : 1u); ++face)
            for (uint32_t mip = 0; mip < description.mipCount; ++mip)
                surfaces.emplace_back(ddsSurfaceBytes(description.format, std::max(description.width >> mip, 1u),
                                                      std::max(description.height >> mip, 1u)),
                                      uint8_t(face * 16 + mip));
        return surfaces;
    }

    // For descriptions that must be writable: a refusal ends the test case, so callers can patch
    // or parse the bytes at once. The error starts as an empty string because it is printed even
    // when nothing was reported.
    std::vector<uint8_t> Write(const DdsDescription& description)
    {
        std::vector<uint8_t> out;
        const char* error = "";
        const bool written = writeDds(description, Surfaces(description), out, error);
        INFO(error);
        REQUIRE(written);
        return out;
    }

    // Overwrites a header field in place, in the byte order of the host; DDS fields are
    // little-endian. The caller keeps at + 4 within the buffer.
    void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
    {
        memcpy(bytes.data() + at, &value, 4);
    }
}

TEST_CASE("Every DDS format reads back as it was written", "[kgfx][dds]")
{
    // The flag tells whether the format is expected to need the DX10 header extension or fits the
    // legacy pixel format.
    const struct { TextureFormat::Enum format; bool dx10; } cases[] = {
        {TextureFormat::BC1, false}, {TextureFormat::BC2, false},    {TextureFormat::BC3, false},
        {TextureFormat::BC4, true},  {TextureFormat::BC5, true},     {TextureFormat::A8, true},
        {TextureFormat::R8, true},   {TextureFormat::RG8, true},     {TextureFormat::BGRA8, false},
        {TextureFormat::RGBA8, false}, {TextureFormat::RGBA16F, false}, {TextureFormat::RGBA32F, false},
    };
    for (const auto& c : cases)
        for (const bool cube : {false, true})
        {
            CAPTURE(int(c.format), cube);
            DdsDescription description;
            description.format = c.format;
            description.width = 8;
            // Cube faces have to be square. The flat image is oblong instead, so swapped width and
            // height would be noticed.
            description.height = cube ? 8 : 4;
            description.mipCount = 3;
            description.isCubemap = cube;
            const std::vector<uint8_t> bytes = Write(description);

            DdsImage image;
            const char* error = nullptr;
            REQUIRE(parseDds(bytes.data(), bytes.size(), image, error));
            CHECK(image.description.format == c.format);
            CHECK(image.description.width == description.width);
            CHECK(image.description.height == description.height);
            CHECK(image.description.mipCount == 3);
            CHECK(image.description.isCubemap == cube);
            // The magic number takes 4 bytes and the header 124, which puts the data at 128. The
            // DX10 extension adds 20 more, giving 148.
            CHECK(image.dataOffset == (c.dx10 ? 148u : 128u));
            // The surfaces reach exactly to the end of the file, with no padding or trailing
            // bytes.
            CHECK(image.dataOffset + image.dataSize == bytes.size());
            CHECK(image.dataSize == ddsImageBytes(description));
        }
}

TEST_CASE("The other legacy names of BC4 and BC5 are read", "[kgfx][dds]")
{
    DdsDescription description;
    description.format = TextureFormat::BC1;  // 8-byte blocks, the size of BC4's
    description.width = description.height = 4;
    std::vector<uint8_t> bc4 = Write(description);
    description.format = TextureFormat::BC3;  // 16-byte blocks, the size of BC5's
    std::vector<uint8_t> bc5 = Write(description);

    const struct { const char* code; std::vector<uint8_t>* bytes; TextureFormat::Enum format; } cases[] = {
        {"ATI1", &bc4, TextureFormat::BC4}, {"BC4U", &bc4, TextureFormat::BC4},
        {"ATI2", &bc5, TextureFormat::BC5}, {"BC5U", &bc5, TextureFormat::BC5},
    };
    for (const auto& c : cases)
    {
        CAPTURE(c.code);
        // Byte 84 holds the four-character code: 4 bytes of magic plus offset 80 in the header.
        // BC1 and BC3 are written with the legacy header, so replacing the code is enough to turn
        // the file into one with the other name. Exactly four characters are copied, without the
        // terminator.
        memcpy(c.bytes->data() + 84, c.code, 4);
        DdsImage image;
        const char* error = nullptr;
        REQUIRE(parseDds(c.bytes->data(), c.bytes->size(), image, error));
        CHECK(image.description.format == c.format);
    }
}

TEST_CASE("Cube maps with oblong faces and oversized images are neither written nor read", "[kgfx][dds]")
{
    DdsDescription cube;
    cube.format = TextureFormat::RGBA8;
    cube.width = cube.height = 4;
    cube.isCubemap = true;
    // RGBA8 is written with the legacy header and R8 with the DX10 one, so the reading section
    // covers the cube flag in both places.
    std::vector<uint8_t> legacy = Write(cube);
    cube.format = TextureFormat::R8;
    std::vector<uint8_t> dx10 = Write(cube);

    SECTION("writing")
    {
        DdsDescription oblong = cube;
        oblong.height = 2;
        DdsDescription huge;
        huge.format = TextureFormat::A8;
        // Twice the largest side is refused, while a height of 1 with one byte per texel keeps the
        // buffer built for it small.
        huge.width = kDdsMaxSide * 2;
        huge.height = 1;
        for (const DdsDescription& description : {oblong, huge})
        {
            // The output starts with known bytes to show that a refused write leaves it as it was,
            // neither cleared nor partly filled.
            std::vector<uint8_t> out = {1, 2, 3};
            const char* error = nullptr;
            CHECK_FALSE(writeDds(description, Surfaces(description), out, error));
            CHECK(std::string(error) == "the DDS description does not match its surfaces");
            CHECK(out == std::vector<uint8_t>{1, 2, 3});
        }
    }
    SECTION("reading")
    {
        for (std::vector<uint8_t>* bytes : {&legacy, &dx10})
        {
            // Height is at byte 12, after the magic, the header size and the flags. The faces
            // become 4x2 while the rest of the file stays valid.
            Put32(*bytes, 12, 2);  // height
            DdsImage image;
            const char* error = nullptr;
            CHECK_FALSE(parseDds(bytes->data(), bytes->size(), image, error));
            CHECK(std::string(error) == "the DDS size or mip count is invalid");
        }
    }
    SECTION("no bytes at all")
    {
        DdsImage image;
        const char* error = nullptr;
        // The size claims 1000 bytes, so a check of the length alone would go on to read through
        // the null pointer.
        CHECK_FALSE(parseDds(nullptr, 1000, image, error));
        CHECK(std::string(error) == "not a DDS file");
    }
}

TEST_CASE("Unwritable DDS requests are refused with their reason", "[kgfx][dds]")
{
    DdsDescription description;
    description.format = TextureFormat::RGBA8;
    description.width = description.height = 4;
    description.mipCount = 2;
    std::vector<std::vector<uint8_t>> surfaces = Surfaces(description);

    const char* error = nullptr;
    std::vector<uint8_t> out;
    DdsDescription bc7 = description;
    bc7.format = TextureFormat::BC7;
    // The surfaces are still sized for RGBA8 and would not fit BC7 either. The message names the
    // format, so that check has to come before the one on sizes.
    CHECK_FALSE(writeDds(bc7, surfaces, out, error));
    CHECK(std::string(error) == "the texture format cannot be written to DDS");

    DdsDescription tooManyMips = description;
    // A 4x4 image has at most three mips: 4x4, 2x2 and 1x1. The two surfaces passed along do not
    // match a count of 4 either.
    tooManyMips.mipCount = 4;
    CHECK_FALSE(writeDds(tooManyMips, Surfaces(description), out, error));
    CHECK(std::string(error) == "the DDS description does not match its surfaces");

    // The 2x2 mip needs 16 bytes and now has 15. The number of surfaces is still right, so the
    // error concerns the size of one surface.
    surfaces[1].pop_back();
    CHECK_FALSE(writeDds(description, surfaces, out, error));
    CHECK(std::string(error) == "a DDS surface has the wrong size");
    CHECK(out.empty());
}
