/*
 * Follows a texture from DDS bytes to a graphics handle: creation flags, parsing, loading of good
 * and damaged files, then the size and id queries of textures and sprites. Images are generated
 * for each test and packed by Compress where the loader is told to decompress. Tests that load
 * declare a GraphicsLayer ahead of the Texture, so that it is shut down last. Where a message is
 * checked, the CaptureSink exists before the call that logs.
 */
#include <string.h>
#include <kgfx/Dds.h>
#include <kgfx/kgfx.h>
#include "KEngine/Compression.h"
#include "KEngine/Resources/TextureReader.h"
#include "ResourceTestSupport.h"

using namespace resources_test;

namespace
{
    BinaryBuffer Envelope(const std::vector<uint8_t>& dds)
    {
        return Compress(dds);
    }

    // A bare DDS without the LZ4 envelope: good input when LoadTextureFile is told the data is not
    // compressed, damaged input when it is told the opposite.
    BinaryBuffer WriteDdsBuffer(TextureFormat format, uint32_t width, uint32_t height, uint32_t mips, bool cube)
    {
        const std::vector<uint8_t> dds = WriteDds(format, width, height, mips, cube);
        BinaryBuffer buffer;
        buffer.Write(dds.data(), dds.size());
        return buffer;
    }
}

TEST_CASE("Texture options turn into creation flags", "[resources][texture]")
{
    struct Case
    {
        TextureWrapMode wrap;
        TextureSamplingMode sampling;
        uint64_t extra;
        uint64_t flags;
    };
    // The parts combine without overlap. Repeat gives 0x280 with Linear and 0x540 with Point;
    // Clamp adds 0x2a (0x540 + 0x2a = 0x56a) and Mirror 0x15 (0x280 + 0x15 = 0x295). The extra bit
    // in the last row lies above bit 31, so it would vanish if the flags were narrowed to 32 bits.
    const Case cases[] = {
        {TextureWrapMode::Repeat, TextureSamplingMode::Linear, 0, 0x280},
        {TextureWrapMode::Clamp, TextureSamplingMode::Point, 0, 0x56a},
        {TextureWrapMode::Clamp, TextureSamplingMode::Point, 0x10, 0x57a},
        {TextureWrapMode::Mirror, TextureSamplingMode::Linear, 0, 0x295},
        {TextureWrapMode::Repeat, TextureSamplingMode::Point, 0x1000000000, 0x1000000540},
    };
    for (const Case& c : cases)
    {
        TextureMeta meta;
        meta.wrapMode = c.wrap;
        meta.samplingMode = c.sampling;
        meta.flags = c.extra;
        CHECK(meta.GetCreationFlags() == c.flags);
    }
    SECTION("unknown modes are logged and add nothing")
    {
        CaptureSink log;
        TextureMeta meta;
        meta.wrapMode = TextureWrapMode(7);
        meta.samplingMode = TextureSamplingMode(9);
        // 0 means that an unknown mode does not fall back to the bits of a known one.
        CHECK(meta.GetCreationFlags() == 0);
        CHECK(log.Contains(LogLevel::Error, "Unknown wrapMode '7'"));
        CHECK(HasMessage(log, LogLevel::Error, "9"));
    }
}

TEST_CASE("DDS images of each stored kind parse to their format, size, mips and faces", "[resources][texture]")
{
    struct Case
    {
        TextureFormat format;
        uint32_t width, height, mips;
        bool cube;
    };
    // RGBA8 and BC1 get the legacy header and RGBA16F the longer DX10 one, so data offsets of both
    // 128 and 148 are covered.
    const Case cases[] = {
        {TextureFormat::RGBA8, 4, 2, 1, false},
        {TextureFormat::RGBA8, 8, 8, 4, false},
        {TextureFormat::BC1, 8, 4, 4, false},
        {TextureFormat::RGBA16F, 4, 4, 3, true},
        {TextureFormat::RGBA8, 2, 2, 1, true},
    };
    for (const Case& c : cases)
    {
        INFO("format " << int(c.format) << " " << c.width << "x" << c.height << " mips " << c.mips);
        const std::vector<uint8_t> dds = WriteDds(c.format, c.width, c.height, c.mips, c.cube);
        kgfx::DdsImage image;
        const char* error = nullptr;
        REQUIRE(kgfx::parseDds(dds.data(), dds.size(), image, error));
        CHECK(int(image.description.format) == int(c.format));
        CHECK(image.description.width == c.width);
        CHECK(image.description.height == c.height);
        CHECK(image.description.mipCount == c.mips);
        CHECK(image.description.isCubemap == c.cube);
        // No byte may be missing or left over. For the RGBA16F cube: (16 + 4 + 1) texels x 8 bytes
        // x 6 faces = 1008, plus the 148-byte header, makes 1156.
        CHECK(image.dataOffset + image.dataSize == dds.size());
    }
}

