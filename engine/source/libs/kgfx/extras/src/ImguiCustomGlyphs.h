#pragma once
// Glyphs that Dear ImGui's built-in font lacks, drawn into the font atlas: U+221E INFINITY, the
// HUD's sign of unlimited ammo. Reserve before the atlas is built, draw once it is.

struct ImFont;
struct ImFontAtlas;

namespace kgfx::extras
{
    constexpr unsigned int kInfinityCodepoint = 0x221E;

    // Reserves the rectangles of the custom glyphs of `font`, sized for its pixel size.
    void addCustomGlyphs(ImFontAtlas& atlas, ImFont* font, float fontSize);
    // Draws every reserved custom glyph as white with coverage in alpha into the built atlas's
    // RGBA32 pixels (`width` pixels a row).
    void drawCustomGlyphs(ImFontAtlas& atlas, unsigned char* rgba, int width);
}
