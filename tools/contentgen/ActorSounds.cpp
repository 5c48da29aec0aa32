/*
 * Builds the effects sample by sample: seeded noise and gliding tones go through low-pass filters,
 * are scaled by decaying levels and end up as PCM values in a Sound. The gun shots share one
 * routine and differ in their GunVoice numbers, while steps, groan and explosion have loops of
 * their own. The generators keep state that moves on with every call, so an added, dropped or
 * reordered noise draw changes the bytes that a seed gives.
 */
#include "ActorSounds.h"

#include "SoundSynthesis.h"

#include <cstddef>

namespace contentgen
{
    namespace
    {
        // A gun's voice: a filtered noise crack over a body of darker noise and a falling thump.
        struct GunVoice
        {
            // The voices below fill these fields by position, so a field added in the middle
            // shifts every number after it.
            float seconds;
            float crackSeconds, crackSmoothing, crackGain;
            float bodySeconds, bodySmoothing, bodyGain;
            float thumpFromHz, thumpToHz;
            float echoSeconds, echoGain;  // a delayed copy of the shot mixed in; 0 for none
        };

        // Works in place and keeps the length, so an echo that would outlast the sound is cut off.
        void AddEcho(Sound& sound, float seconds, float gain)
        {
            const uint32_t delay = Samples(seconds);
            if (delay == 0 || gain <= 0)
                return;
            // Runs from the last sample down to index delay, so sample i - delay is still the dry
            // shot when it is read. Going upwards would echo the echo again and again. A sound no
            // longer than the delay is left alone.
            for (size_t i = sound.samples.size(); i-- > delay;)
                sound.samples[i] = ToPcm((float(sound.samples[i]) + gain * float(sound.samples[i - delay])) / 32767.0f);
        }

        Sound MakeGunShot(uint32_t seed, const GunVoice& voice)
        {
            Noise noise(seed);
            LowPass crackFilter{voice.crackSmoothing}, bodyFilter{voice.bodySmoothing};
            Decay crack(voice.crackSeconds), body(voice.bodySeconds);
            Tone thump{voice.thumpFromHz, voice.thumpToHz, 0.0008f};
            Sound sound;
            for (uint32_t i = 0, n = Samples(voice.seconds); i < n; ++i)
            {
                // One draw feeds both filters, so crack and body are two colourings of the same
                // noise.
                const float white = noise.Next();
                // The thump sits inside the body's bracket and so fades with the body's decay, not
                // with one of its own.
                const float v = voice.crackGain * crackFilter(white) * crack() +
                                voice.bodyGain * (bodyFilter(white) * 2.0f + thump()) * body();
                sound.samples.push_back(ToPcm(0.85f * v * Attack(i, 30)));
            }
            AddEcho(sound, voice.echoSeconds, voice.echoGain);
            return sound;
        }
    }

    Sound MakePistolShot(uint32_t seed)
    {
        return MakeGunShot(seed, GunVoice{0.3f, 0.05f, 0.7f, 0.9f, 0.25f, 0.1f, 0.5f, 240.0f, 70.0f, 0, 0});
    }

    Sound MakeRifleShot(uint32_t seed)
    {
        // The echo starts at 0.09 s of 0.4 s, so 0.31 s of it is heard.
        return MakeGunShot(seed, GunVoice{0.4f, 0.04f, 0.85f, 1.0f, 0.2f, 0.14f, 0.45f, 300.0f, 90.0f, 0.09f, 0.3f});
    }

    Sound MakeShotgunShot(uint32_t seed)
    {
        return MakeGunShot(seed, GunVoice{0.7f, 0.1f, 0.45f, 0.8f, 0.6f, 0.05f, 0.8f, 140.0f, 40.0f, 0.14f, 0.2f});
    }

    Sound MakeStep(uint32_t seed)
    {
        Noise noise(seed);
        // The seed also shifts the scuff's colour, so the steps of a set differ.
        const float colour = 0.04f + float(seed % 5) * 0.008f;
        // Seed 7 gives 7 % 5 = 2 and a colour of 0.056; seeds five apart share a colour and differ
        // by their noise alone.
        LowPass tapFilter{0.35f}, scuff{colour}, rolloff{0.3f};
        Decay tap(0.03f), level(0.18f);
        Sound sound;
        for (uint32_t i = 0, n = Samples(0.18f); i < n; ++i)
        {
            const float white = noise.Next();
            const float v = 0.6f * tapFilter(white) * tap() + 1.8f * rolloff(scuff(white)) * level();
            sound.samples.push_back(ToPcm(v * Attack(i, 60)));
        }
        return sound;
    }

