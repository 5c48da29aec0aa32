/*
 * Computes two square RGBA images on the CPU, one texel at a time, with no state kept between
 * calls. The BRDF table integrates a GGX lobe per texel: Hammersley points become half vectors,
 * each is weighted by visibility and Fresnel, and the sums are averaged into red and green. The
 * dither image evaluates a closed formula per texel and channel. Both pass their values through
 * ToByte, so the same arguments give the same picture.
 */
#include "LookupTextures.h"

#include <algorithm>
#include <cmath>

namespace contentgen
{
    namespace
    {
        constexpr double kPi = 3.14159265358979323846;

        uint8_t ToByte(double value)
        {
            // Rounds before clamping, so a sum slightly above 1 ends at 255 instead of wrapping to
            // a small byte.
            return uint8_t(std::clamp(std::lround(value * 255.0), 0l, 255l));
        }

        // Van der Corput radical inverse, the second coordinate of the Hammersley set.
        double RadicalInverse(uint32_t bits)
        {
            // The five swaps reverse all 32 bits, halves first and single bits next, and the final
            // factor is 2^-32. Index 1 becomes 0x80000000 and gives 0.5; index 3 becomes
            // 0xC0000000 and gives 0.75. The result stays below 1.
            bits = (bits << 16u) | (bits >> 16u);
            bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
            bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
            bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
            bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
            return double(bits) * 2.3283064365386963e-10;
        }

        double SmithSchlickIbl(double nDotV, double nDotL, double roughness)
        {
            // This k is the image-based lighting form and takes the plain roughness, not the
            // squared alpha that the sampling uses.
            const double k = roughness * roughness / 2.0;
            return nDotV / (nDotV * (1.0 - k) + k) * (nDotL / (nDotL * (1.0 - k) + k));
        }
    }

    Image MakeBrdfLut(uint32_t size, uint32_t samples)
    {
        Image image{size, size, std::vector<uint8_t>(size_t(size) * size * 4)};
        for (uint32_t row = 0; row < size; ++row)
        {
            // Sampling at texel centres keeps roughness and nDotV above 0, which matters because
            // the weight below divides by nDotV.
            const double roughness = (row + 0.5) / size;
            const double alpha = roughness * roughness;
            for (uint32_t column = 0; column < size; ++column)
            {
                const double nDotV = (column + 0.5) / size;
                const double vx = std::sqrt(1.0 - nDotV * nDotV), vz = nDotV;
                double scale = 0.0, bias = 0.0;
                for (uint32_t i = 0; i < samples; ++i)
                {
                    // GGX importance sample of the half vector around n = +z.
                    const double u = double(i) / samples, w = RadicalInverse(i);
                    const double phi = 2.0 * kPi * u;
                    // Inverts the GGX distribution: w = 0 gives the normal itself, and a larger
                    // alpha spreads the half vectors further from it.
                    const double cosTheta = std::sqrt((1.0 - w) / (1.0 + (alpha * alpha - 1.0) * w));
                    const double sinTheta = std::sqrt(1.0 - cosTheta * cosTheta);
                    const double hx = sinTheta * std::cos(phi), hz = cosTheta;
                    const double vDotH = vx * hx + vz * hz;
                    // Only the z part of the view vector reflected about h is needed, since n is
                    // +z. A direction below the surface adds nothing but still counts in the
                    // division by samples.
                    const double lz = 2.0 * vDotH * hz - vz;
                    if (lz <= 0.0)
                        continue;
                    const double nDotH = std::max(hz, 0.0);
                    // The distribution term cancels against the sampling density, leaving this
                    // weight. nDotH can't be 0 here: hz = 0 would make lz equal -vz, which was
                    // skipped above.
                    const double visibility = SmithSchlickIbl(nDotV, lz, roughness) * vDotH / (nDotH * nDotV);
                    const double fresnel = std::pow(1.0 - std::max(vDotH, 0.0), 5.0);
                    scale += (1.0 - fresnel) * visibility;
                    bias += fresnel * visibility;
                }
                uint8_t* texel = &image.rgba[(size_t(row) * size + column) * 4];
                texel[0] = ToByte(scale / samples);
                texel[1] = ToByte(bias / samples);
                texel[2] = 0;
                texel[3] = 255;
            }
        }
        return image;
    }

    Image MakeBlueNoise(uint32_t size)
    {
        // Roberts' R2 sequence as a dither: neighbouring texels differ strongly, low frequencies cancel.
        constexpr double kA1 = 0.7548776662466927, kA2 = 0.5698402909980532;
        constexpr double kChannelShift[3] = {0.0, 0.3183098861837907, 0.6180339887498949};
        Image image{size, size, std::vector<uint8_t>(size_t(size) * size * 4)};
        for (uint32_t y = 0; y < size; ++y)
        {
            for (uint32_t x = 0; x < size; ++x)
            {
                uint8_t* texel = &image.rgba[(size_t(y) * size + x) * 4];
                for (int c = 0; c < 3; ++c)
                {
                    // Each channel reads the sequence at another offset and phase, so the three
                    // don't repeat one another at the same texel.
                    const double px = x + c * 17.0, py = y + c * 29.0;
                    // The inputs aren't negative, so fmod stays in [0, 1). For x = 1, y = 0 in red
                    // the value is 0.7549, folds to 0.4902 and is stored as 125.
                    double value = std::fmod(px * kA1 + py * kA2 + kChannelShift[c], 1.0);
                    // A triangle fold keeps the values uniform and removes the ramp's seam.
                    value = value < 0.5 ? value * 2.0 : 2.0 - value * 2.0;
                    texel[c] = ToByte(value);
                }
                texel[3] = 255;
            }
        }
        return image;
    }
}
