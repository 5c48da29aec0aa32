/*
 * Adds an infinity sign to Dear ImGui fonts in two steps around the atlas build. The first
 * reserves a rectangle for each font, and the second finds the packed rectangles by code point and
 * rasterises the curve into them. The shape is a polyline whose distance from each pixel centre
 * gives an antialiased stroke.
 */
#include "ImguiCustomGlyphs.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float kPi = 3.14159265f;
    constexpr int kCurveSamples = 96;

    struct Point
    {
        float x, y;
    };

    // t is the position of the nearest point along the segment, clamped to its ends. A segment of
    // zero length is treated as the point a.
    float distanceToSegment(Point p, Point a, Point b)
    {
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float lengthSquared = dx * dx + dy * dy;
        float t = lengthSquared > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const float ex = a.x + dx * t - p.x, ey = a.y + dy * t - p.y;
        return std::sqrt(ex * ex + ey * ey);
    }

    // The lemniscate of Bernoulli filling a w x h box (centre at w/2, h/2) inside a margin.
    Point lemniscate(float t, float w, float h, float margin)
    {
        const float s = std::sin(t), c = std::cos(t);
        const float d = 1.0f + s * s;
        // x spans [-1, 1], y spans [-1/(2 sqrt 2), 1/(2 sqrt 2)].
        const float halfHeight = 0.35355339f;
        return Point{w * 0.5f + (c / d) * (w * 0.5f - margin), h * 0.5f + (s * c / d) / halfHeight * (h * 0.5f - margin)};
    }

    void drawInfinity(unsigned char* rgba, int atlasWidth, const ImFontAtlasCustomRect& rect)
    {
        const float w = float(rect.Width), h = float(rect.Height);
        // The stroke is a sixth of the height but at least one pixel. Half of it becomes the
        // margin, which keeps the outer edge of the line inside the rectangle.
        const float stroke = std::max(1.0f, h / 6.0f);
        const float margin = stroke * 0.5f;
        // One extra point closes the loop, so the 96 segments need no wrap-around.
        Point curve[kCurveSamples + 1];
        for (int i = 0; i <= kCurveSamples; ++i)
            curve[i] = lemniscate(2.0f * kPi * float(i) / float(kCurveSamples), w, h, margin);
        for (int y = 0; y < rect.Height; ++y)
        {
            for (int x = 0; x < rect.Width; ++x)
            {
                const Point centre{float(x) + 0.5f, float(y) + 0.5f};
                float distance = 1e30f;
                for (int i = 0; i < kCurveSamples; ++i)
                    distance = std::min(distance, distanceToSegment(centre, curve[i], curve[i + 1]));
                // Coverage falls from 1 to 0 across one pixel at the edge of the stroke. For a
                // height of 7 the stroke is 1.17, so a pixel is opaque up to 0.08 from the curve
                // and empty from 1.08.
                const float coverage = std::clamp(stroke * 0.5f + 0.5f - distance, 0.0f, 1.0f);
                unsigned char* pixel = rgba + (size_t(rect.Y + y) * size_t(atlasWidth) + size_t(rect.X + x)) * 4;
                pixel[0] = pixel[1] = pixel[2] = 255;
                pixel[3] = static_cast<unsigned char>(std::lround(coverage * 255.0f));
            }
        }
    }
}

namespace kgfx::extras
{
    void addCustomGlyphs(ImFontAtlas& atlas, ImFont* font, float fontSize)
    {
        if (font == nullptr)
            return;
        // About the width of two letters and the height of a lower-case one, centred on the
        // lower-case letters.
        const int width = std::max(1, int(std::lround(fontSize * 0.75f)));
        const int height = std::max(1, int(std::lround(fontSize * 0.4f)));
        // At a font size of 18 the glyph is 14 x 7 pixels, the advance is 14 + 2 = 16 and the
        // offset is (1, 7).
        const float advance = float(width) + std::max(1.0f, std::round(fontSize * 0.1f));
        const ImVec2 offset(std::round((advance - float(width)) * 0.5f), std::round(fontSize * 0.6f - float(height) * 0.5f));
        atlas.AddCustomRectFontGlyph(font, ImWchar(kInfinityCodepoint), width, height, advance, offset);
    }

    void drawCustomGlyphs(ImFontAtlas& atlas, unsigned char* rgba, int width)
    {
        if (rgba == nullptr)
            return;
        for (const ImFontAtlasCustomRect& rect : atlas.CustomRects)
        {
            // Each font that reserved the glyph has its own rectangle, so the loop does not stop
            // at the first match. An unpacked rectangle has no place in the atlas yet.
            if (rect.GlyphID == kInfinityCodepoint && rect.IsPacked())
                drawInfinity(rgba, width, rect);
        }
    }
}
