#pragma once
// Procedural RGBA8 images and their PNG encoding.

#include <cstdint>
#include <vector>

namespace contentgen
{
    struct Image
    {
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint8_t> rgba;  // rows from the top
    };

    Image MakeChecker(uint32_t size, uint32_t cells, const uint8_t colorA[4], const uint8_t colorB[4]);
    // Left to right from colorA to colorB.
    Image MakeGradient(uint32_t width, uint32_t height, const uint8_t colorA[4], const uint8_t colorB[4]);
    // Rows of bricks with mortar lines, every other row shifted by half a brick.
    Image MakeBricks(uint32_t size, uint32_t rows, const uint8_t brick[4], const uint8_t mortar[4]);

    // A soft round puff: the colour with alpha falling from the centre to 0 at the rim.
    Image MakePuff(uint32_t size, const uint8_t color[4]);
    // A dark round hole with a lighter torn rim; alpha 0 outside the rim.
    Image MakeHole(uint32_t size, const uint8_t hole[4], const uint8_t rim[4]);

    // Empty when the image cannot be encoded.
    std::vector<uint8_t> EncodePng(const Image& image);
    // Run-length encoded TGA, stored bottom row first.
    std::vector<uint8_t> EncodeTga(const Image& image);
}
