// The game's actors scene drawn by the game itself: the zombies and the survivor stand out from
// the ground in their own colours.

#include "RenderDrawTestSupport.h"

#include <algorithm>
#include <cstdlib>

using draw_test::Image;

namespace
{
    struct Rgb
    {
        int r, g, b;
    };

    Rgb PixelAt(const Image& frame, int x, int y)
    {
        const uint8_t* p = &frame.rgba[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
        return Rgb{p[0], p[1], p[2]};
    }

    template<typename Test>
    int CountPixels(const Image& frame, Test test)
    {
        int count = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                count += test(PixelAt(frame, x, y)) ? 1 : 0;
        return count;
    }

    // The most pixels of one column in colour: the bluish grey ground and the dark sky have none.
    int TallestColouredColumn(const Image& frame)
    {
        int tallest = 0;
        for (int x = 0; x < frame.width; ++x)
        {
            int coloured = 0;
            for (int y = 0; y < frame.height; ++y)
            {
                const Rgb c = PixelAt(frame, x, y);
                coloured += std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 20 ? 1 : 0;
            }
            tallest = std::max(tallest, coloured);
        }
        return tallest;
    }
}

TEST_CASE("The game's actors-scene frame shows the zombies and the survivor standing", "[.][actors-scene-frame]")
{
    const char* path = std::getenv("KELMIR_ACTORS_SCENE_FRAME");
    REQUIRE(path != nullptr);
    Image frame;
    REQUIRE(draw_test::LoadPng(path, frame));
    REQUIRE(frame.width == 320);
    REQUIRE(frame.height == 180);
    // Only the survivor's jeans are this blue, only the zombies' shirts and wounds this red.
    const int jeans = CountPixels(frame, [](const Rgb& c) { return c.b > c.r + 30 && c.b > c.g + 10; });
    const int shirts = CountPixels(frame, [](const Rgb& c) { return c.r > c.g + 50 && c.r > c.b + 40; });
    const int tallest = TallestColouredColumn(frame);
    INFO("jeans " << jeans << ", shirts and blood " << shirts << ", tallest figure " << tallest);
    CHECK(jeans > 60);
    CHECK(shirts > 40);
    // A standing figure, head to feet, is some 45 pixels tall at this size.
    CHECK(tallest > 30);
}
