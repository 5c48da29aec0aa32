// The font atlas's drawn glyphs: U+221E INFINITY, which the built-in font lacks, is in every font
// and drawn as two loops side by side.

#include <imgui.h>

#include <algorithm>
#include <kgfx/ImguiRenderer.h>

#include "GlFixture.h"
#include "TestSupport.h"

using kgfx::test::GlFixture;
using kgfx::test::NoopFixture;

namespace
{
    constexpr ImWchar infinity = 0x221E;

    struct ImguiSession
    {
        // Must be created after the layer and, as a later local, is destroyed before it.
        explicit ImguiSession(float fontSize) { REQUIRE(imguiCreate(fontSize)); }
        ~ImguiSession() { imguiDestroy(); }
    };

    bool IsLit(const kgfx::test::ScreenShotCatcher& shot, uint32_t x, uint32_t y)
    {
        // Bits 8 to 15 hold green. The sign is white on black, so one channel is enough, and the
        // half-way threshold leaves out faint antialiased edges.
        return ((shot.pixel(x, y) >> 8) & 0xff) > 128;
    }
}

TEST_CASE("Every font of the Dear ImGui renderer has the infinity sign, also at the headless size 1", "[imgui]")
{
    NoopFixture layer;
    for (const float size : {1.0f, 18.0f})
    {
        INFO("font size " << size);
        // Scoped to the loop body: the session for size 1 is destroyed before the one for size 18
        // is created.
        ImguiSession session(size);
        const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
        REQUIRE(fonts.Size == 3);
        for (ImFont* font : fonts)
        {
            // The ordinary lookup would return the fallback glyph for a missing character; this
            // one returns null, so the gap shows.
            const ImFontGlyph* glyph = font->FindGlyphNoFallback(infinity);
            REQUIRE(glyph != nullptr);
            CHECK(glyph->AdvanceX > 0.0f);
            // Even at font size 1 the glyph must be at least one unit wide.
            CHECK(glyph->X1 - glyph->X0 >= 1.0f);
        }
    }
}

TEST_CASE("The infinity sign is drawn as two loops side by side, crossing in the middle", "[imgui][gl]")
{
    GlFixture gl(96, 48);
    ImguiSession session(18.0f);
    kgfx::setViewClear(255, KGFX_CLEAR_COLOR, 0x000000ff);
    imguiBeginFrame(0, 0, 0, 0, 96, 48);
    // The string is U+221E in UTF-8. It is drawn at 54, three times the session's font size, so
    // that strokes and holes span several pixels.
    ImGui::GetForegroundDrawList()->AddText(ImGui::GetFont(), 54.0f, ImVec2(8.0f, 0.0f), IM_COL32_WHITE, "\xE2\x88\x9E");
    imguiEndFrame();
    const kgfx::test::ScreenShotCatcher& shot = gl.capture();

    // The box starts inside out. If no pixel is lit, left stays 96 and right 0, and the REQUIRE
    // below stops the test before the unsigned width could wrap.
    uint32_t left = 96, right = 0, top = 48, bottom = 0;
    for (uint32_t y = 0; y < 48; ++y)
        for (uint32_t x = 0; x < 96; ++x)
            if (IsLit(shot, x, y))
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    INFO("lit box x " << left << ".." << right << ", y " << top << ".." << bottom);
    REQUIRE(right > left);
    // Both ends are lit pixels, hence the + 1: columns 10 to 49 make a width of 40.
    const uint32_t width = right - left + 1, height = bottom - top + 1;
    // Wider than tall, unlike the fallback "?".
    CHECK(width > height * 3 / 2);
    CHECK(width > 20);

    // Across the middle: stroke, hole, crossing, hole, stroke.
    const uint32_t middle = (top + bottom) / 2;
    int runs = 0;
    bool previous = false;
    for (uint32_t x = left; x <= right; ++x)
    {
        const bool lit = IsLit(shot, x, middle);
        // Counts changes from dark to lit. Lit, dark, lit, dark, lit gives 3; a solid bar would
        // give 1 and a single ring 2.
        runs += (lit && !previous) ? 1 : 0;
        previous = lit;
    }
    CHECK(runs == 3);
    CHECK(IsLit(shot, (left + right) / 2, middle));
    // A quarter of the width in from either end falls inside a loop, so both points must be dark.
    // This ties the two holes to their places, which the count of runs alone does not.
    CHECK_FALSE(IsLit(shot, left + width / 4, middle));
    CHECK_FALSE(IsLit(shot, right - width / 4, middle));
}
