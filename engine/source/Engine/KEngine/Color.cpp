/*
 * Converts colours between four floats and packed 32-bit integers, and offers gamma and blend
 * helpers. The packing methods differ only in the order they pass channels to Pack, whose first
 * argument lands in the top byte.
 */
#include "KEngine/Color.h"

#include <cmath>

namespace
{
    uint32_t PackChannel(float c)
    {
        const float scaled = std::round(c * 255.0f);
        // The negation matters: a plain scaled <= 0 is false for NaN and would let it reach the
        // integer cast.
        if (!(scaled > 0.0f))
        {
            return 0; // negative or not-a-number
        }
        return scaled >= 255.0f ? 255u : uint32_t(scaled);
    }

    uint32_t Pack(float top, float high, float low, float bottom)
    {
        return PackChannel(top) << 24 | PackChannel(high) << 16 | PackChannel(low) << 8 | PackChannel(bottom);
    }
} // namespace

Color Color::FromIntRGBA(uint32_t v)
{
    return {float(v >> 24) / 255.0f, float((v >> 16) & 255) / 255.0f, float((v >> 8) & 255) / 255.0f,
            float(v & 255) / 255.0f};
}

uint32_t Color::ToIntRGBA() const
{
    return Pack(r, g, b, a);
}

uint32_t Color::ToIntARGB() const
{
    // Opaque red {1, 0, 0, 1} gives 0xFFFF0000 here and 0xFF0000FF from ToIntABGR.
    return Pack(a, r, g, b);
}

uint32_t Color::ToIntABGR() const
{
    return Pack(a, b, g, r);
}

Color Color::ToLinear(const Color& gammaColor)
{
    return {std::pow(gammaColor.r, 2.2f), std::pow(gammaColor.g, 2.2f), std::pow(gammaColor.b, 2.2f), gammaColor.a};
}

Color Color::Lerp(const Color& a, const Color& b, float t)
{
    t = t > 1.0f ? 1.0f : (t < 0.0f ? 0.0f : t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
