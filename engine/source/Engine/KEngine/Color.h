#pragma once
// RGBA colour of four floats. Packing rounds each channel * 255 to the nearest
// integer (halves away from zero) and clamps it to 0..255.

#include <cstdint>

struct Color
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    constexpr Color() = default;
    constexpr Color(float inR, float inG, float inB, float inA) : r(inR), g(inG), b(inB), a(inA) {}

    // r, g, b, a for i = 0..3.
    float& operator[](int i) { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
    float operator[](int i) const { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color& o) const { return !(*this == o); }

    // r in the top byte, a in the lowest.
    static Color FromIntRGBA(uint32_t v);
    uint32_t ToIntRGBA() const;
    uint32_t ToIntARGB() const;
    uint32_t ToIntABGR() const;

    // r, g and b raised to the power 2.2; alpha unchanged.
    static Color ToLinear(const Color& gammaColor);
    // t clamped to [0, 1].
    static Color Lerp(const Color& a, const Color& b, float t);
};

namespace Colors
{
    inline constexpr Color white{1, 1, 1, 1};
    inline constexpr Color black{0, 0, 0, 1};
    inline constexpr Color red{1, 0, 0, 1};
    inline constexpr Color green{0, 1, 0, 1};
    inline constexpr Color blue{0, 0, 1, 1};
    inline constexpr Color clear{0, 0, 0, 0};
} // namespace Colors