    Sound MakeZombieStep(uint32_t seed)
    {
        Noise noise(seed);
        LowPass thudFilter{0.02f}, dragFilter{0.12f}, dragSmooth{0.3f};
        Decay thud(0.15f);
        Tone thudTone{95.0f, 60.0f, 0.001f};
        Sound sound;
        const uint32_t n = Samples(0.4f), dragStart = Samples(0.06f);
        for (uint32_t i = 0; i < n; ++i)
        {
            const float white = noise.Next();
            // The drag swells after the thud and fades by the end: a triangle over the rest of the sound.
            const float t = i < dragStart ? 0.0f : float(i - dragStart) / float(n - dragStart);
            // Both slopes meet at 1 where t = 0.3, about 0.16 s into the step; before dragStart t
            // is 0, which keeps the drag silent.
            const float drag = t < 0.3f ? t / 0.3f : (1.0f - t) / 0.7f;
            const float v = (3.0f * thudFilter(white) + 0.5f * thudTone()) * thud() + 0.5f * dragSmooth(dragFilter(white)) * drag;
            sound.samples.push_back(ToPcm(v * Attack(i, 80)));
        }
        return sound;
    }

    Sound MakeGroan(uint32_t seed, float pitchHz, float seconds)
    {
        Noise noise(seed);
        Tone vibrato{5.5f, 4.0f, 0.00002f};
        LowPass voice{0.12f}, voice2{0.25f}, breath{0.08f};
        float phase = 0.0f, hz = pitchHz;
        // Applied once per sample, this multiplies up to about e^-0.35, so the pitch ends near 70%
        // of pitchHz whatever the length.
        const float falling = 1.0f - 0.35f / (seconds * float(soundSampleRate));
        Sound sound;
        const uint32_t n = Samples(seconds), swell = Samples(0.2f), fade = Samples(0.4f);
        for (uint32_t i = 0; i < n; ++i)
        {
            hz *= falling;
            // Accumulating phase, instead of computing it from i, keeps the wave continuous while
            // the pitch changes. One subtraction is enough to wrap it as long as a step stays
            // below a full cycle.
            phase += hz * (1.0f + 0.04f * vibrato()) / float(soundSampleRate);
            if (phase >= 1.0f)
                phase -= 1.0f;
            const float saw = 2.0f * phase - 1.0f;
            // The two ramps are multiplied, so a groan shorter than 0.6 s has them overlap and
            // never reaches full level.
            const float envelope = (i < swell ? float(i) / float(swell) : 1.0f) * (n - i < fade ? float(n - i) / float(fade) : 1.0f);
            const float v = 0.9f * voice2(voice(saw)) + 0.25f * breath(noise.Next());
            sound.samples.push_back(ToPcm(0.5f * v * envelope));
        }
        return sound;
    }

    Sound MakeGrenadeExplosion(uint32_t seed)
    {
        // Debris draws from a second stream, so its extra draws don't disturb the noise of the
        // blast.
        Noise noise(seed), debrisNoise(seed * 2654435761u + 1);
        LowPass crackFilter{0.5f}, blast{0.2f}, rumble{0.015f}, rumble2{0.03f}, debrisFilter{0.6f};
        Decay crack(0.05f), blastLevel(0.4f), rumbleLevel(1.7f);
        Tone boom{70.0f, 25.0f, 0.00015f};
        float debris = 0.0f;
        Sound sound;
        const uint32_t debrisStart = Samples(0.25f);
        for (uint32_t i = 0, n = Samples(1.8f); i < n; ++i)
        {
            const float white = noise.Next();
            // Debris: rare clicks after the blast, each a tiny decaying burst.
            if (i > debrisStart && debrisNoise.Next() > 0.9993f)
                debris = 0.5f * rumbleLevel.level + 0.1f;
            // A click's level halves in about 138 samples. A new click sets the level afresh
            // instead of adding to it, and follows the rumble's level, so later clicks are quieter
            // but start at no less than 0.1.
            debris *= 0.995f;
            const float v = 0.9f * crackFilter(white) * crack() + 0.8f * blast(white) * blastLevel() +
                            (3.5f * rumble2(rumble(white)) + 0.5f * boom()) * rumbleLevel() +
                            debrisFilter(debrisNoise.Next()) * debris;
            sound.samples.push_back(ToPcm(0.8f * v * Attack(i, 60)));
        }
        return sound;
    }
}