TEST_CASE("Damaged DDS images are refused without reading past their bytes", "[resources][texture]")
{
    // RGBA16F brings the DX10 header, which the patches at 128, 132 and 140 need. The file has 148
    // + 85 x 8 = 828 bytes, so the loop tries lengths 0 to 827.
    const std::vector<uint8_t> good = WriteDds(TextureFormat::RGBA16F, 8, 8, 4, false);
    kgfx::DdsImage image;
    const char* error = nullptr;
    for (size_t length = 0; length < good.size(); ++length)
    {
        INFO("length " << length);
        // A copy of exactly this length lets an address sanitizer see a read past the cut; passing
        // the full buffer with a smaller size would hide it.
        const std::vector<uint8_t> truncated(good.begin(), good.begin() + std::ptrdiff_t(length));
        CHECK_FALSE(kgfx::parseDds(truncated.data(), truncated.size(), image, error));
    }
    struct Patch
    {
        size_t at;
        uint32_t value;
        const char* reason;
    };
    // Each patch overwrites one 32-bit header field of a fresh good copy, and the reason text
    // shows that the right check refused it. An 8 x 8 image has 4 levels (8, 4, 2, 1), so 5 is one
    // too many.
    const Patch patches[] = {
        {0, 0x12345678, "not a DDS"},
        {12, 0, "size or mip count"},          // height 0
        {16, 20000, "size or mip count"},      // width above the limit
        {28, 5, "size or mip count"},          // more mips than the chain has
        {128, 999, "pixel format"},            // unknown D3D format
        {140, 4, "single 2D and cube"},        // an array
        {132, 4, "single 2D and cube"},        // a volume
    };
    for (const Patch& p : patches)
    {
        INFO("offset " << p.at);
        std::vector<uint8_t> bytes = good;
        memcpy(bytes.data() + p.at, &p.value, 4);
        CHECK_FALSE(kgfx::parseDds(bytes.data(), bytes.size(), image, error));
        CHECK(std::string(error).find(p.reason) != std::string::npos);
    }
}

TEST_CASE("Converted textures become GPU textures", "[resources][texture]")
{
    GraphicsLayer graphics;
    TextureMeta meta;
    // Folds the default wrap and sampling modes into the flags once; changing the modes afterwards
    // would not update them.
    meta.flags = meta.GetCreationFlags();
    Texture texture;
    SECTION("a single-level 2D image makes a texture without mips")
    {
        REQUIRE(LoadTextureFile(Envelope(WriteDds(TextureFormat::RGBA8, 16, 8, 1, false)), true, meta,
                                "textures/wall.png", texture));
        CHECK(kgfx::isValid(texture.handle));
        CHECK(texture.GetSize() == ke::Vector2Int{16, 8});
        CHECK(texture.GetMipCount() == 1);
        CHECK_FALSE(texture.IsCubemap());
        const kgfx::TextureInfo* info = kgfx::getTextureInfo(texture.handle);
        REQUIRE(info != nullptr);
        CHECK(info->numMips == 1);
    }
    SECTION("a full chain makes a texture with mips")
    {
        // 16, 8, 4, 2, 1: five levels make the full chain.
        REQUIRE(LoadTextureFile(Envelope(WriteDds(TextureFormat::BC1, 16, 16, 5, false)), true, meta, "textures/bc.png",
                                texture));
        CHECK(texture.GetMipCount() == 5);
        const kgfx::TextureInfo* info = kgfx::getTextureInfo(texture.handle);
        REQUIRE(info != nullptr);
        CHECK(info->numMips == 5);
    }
    SECTION("a cube image with cube options makes a cube texture")
    {
        // Option and image have to agree; the same option over a 2D image is refused further down.
        meta.isCubemap = true;
        REQUIRE(LoadTextureFile(WriteDdsBuffer(TextureFormat::RGBA8, 4, 4, 1, true), false, meta, "textures/sky.dds",
                                texture));
        CHECK(texture.IsCubemap());
        const kgfx::TextureInfo* info = kgfx::getTextureInfo(texture.handle);
        REQUIRE(info != nullptr);
        CHECK(info->cubeMap);
    }
    SECTION("loading again replaces the handle")
    {
        const BinaryBuffer file = Envelope(WriteDds(TextureFormat::RGBA8, 4, 4, 1, false));
        REQUIRE(LoadTextureFile(file, true, meta, "textures/a.png", texture));
        // Copied before the second load overwrites it. The missing info afterwards shows that the
        // reload released the first texture instead of leaking it.
        const kgfx::TextureHandle first = texture.handle;
        REQUIRE(LoadTextureFile(file, true, meta, "textures/a.png", texture));
        CHECK(texture.handle.idx != kgfx::invalidHandle<kgfx::TextureHandle>().idx);
        CHECK(kgfx::getTextureInfo(first) == nullptr);
    }
}

