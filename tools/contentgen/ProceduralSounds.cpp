/*
 * Synthesises four effects sample by sample and packs a finished Sound into WAV bytes. Each maker
 * draws one noise value per step, shapes it with filters, decays and, except for the footstep, a
 * tone, then converts the mix to 16-bit samples. Filters, decays and tones are local to a call, so
 * calls share nothing here. EncodeWav works on the samples alone and doesn't care which maker
 * produced them.
 */
#include "ProceduralSounds.h"

#include "SoundSynthesis.h"

namespace contentgen
{
    namespace
    {
        // Writes the low byte first whatever the host's byte order: 44100 (0xAC44) in four bytes
        // is 44 AC 00 00.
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
        // The longest decay has the same 0.35 as the loop length below; change them together, or
        // the tail is cut or padded. The other makers pair theirs the same way.
        Decay crack(0.08f), body(0.35f);
        Tone thump{180.0f, 55.0f, 0.0008f};
        Sound sound;
        for (uint32_t i = 0, n = Samples(0.35f); i < n; ++i)
        {
            // Drawn once per sample and fed to both filters, so crack and body come from the same
            // noise; a second draw would change every later sample.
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
            // The two filters run in series, and the gain is applied after them.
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
            // The rumble passes two filters in series before its gain of 3, while the blast takes
            // the same noise through one.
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
        // The RIFF size leaves out its own 8-byte header, hence 44 - 8 = 36. For 100 samples
        // dataBytes is 200, this field is 236 and the file has 244 bytes.
        PutLE(out, 36 + dataBytes, 4);
        out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        // Length of the format fields that follow, up to the data tag.
        PutLE(out, 16, 4);
        PutLE(out, 1, 2);  // PCM
        PutLE(out, 1, 2);  // channels
        PutLE(out, sound.sampleRate, 4);
        // Bytes per second: two per mono frame, so 88200 at 44100 Hz.
        PutLE(out, sound.sampleRate * 2, 4);
        PutLE(out, 2, 2);   // bytes per frame
        PutLE(out, 16, 2);  // bits per sample
        out.insert(out.end(), {'d', 'a', 't', 'a'});
        PutLE(out, dataBytes, 4);
        // The cast keeps the two's complement bits, so -2 is written as FE FF. Two bytes per
        // sample keep the chunk even, so it needs no padding byte.
        for (const int16_t sample : sound.samples)
            PutLE(out, uint16_t(sample), 2);
        return out;
    }
}
