#pragma once
// Generators of the bullets' content: a blood-splat decal texture, a wall-hit and a flesh-hit
// sound, and the dusk lighting environment as an asset document. Everything is made from fixed
// seeds with plain arithmetic, so the bytes are the same on every run and machine.

#include "ProceduralSounds.h"
#include "ProceduralTextures.h"

#include <cstdint>
#include <string>

namespace contentgen
{
    // Sky and ground colours of an environment lit by a sky over a ground, linear rgb.
    struct HemisphereLight
    {
        float sky[3];
        float ground[3];
    };

    // Seven packed spherical-harmonic vectors (cAr, cAg, cAb, cBr, cBg, cBb, cC) of the ambient
    // light of a hemisphere: per channel the linear band only, value(n) = (sky + ground) / 2 +
    // (sky - ground) / 2 * n.y, so that straight up gives the sky and straight down the ground.
    // The quadratic band of such light is zero.
    void HemisphereSH(const HemisphereLight& light, float out[7][4]);

    // A sharp crack and a short metallic ring, 0.25 s.
    Sound MakeWallHit(uint32_t seed);
    // A dull wet thump, 0.2 s.
    Sound MakeFleshHit(uint32_t seed);
    // A dark red blob with droplets around it; its alpha falls off over the last tenth of each
    // drop's radius and is 0 outside.
    Image MakeBloodSplat(uint32_t size, uint32_t seed);
    // "environments/dusk.asset": a SceneEnvironment and its SHField, whose fallback is the
    // HemisphereSH of the dusk sky over its ground.
    std::string DuskEnvironmentText();
}