TEST_CASE("Converted textures record the lowest alpha a draw can sample from them", "[resources][texture]")
{
    GraphicsLayer graphics;
    struct Case
    {
        const char* what;
        TextureFormat format;
        size_t lowByte;  // index into the last mip level's bytes
        uint8_t lowValue;
        uint64_t samplerFlags;
        float lowest;
    };
    // 0 is the cautious answer where the texels cannot settle it: BC1 blocks are not read, and a
    // border can be sampled besides the texels. A low red changes nothing, and a format without
    // alpha counts as opaque.
    const Case cases[] = {
        {"RGBA8, opaque", TextureFormat::RGBA8, 3, 255, 0, 1.0f},
        {"RGBA8, a low alpha in the last level", TextureFormat::RGBA8, 3, 64, 0, 64.0f / 255.0f},
        {"RGBA8, a low red", TextureFormat::RGBA8, 0, 0, 0, 1.0f},
        {"BGRA8, a low alpha", TextureFormat::BGRA8, 3, 128, 0, 128.0f / 255.0f},
        {"A8, a low alpha", TextureFormat::A8, 0, 10, 0, 10.0f / 255.0f},
        {"R8 has no alpha", TextureFormat::R8, 0, 0, 0, 1.0f},
        {"BC1 is not read", TextureFormat::BC1, 0, 255, 0, 0.0f},
        {"a border is sampled", TextureFormat::RGBA8, 3, 255, KGFX_SAMPLER_U_BORDER, 0.0f},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.what);
        kgfx::DdsDescription description;
        description.format = kgfx::TextureFormat::Enum(c.format);
        description.width = 4;
        description.height = 4;
        description.mipCount = 3;
        // One surface per level (4 x 4, 2 x 2, 1 x 1), filled with 255 so that only the byte
        // patched below can lower the result.
        std::vector<std::vector<uint8_t>> surfaces;
        for (uint32_t mip = 0; mip < description.mipCount; ++mip)
            surfaces.emplace_back(kgfx::ddsSurfaceBytes(description.format, 4u >> mip, 4u >> mip), uint8_t(255));
        // Only the 1 x 1 level changes, so a scan of the first level alone would miss it. For
        // RGBA8 byte 3 is the alpha: 64 gives 64 / 255, about 0.25.
        surfaces.back()[c.lowByte] = c.lowValue;
        std::vector<uint8_t> dds;
        const char* error = nullptr;
        REQUIRE(kgfx::writeDds(description, surfaces, dds, error));

        TextureMeta meta;
        // The sampler bits have to be in the flags before the load, which is where the lowest
        // alpha is recorded.
        meta.flags = meta.GetCreationFlags() | c.samplerFlags;
        Texture texture;
        REQUIRE(LoadTextureFile(Envelope(dds), true, meta, "textures/alpha.png", texture));
        CHECK(texture.minSampledAlpha == Approx(c.lowest));
    }
}

