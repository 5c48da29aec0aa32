#include "ProceduralSounds.h"

namespace contentgen
{
    namespace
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

        int16_t ToPcm(float v)
        {
            const float clamped = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
            return int16_t(clamped * 32767.0f);
        }

        // A short linear fade-in against clicks.
        float Attack(uint32_t i, uint32_t samples)
        {
            return i < samples ? float(i) / float(samples) : 1.0f;
        }

        uint32_t Samples(float seconds)
        {
            return uint32_t(seconds * float(soundSampleRate));
        }

        void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes)
        {
            for (int i = 0; i < bytes; ++i)
                out.push_back(uint8_t(value >> (8 * i)));
        }
    }

    Sound MakeShot(uint32_t seed)
    {
        Noise noise(seed);
        LowPass crackFilter{0.6f}, bodyFilter{0.08f};
        Decay crack(0.08f), body(0.35f);
        Tone thump{180.0f, 55.0f, 0.0008f};
        Sound sound;
        for (uint32_t i = 0, n = Samples(0.35f); i < n; ++i)
        {
            const float white = noise.Next();
            const float v = 0.8f * crackFilter(white) * crack() + 0.6f * (bodyFilter(white) * 2.0f + thump()) * body();
            sound.samples.push_back(ToPcm(0.85f * v * Attack(i, 40)));
        }
        return sound;
    }

    Sound MakeHit(uint32_t seed)
    {
        Noise noise(seed);
        LowPass clickFilter{0.9f}, knockFilter{0.15f};
        Decay click(0.02f), knock(0.15f);
        Tone knockTone{320.0f, 160.0f, 0.002f};
        Sound sound;
        for (uint32_t i = 0, n = Samples(0.15f); i < n; ++i)
        {
            const float white = noise.Next();
            const float v = 0.7f * clickFilter(white) * click() + 0.5f * (knockFilter(white) + 0.6f * knockTone()) * knock();
            sound.samples.push_back(ToPcm(v * Attack(i, 20)));
        }
        return sound;
    }

    Sound MakeFootstep(uint32_t seed)
    {
        Noise noise(seed);
        LowPass scuff{0.05f}, rolloff{0.3f};
        Decay level(0.2f);
        Sound sound;
        for (uint32_t i = 0, n = Samples(0.2f); i < n; ++i)
        {
            const float v = 1.8f * rolloff(scuff(noise.Next())) * level();
            sound.samples.push_back(ToPcm(v * Attack(i, 220)));
        }
        return sound;
    }

    Sound MakeExplosion(uint32_t seed)
    {
        Noise noise(seed);
        LowPass blast{0.25f}, rumble{0.02f}, rumble2{0.04f};
        Decay blastLevel(0.3f), rumbleLevel(1.5f);
        Tone boom{90.0f, 30.0f, 0.0002f};
        Sound sound;
        for (uint32_t i = 0, n = Samples(1.5f); i < n; ++i)
        {
            const float white = noise.Next();
            const float v = 0.7f * blast(white) * blastLevel() + (3.0f * rumble2(rumble(white)) + 0.4f * boom()) * rumbleLevel();
            sound.samples.push_back(ToPcm(0.9f * v * Attack(i, 100)));
        }
        return sound;
    }

    std::vector<uint8_t> EncodeWav(const Sound& sound)
    {
        const uint32_t dataBytes = uint32_t(sound.samples.size() * 2);
        std::vector<uint8_t> out;
        out.reserve(44 + dataBytes);
        out.insert(out.end(), {'R', 'I', 'F', 'F'});
        PutLE(out, 36 + dataBytes, 4);
        out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        PutLE(out, 16, 4);
        PutLE(out, 1, 2);  // PCM
        PutLE(out, 1, 2);  // channels
        PutLE(out, sound.sampleRate, 4);
        PutLE(out, sound.sampleRate * 2, 4);
        PutLE(out, 2, 2);   // bytes per frame
        PutLE(out, 16, 2);  // bits per sample
        out.insert(out.end(), {'d', 'a', 't', 'a'});
        PutLE(out, dataBytes, 4);
        for (const int16_t sample : sound.samples)
            PutLE(out, uint16_t(sample), 2);
        return out;
    }
}
