/*
 * Synthesises two impact sounds, a splat image and a text asset from constants and seeded noise.
 * For a sound, Render draws noise from an Lcg, shapes it into a short burst and passes it sample
 * by sample to a voice, a lambda that mixes filters whose state lives in the calling function; Pcm
 * then clamps the result. The splat uses the same generator to place its drops before any texel is
 * computed. The number and order of the random draws are part of the result, so an extra draw
 * changes what follows it.
 */
#include "BulletContent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace contentgen
{
    namespace
    {
        // Numerical Recipes' LCG: uniform in [0, 1).
        class Lcg
        {
        public:
            explicit Lcg(uint32_t seed) : m_state(seed) {}
            float Next()
            {
                // Unsigned arithmetic wraps modulo 2^32, which is the generator's modulus. The top
                // 24 bits fit a float exactly, so the result stays below 1.
                m_state = m_state * 1664525u + 1013904223u;
                return float(m_state >> 8) * (1.0f / 16777216.0f);
            }
            float Signed() { return Next() * 2.0f - 1.0f; }

        private:
            uint32_t m_state;
        };

        // A two-pole resonator: rings at the frequency whose cosine and sine are given (literals,
        // so that no library maths enters the bytes), falling to about 1/1000 over `seconds`.
        class Resonator
        {
        public:
            // The radius to the power of the sample count in `seconds` is about e^-6.9, or 0.001.
            // The gain sinW makes a single unit impulse ring at about unit amplitude whatever the
            // pitch. The angle is per sample, so another soundSampleRate would shift the pitch of
            // the same literals.
            Resonator(float cosW, float sinW, float seconds)
                : m_radius(1.0f - 6.9f / (seconds * float(soundSampleRate))), m_cos(cosW), m_gain(sinW)
            {
            }
            float operator()(float in)
            {
                const float out = 2.0f * m_radius * m_cos * m_y1 - m_radius * m_radius * m_y2 + m_gain * in;
                // The older output must be saved before m_y1 is overwritten.
                m_y2 = m_y1;
                m_y1 = out;
                return out;
            }

        private:
            float m_radius, m_cos, m_gain;
            float m_y1 = 0.0f, m_y2 = 0.0f;
        };

        int16_t Pcm(float v)
        {
            // The clamp comes before the conversion, since mixed voices can exceed 1. Full scale
            // is symmetric: -1 gives -32767.
            return int16_t((v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v)) * 32767.0f);
        }

        // Excites with noise that decays over `burst` seconds, for `seconds` in all.
        template <class Voice>
        Sound Render(uint32_t seed, float seconds, float burst, Voice voice)
        {
            Lcg noise(seed);
            Sound sound;
            const uint32_t count = uint32_t(seconds * float(soundSampleRate));
            const float burstFactor = 1.0f - 6.9f / (burst * float(soundSampleRate));
            float burstLevel = 1.0f;
            for (uint32_t i = 0; i < count; ++i)
            {
                const float excitation = noise.Signed() * burstLevel;
                burstLevel *= burstFactor;
                // A 2 ms fade at the end against a click.
                const uint32_t left = count - i;
                // With 44 samples left the factor is 0.5; the last sample has 1/88.
                const float fade = left < 88 ? float(left) / 88.0f : 1.0f;
                sound.samples.push_back(Pcm(voice(excitation) * fade));
            }
            return sound;
        }

        std::string Vector4Text(const float v[4])
        {
            char text[128];
            snprintf(text, sizeof(text), "[%.6g, %.6g, %.6g, %.6g]", v[0], v[1], v[2], v[3]);
            return text;
        }
    }

    void HemisphereSH(const HemisphereLight& light, float out[7][4])
    {
        // Rows 3 to 6 and the x and z terms are not written again, so they must be cleared here.
        for (int i = 0; i < 7; ++i)
            for (int c = 0; c < 4; ++c)
                out[i][c] = 0.0f;
        for (int channel = 0; channel < 3; ++channel)
        {
            // A blue sky of 0.26 over a ground of 0.04 gives 0.11 for y and 0.15 for the constant:
            // 0.26 straight up, 0.04 straight down.
            out[channel][1] = (light.sky[channel] - light.ground[channel]) * 0.5f;
            out[channel][3] = (light.sky[channel] + light.ground[channel]) * 0.5f;
        }
    }

    Sound MakeWallHit(uint32_t seed)
    {
        Resonator ringHigh(0.864239f, 0.503082f, 0.12f), ring(0.942105f, 0.335317f, 0.22f);
        float previous = 0.0f;
        return Render(seed, 0.25f, 0.012f, [&](float excitation) {
            // The crack is the noise's first difference: bright, no low end.
            const float crack = excitation - previous;
            previous = excitation;
            return 0.45f * crack + 0.5f * ringHigh(excitation) + 0.7f * ring(excitation);
        });
    }

    Sound MakeFleshHit(uint32_t seed)
    {
        Resonator thump(0.999877f, 0.015672f, 0.16f), body(0.990854f, 0.134939f, 0.06f);
        float smoothed = 0.0f;
        return Render(seed, 0.2f, 0.03f, [&](float excitation) {
            // A dark one-pole low-pass for the wet slap.
            smoothed += 0.12f * (excitation - smoothed);
            return 1.6f * smoothed + 18.0f * thump(excitation) + 0.8f * body(excitation);
        });
    }

    Image MakeBloodSplat(uint32_t size, uint32_t seed)
    {
        struct Drop
        {
            float x, y, radius;
        };
        Lcg random(seed);
        std::vector<Drop> drops = {{0.0f, 0.0f, 0.42f}};
        // Braces evaluate left to right, so each drop draws x, y, then radius. Centres and radii
        // add up to at most 0.86 per axis, so no drop reaches the image's edge at 1.
        for (int i = 0; i < 5; ++i)
            drops.push_back({random.Signed() * 0.25f, random.Signed() * 0.25f, 0.2f + random.Next() * 0.12f});
        for (int i = 0; i < 9; ++i)
            drops.push_back({random.Signed() * 0.75f, random.Signed() * 0.75f, 0.04f + random.Next() * 0.07f});

        Image image{size, size, std::vector<uint8_t>(size_t(size) * size * 4)};
        for (uint32_t y = 0; y < size; ++y)
            for (uint32_t x = 0; x < size; ++x)
            {
                const float px = (float(x) + 0.5f) / float(size) * 2.0f - 1.0f;
                const float py = (float(y) + 0.5f) / float(size) * 2.0f - 1.0f;
                // How far inside the nearest drop, as a fraction of its radius.
                float inside = -1.0f;
                // The start value of -1 also limits the shade below: outside the drops it is at
                // most 1.675, and 150 * 1.675 = 251 still fits a byte.
                for (const Drop& d : drops)
                {
                    const float dx = px - d.x, dy = py - d.y;
                    inside = std::max(inside, 1.0f - std::sqrt(dx * dx + dy * dy) / d.radius);
                }
                const float alpha = inside <= 0.0f ? 0.0f : std::min(1.0f, inside * 10.0f);
                // Thicker, so darker, towards the middle.
                const float shade = 1.0f - 0.45f * std::min(1.0f, inside * 1.5f);
                uint8_t* texel = &image.rgba[(size_t(y) * size + x) * 4];
                texel[0] = uint8_t(150.0f * shade);
                texel[1] = uint8_t(12.0f * shade);
                texel[2] = uint8_t(10.0f * shade);
                texel[3] = uint8_t(alpha * 255.0f + 0.5f);
            }
        return image;
    }

    std::string DuskEnvironmentText()
    {
        const HemisphereLight dusk{{0.16f, 0.15f, 0.26f}, {0.07f, 0.05f, 0.04f}};
        float sh[7][4];
        HemisphereSH(dusk, sh);
        const char* const names[7] = {"cAr", "cAg", "cAb", "cBr", "cBg", "cBb", "cC"};
        std::string text =
            "# Dusk: a dim violet sky over a dark warm ground; the ambient light is that sky over that\n"
            "# ground. Written by kelmir-contentgen.\n"
            "SceneEnvironment$0:\n"
            "  shField: environments/dusk.asset$ambient\n"
            "  skyboxColor: {r: 0.32, g: 0.25, b: 0.4, a: 1}\n"
            "  exposure: 1\n"
            "  acesMixFactor: 1\n"
            "SHField$ambient:\n"
            "  forceUseFallback: true\n"
            "  fallback:\n";
        // The names are in the row order of HemisphereSH. The first line reads "cAr: [0, 0.045, 0,
        // 0.115]", indented to sit under fallback.
        for (int i = 0; i < 7; ++i)
            text += std::string("    ") + names[i] + ": " + Vector4Text(sh[i]) + "\n";
        return text;
    }
}
