#pragma once
// Procedural sound effects as mono 16-bit PCM and their WAV encoding. Every sound comes from a
// seeded noise generator and plain arithmetic (no library maths), so its bytes are the same on
// every run and machine.

#include <cstdint>
#include <vector>

namespace contentgen
{
    constexpr uint32_t soundSampleRate = 44100;

    struct Sound
    {
        uint32_t sampleRate = soundSampleRate;
        std::vector<int16_t> samples;  // mono
    };

    // A gun shot: a bright noise crack over a falling low thump, about 0.35 s.
    Sound MakeShot(uint32_t seed);
    // A bullet hit: a short click and a dull knock, about 0.15 s.
    Sound MakeHit(uint32_t seed);
    // A footstep: a soft low scuff, about 0.2 s.
    Sound MakeFootstep(uint32_t seed);
    // An explosion: a loud low rumble with a long tail, about 1.5 s.
    Sound MakeExplosion(uint32_t seed);

    // A RIFF WAVE file: one channel of signed 16-bit samples.
    std::vector<uint8_t> EncodeWav(const Sound& sound);
}
