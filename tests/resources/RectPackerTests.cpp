/*
 * Pins down where the packer places regions, which index it hands out and what it returns when
 * nothing fits. Each section starts again from an empty 8 x 8 packer, so the expected positions
 * depend only on the calls in that section and their order. Occupied cells are given by inclusive
 * corners, GetRectOffsetSize by offset and size.
 */
#include "KEngine/Resources/TextureRectPacker.h"
#include "ResourceTestSupport.h"

namespace
{
    using OffsetSize = TextureRectPacker::OffsetSize;

    // Searches by the stored index instead of taking it for the position in usedRects. FAIL ends
    // the test, so the return after it is never reached.
    RectInt CellOf(const TextureRectPacker& packer, int32_t index)
    {
        for (const TextureRectPacker::TextureRect& rect : packer.usedRects)
            if (rect.index == index)
                return rect.occupiedSizeOffset;
        FAIL("no region " << index);
        return {};
    }
}

TEST_CASE("The rectangle packer fills square areas column by column", "[resources][packer]")
{
    TextureRectPacker packer(8);
    SECTION("four 3x3 requests take the four 4x4 cells, a fifth does not fit")
    {
        CHECK(packer.AddRect({3, 3}) == 0);
        CHECK(packer.GetRectOffsetSize(0) == OffsetSize{0, 0, 3, 3});
        CHECK(CellOf(packer, 0) == RectInt({0, 0}, {3, 3}));
        CHECK(packer.AddRect({3, 3}) == 1);
        CHECK(packer.GetRectOffsetSize(1) == OffsetSize{0, 4, 3, 3});
        CHECK(packer.AddRect({3, 3}) == 2);
        CHECK(packer.GetRectOffsetSize(2) == OffsetSize{4, 0, 3, 3});
        CHECK(packer.AddRect({3, 3}) == 3);
        CHECK(packer.GetRectOffsetSize(3) == OffsetSize{4, 4, 3, 3});
        CHECK(packer.AddRect({3, 3}) == -1);

        // Index 1 and its cell at (0, 4) come free together, and the 2x2 request takes over both.
        packer.RemoveRect(1);
        CHECK(packer.AddRect({2, 2}) == 1);
        CHECK(CellOf(packer, 1) == RectInt({0, 4}, {1, 5}));
    }
    SECTION("thin regions: a freed column cell lets a wide one in further right")
    {
        CHECK(packer.AddRect({1, 4}) == 0);
        CHECK(packer.AddRect({1, 4}) == 1);
        CHECK(packer.AddRect({1, 4}) == 2);
        CHECK(CellOf(packer, 0) == RectInt({0, 0}, {0, 3}));
        CHECK(CellOf(packer, 1) == RectInt({0, 4}, {0, 7}));
        CHECK(CellOf(packer, 2) == RectInt({1, 0}, {1, 3}));
        // Columns 0 to 3 stay blocked in every row: region 2 holds column 1 in rows 0 to 3, region
        // 1 holds column 0 in rows 4 to 7. The wide request reuses index 0 but lands at column 4.
        packer.RemoveRect(0);
        CHECK(packer.AddRect({4, 1}) == 0);
        CHECK(packer.GetRectOffsetSize(0) == OffsetSize{4, 0, 4, 1});
    }
    SECTION("requests larger than the area, or empty packers, give -1")
    {
        CHECK(packer.AddRect({9, 1}) == -1);
        CHECK(packer.AddRect({1, 9}) == -1);
        // The largest int32_t, so rounding this size up would overflow.
        CHECK(packer.AddRect({0x7fffffff, 1}) == -1);
        TextureRectPacker empty;
        CHECK(empty.AddRect({1, 1}) == -1);
    }
    SECTION("sizes of 1 or less take one texel")
    {
        CHECK(packer.AddRect({0, -5}) == 0);
        CHECK(CellOf(packer, 0) == RectInt({0, 0}, {0, 0}));
    }
    SECTION("unknown indices")
    {
        packer.RemoveRect(4);
        CHECK(packer.usedRects.empty());
        CHECK(packer.GetRectOffsetSize(4) == OffsetSize{});
        const ke::Vector4 uv = packer.GetRectUVOffsetSize(4);
        CHECK(uv.x == 0.5f / 8.0f);
        CHECK(uv.z == 0.0f);
    }
}

TEST_CASE("Packer regions in UV units move half a texel in", "[resources][packer]")
{
    TextureRectPacker packer(4096);
    REQUIRE(packer.AddRect({512, 256}) == 0);
    const ke::Vector4 uv = packer.GetRectUVOffsetSize(0);
    CHECK(uv.x == 0.5f / 4096.0f);
    CHECK(uv.y == 0.5f / 4096.0f);
    // 512 / 4096 and 256 / 4096: the half texel moves the offset but does not shrink the size.
    CHECK(uv.z == 0.125f);
    CHECK(uv.w == 0.0625f);
}
