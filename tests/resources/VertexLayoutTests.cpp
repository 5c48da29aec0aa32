/*
 * Checks the vertex layouts that CreateLayout builds and the conversion of vertex data from one
 * layout to another. The first case compares strides under two kinds of graphics layer, since the
 * GraphicsLayer alive at the time can change what CreateLayout returns. The second packs known
 * values into a float layout, converts them to a half layout and unpacks both sides to compare
 * them. Its sections reuse the same source buffer for the plain copy and the memory block.
 */
#include "KEngine/Resources/VertexLayouts.h"
#include "ResourceTestSupport.h"

using resources_test::GraphicsLayer;

TEST_CASE("Stored and runtime vertex layouts have the strides of their attributes", "[resources][layout]")
{
    struct Case
    {
        bool bones, lightmap;
        // Bones add 8 bytes in both columns, while a lightmap adds 4 bytes with halves and 8 with
        // floats: 20 + 4 + 8 = 32 and 32 + 8 + 8 = 48.
        uint16_t halfStride, floatStride;
    };
    const Case cases[] = {
        {false, false, 20, 32},
        {false, true, 24, 40},
        {true, false, 28, 40},
        {true, true, 32, 48},
    };
    for (const Case& c : cases)
    {
        INFO("bones " << c.bones << ", lightmap " << c.lightmap);
        {
            // The inner scopes end one layer before the next is created. Under this one even a
            // stored layout uses halves; under the other only the runtime layout does.
            GraphicsLayer graphics(true);
            CHECK(CreateLayout(false, c.bones, c.lightmap).getStride() == c.halfStride);
            CHECK(CreateLayout(true, c.bones, c.lightmap).getStride() == c.halfStride);
        }
        {
            GraphicsLayer graphics(false);
            CHECK(CreateLayout(false, c.bones, c.lightmap).getStride() == c.floatStride);
            CHECK(CreateLayout(true, c.bones, c.lightmap).getStride() == c.halfStride);
        }
        const kgfx::VertexLayout layout = CreateLayout(false, c.bones, c.lightmap);
        CHECK(layout.has(kgfx::Attrib::TexCoord1) == c.lightmap);
        CHECK(layout.has(kgfx::Attrib::Indices) == c.bones);
        CHECK(layout.has(kgfx::Attrib::Weight) == c.bones);
    }
}

TEST_CASE("Vertex conversion between layouts keeps every attribute", "[resources][layout]")
{
    GraphicsLayer graphics(false);
    const kgfx::VertexLayout stored = CreateLayout(false, true, true);   // floats
    const kgfx::VertexLayout runtime = CreateLayout(true, true, true);   // halves
    // With equal strides the test could pass without converting anything. Here they are 48 and 32
    // bytes.
    REQUIRE(stored.getStride() != runtime.getStride());

    constexpr uint32_t count = 3;
    std::vector<uint8_t> source(count * stored.getStride());
    for (uint32_t i = 0; i < count; ++i)
    {
        // Values such as 0.5, -2 and 3.25 have an exact half-float form, so the narrower format
        // adds no rounding of its own.
        const float position[4] = {0.5f * float(i), -2.0f, 3.25f, 1.0f};
        const float normal[4] = {0.0f, 1.0f, 128.0f / 255.0f, 0.0f};
        const float uv1[4] = {0.125f, 0.75f, 0, 0};
        const float joints[4] = {float(i), 2, 3, 4};
        const float weights[4] = {1.0f, 0, 0, 0};
        kgfx::vertexPack(position, false, kgfx::Attrib::Position, stored, source.data(), i);
        kgfx::vertexPack(normal, false, kgfx::Attrib::Normal, stored, source.data(), i);
        kgfx::vertexPack(uv1, false, kgfx::Attrib::TexCoord1, stored, source.data(), i);
        kgfx::vertexPack(joints, false, kgfx::Attrib::Indices, stored, source.data(), i);
        kgfx::vertexPack(weights, false, kgfx::Attrib::Weight, stored, source.data(), i);
    }
    // A trailing partial vertex is not converted.
    source.push_back(0xab);
    // The source is now 3 * 48 + 1 = 145 bytes. The count of whole vertices is 3, so the result is
    // 96 bytes.
    const ke::vector<uint8_t> converted =
        VertexLayoutSystem::ConvertVertexBuffer(stored, source.data(), uint32_t(source.size()), runtime);
    REQUIRE(converted.size() == count * runtime.getStride());
    for (const kgfx::Attrib::Enum attrib : {kgfx::Attrib::Position, kgfx::Attrib::Normal, kgfx::Attrib::TexCoord1,
                                            kgfx::Attrib::Indices, kgfx::Attrib::Weight})
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            INFO("attribute " << int(attrib) << ", vertex " << i);
            float before[4];
            float after[4];
            // Each side is unpacked through its own layout into four floats, which makes the
            // values comparable although their storage differs.
            kgfx::vertexUnpack(before, attrib, stored, source.data(), i);
            kgfx::vertexUnpack(after, attrib, runtime, converted.data(), i);
            for (int c = 0; c < 4; ++c)
                CHECK(after[c] == Approx(before[c]).margin(1e-3));
        }
    }

    SECTION("equal layouts copy the bytes; the memory block holds whole vertices")
    {
        const ke::vector<uint8_t> same =
            VertexLayoutSystem::ConvertVertexBuffer(stored, source.data(), uint32_t(source.size()), stored);
        CHECK(std::equal(same.begin(), same.end(), source.begin()));
        const kgfx::Memory* memory =
            VertexLayoutSystem::CreateBgfxMemory(stored, source.data(), uint32_t(source.size()), runtime);
        REQUIRE(memory != nullptr);
        CHECK(memory->size == count * runtime.getStride());
        CHECK(std::equal(converted.begin(), converted.end(), memory->data));
        kgfx::createVertexBuffer(memory, runtime);  // hands the block back to the layer
    }
    SECTION("the raw vertex record layout")
    {
        VertexLayoutSystem system;
        REQUIRE(system.InitInternal());
        CHECK(system.rawBufferLayout.getStride() == sizeof(RawVertexData));
        // The struct and the layout describe the same bytes, so a field added to or moved in one
        // needs the same change in the other.
        CHECK(system.rawBufferLayout.getOffset(kgfx::Attrib::Indices) == offsetof(RawVertexData, boneIndices));
        CHECK(system.GetPriorityInfo().order == -499);
    }
}
