#pragma once
// Lookup textures of the renderer: the split-sum BRDF table of image-based lighting and a
// blue-noise tile for the ambient occlusion's sample rotation.

#include "ProceduralTextures.h"

namespace contentgen
{
    // Red: scale, green: bias of F0 in the GGX specular integral; x is n.v from 0 to 1, rows
    // (from the top) roughness from 0 to 1.
    Image MakeBrdfLut(uint32_t size, uint32_t samples);
    // Three decorrelated channels of a low-discrepancy dither whose energy sits in high frequencies.
    Image MakeBlueNoise(uint32_t size);
}