TEST_CASE("Damaged converted textures fail with a message naming the texture", "[resources][texture]")
{
    GraphicsLayer graphics;
    CaptureSink log;
    TextureMeta meta;
    Texture texture;
    const std::vector<uint8_t> dds = WriteDds(TextureFormat::RGBA8, 8, 8, 1, false);
    SECTION("not LZ4")
    {
        // The bytes form a valid DDS; only the claim that they are compressed is wrong.
        CHECK_FALSE(LoadTextureFile(WriteDdsBuffer(TextureFormat::RGBA8, 8, 8, 1, false), true, meta, "t/raw.png", texture));
        CHECK(HasMessage(log, LogLevel::Error, "Failed to load texture 't/raw.png': the data does not decompress"));
    }
    SECTION("every truncation of the envelope")
    {
        const BinaryBuffer packed = Envelope(dds);
        const ke::vector<uint8_t>& whole = packed.GetData();
        // Starts at 0, so an empty file is tried as well.
        for (size_t length = 0; length < whole.size(); ++length)
        {
            BinaryBuffer truncated;
            truncated.Write(whole.data(), length);
            CHECK_FALSE(LoadTextureFile(truncated, true, meta, "t/cut.png", texture));
        }
    }
    SECTION("an envelope whose size trailer lies")
    {
        BinaryBuffer packed = Envelope(dds);
        ke::vector<uint8_t> bytes = packed.GetData();
        // The envelope's last 8 bytes hold the decompressed size. This value claims 1 TiB, and the
        // load has to fail on it instead of crashing.
        const uint64_t lie = uint64_t(1) << 40;
        memcpy(bytes.data() + bytes.size() - 8, &lie, 8);
        CHECK_FALSE(LoadTextureFile(BinaryBuffer(std::move(bytes)), true, meta, "t/lie.png", texture));
    }
    SECTION("a cube option over a 2D image")
    {
        meta.isCubemap = true;
        CHECK_FALSE(LoadTextureFile(Envelope(dds), true, meta, "t/flat.png", texture));
        CHECK(HasMessage(log, LogLevel::Error, "Failed to load texture 't/flat.png': the options ask for a cube map"));
    }
    // Runs at the end of each section: a failed load leaves the handle invalid.
    CHECK_FALSE(kgfx::isValid(texture.handle));
}

TEST_CASE("Textures and sprites report their sizes and ids", "[resources][texture]")
{
    Texture fresh;
    CHECK_FALSE(kgfx::isValid(fresh.handle));
    CHECK(fresh.GetSize() == ke::Vector2Int{0, 0});
    CHECK(fresh.GetMipCount() == 0);
    CHECK_FALSE(fresh.IsCubemap());
    Color color(0.5f, 0.5f, 0.5f, 0.5f);
    // Without a CPU copy Sample returns false and leaves the colour as it was passed in.
    CHECK_FALSE(fresh.Sample({0, 0}, color));
    CHECK(color.r == 0.5f);

    Sprite sprite;
    CHECK(sprite.GetUVMin() == ke::Vector2{0.0f, 0.0f});
    CHECK(sprite.GetUVMax() == ke::Vector2{1.0f, 1.0f});
    CHECK(sprite.GetSize() == ke::Vector2{0.0f, 0.0f});
    CHECK_FALSE(sprite.IsValid());
    // The id is 0x10000 plus the 16-bit handle index: 0xffff stands in when there is no texture,
    // and index 5 gives 0x10005 below.
    CHECK(sprite.ToImguiId() == 0x1ffff);

    sprite.texture = tinystl::make_shared<Texture>();
    sprite.texture->size = ke::Vector2Int{256, 128};
    sprite.uvMin = ke::Vector2{0.25f, 0.5f};
    sprite.uvMax = ke::Vector2{0.75f, 1.0f};
    // UV extent times texture size: (0.75 - 0.25) x 256 = 128 and (1.0 - 0.5) x 128 = 64.
    CHECK(sprite.GetSize() == ke::Vector2{128.0f, 64.0f});
    CHECK(sprite.GetWidth() == 128.0f);
    CHECK(sprite.GetHeight() == 64.0f);
    // A size is not enough to be valid, as the texture's handle is still the invalid one.
    CHECK_FALSE(sprite.IsValid());
    sprite.texture->handle.idx = 5;
    CHECK(sprite.ToImguiId() == 0x10005);
    // Index 5 was made up and no graphics layer runs in this test, so it has to be gone before the
    // texture is destroyed.
    sprite.texture->handle = kgfx::invalidHandle<kgfx::TextureHandle>();  // owns no real handle

    SECTION("a CPU copy is sampled with clamped positions")
    {
        Texture withCopy;
        withCopy.size = ke::Vector2Int{2, 1};
        withCopy.rawRGBA32F = new float[8]{0, 0, 0, 0, 1, 2, 3, 4};
        // (5, -3) clamps to (1, 0), the second texel, whose four floats start at index 4: 1, 2, 3,
        // 4.
        REQUIRE(withCopy.Sample({5, -3}, color));
        CHECK(color.r == 1.0f);
        CHECK(color.a == 4.0f);
    }
}
