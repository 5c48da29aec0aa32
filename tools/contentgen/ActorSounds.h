#pragma once
// The actors' sound effects: the three guns, footsteps of the survivor and of
// the zombies, zombie groans and the grenade's explosion. Seeded like the
// other procedural sounds: the same seed gives the same bytes.

#include "ProceduralSounds.h"

namespace contentgen
{
    // A pistol: a short snap over a small thump, about 0.3 s.
    Sound MakePistolShot(uint32_t seed);
    // A rifle: a bright crack with a quick echo, about 0.4 s.
    Sound MakeRifleShot(uint32_t seed);
    // A shotgun: a dark heavy boom, about 0.7 s.
    Sound MakeShotgunShot(uint32_t seed);
    // The survivor's step: a heel tap and a scuff, about 0.18 s; each seed sounds a little different.
    Sound MakeStep(uint32_t seed);
    // A zombie's step: a heavy thud and a dragging foot, about 0.4 s.
    Sound MakeZombieStep(uint32_t seed);
    // A groan: a buzzing low voice that wavers and falls, pitchHz at its start, `seconds` long.
    Sound MakeGroan(uint32_t seed, float pitchHz, float seconds);
    // The grenade: a crack, a deep boom and falling debris, about 1.8 s.
    Sound MakeGrenadeExplosion(uint32_t seed);
}
