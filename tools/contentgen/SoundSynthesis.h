#pragma once
// Building blocks of the procedural sounds: seeded noise, filters, envelopes and
// oscillators on plain float arithmetic (no library maths), so a sound's bytes
// are the same on every run and machine.

#include "ProceduralSounds.h"

namespace contentgen
{
    // xorshift32: uniform noise in [-1, 1).
    class Noise
    {
    public:
        explicit Noise(uint32_t seed) : m_state(seed != 0 ? seed : 0x9e3779b9u) {}
        float Next()
        {
            m_state ^= m_state << 13;
            m_state ^= m_state >> 17;
            m_state ^= m_state << 5;
            return float(int32_t(m_state)) * (1.0f / 2147483648.0f);
        }

    private:
        uint32_t m_state;
    };

    // One-pole low-pass: smoothing in (0, 1], smaller is darker.
    struct LowPass
    {
        float smoothing;
        float value = 0.0f;
        float operator()(float in) { return value += smoothing * (in - value); }
    };

    // Exponential decay by repeated multiplication: falls to about 1/1000 over `seconds`.
    struct Decay
    {
        float factor;
        float level = 1.0f;
        explicit Decay(float seconds) : factor(1.0f - 6.9f / (seconds * float(soundSampleRate))) {}
        float operator()() { return level *= factor; }
    };

    // A sine from a rotating phasor; the frequency glides towards `toHz` by `glide` per sample.
    struct Tone
    {
        float hz, toHz, glide;
        float c = 1.0f, s = 0.0f;
        float operator()()
        {
            hz += (toHz - hz) * glide;
            // Small-angle rotation; renormalised so the amplitude stays 1.
            const float w = 6.2831853f * hz / float(soundSampleRate);
            const float nc = c - w * s, ns = s + w * c;
            const float norm = 1.5f - 0.5f * (nc * nc + ns * ns);
            c = nc * norm;
            s = ns * norm;
            return s;
        }
    };

    inline int16_t ToPcm(float v)
    {
        const float clamped = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
        return int16_t(clamped * 32767.0f);
    }

    // A short linear fade-in against clicks.
    inline float Attack(uint32_t i, uint32_t samples)
    {
        return i < samples ? float(i) / float(samples) : 1.0f;
    }

    inline uint32_t Samples(float seconds)
    {
        return uint32_t(seconds * float(soundSampleRate));
    }
}
