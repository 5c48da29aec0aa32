/*
 * Paints RGBA images in memory and encodes them as PNG or TGA. The painters start from a blank
 * image and set every texel by a rule on its coordinates, with rows stored without gaps. The
 * encoders check the buffer against its dimensions, then let stb_image_write send its output
 * through a callback into a byte vector. An empty vector is their only sign of failure.
 */
#include "ProceduralTextures.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace contentgen
{
    namespace
    {
        Image Blank(uint32_t width, uint32_t height)
        {
            // All texels start as transparent black. The size_t cast widens the product before it
            // could overflow 32 bits.
            return Image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
        }

        void Put(Image& image, uint32_t x, uint32_t y, const uint8_t color[4])
        {
            // There is no bounds check; callers keep x and y inside the image.
            memcpy(&image.rgba[(size_t(y) * image.width + x) * 4], color, 4);
        }

        bool IsWellFormed(const Image& image)
        {
            // The encoders pass a raw pointer, so a buffer shorter than its dimensions claim would
            // be read past its end.
            return image.width != 0 && image.height != 0 && image.rgba.size() == size_t(image.width) * image.height * 4;
        }

        void AppendBytes(void* context, void* data, int size)
        {
            // stb may deliver a file in several pieces, so each call appends; context is the
            // vector the encoder passed in.
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            const uint8_t* bytes = static_cast<const uint8_t*>(data);
            out->insert(out->end(), bytes, bytes + size);
        }
    }

    Image MakeChecker(uint32_t size, uint32_t cells, const uint8_t colorA[4], const uint8_t colorB[4])
    {
        Image image = Blank(size, size);
        // Falls back to one-texel cells, which also keeps the divisions below away from 0. When
        // size isn't a multiple, more cells appear: size 10 with 4 cells gives a cell of 2 and
        // five squares per row.
        const uint32_t cell = cells == 0 || cells > size ? 1 : size / cells;
        for (uint32_t y = 0; y < size; ++y)
            for (uint32_t x = 0; x < size; ++x)
                Put(image, x, y, ((x / cell + y / cell) % 2 == 0) ? colorA : colorB);
        return image;
    }

    namespace
    {
        // Distance of the texel's centre from the image's centre, in radii (1 at the rim).
        float RadialDistance(uint32_t size, uint32_t x, uint32_t y)
        {
            // For size 4, half is 2 and the first texel lies at (0.5 - 2) / 2 = -0.75 on both
            // axes, a distance of about 1.06. Corners can thus exceed 1, and callers must handle
            // that.
            const float half = float(size) * 0.5f;
            const float dx = (float(x) + 0.5f - half) / half;
            const float dy = (float(y) + 0.5f - half) / half;
            return std::sqrt(dx * dx + dy * dy);
        }
    }

    Image MakePuff(uint32_t size, const uint8_t color[4])
    {
        Image image = Blank(size, size);
        for (uint32_t y = 0; y < size; ++y)
            for (uint32_t x = 0; x < size; ++x)
            {
                // Clamped at 0 because squaring a negative value would make the corners visible
                // again.
                const float falloff = std::max(0.0f, 1.0f - RadialDistance(size, x, y));
                // Only alpha fades, with the square of the falloff: at distance 0.5 an alpha of
                // 255 becomes 64. The colour stays constant, so filtering at the edge doesn't
                // darken it.
                const uint8_t texel[4] = {color[0], color[1], color[2], uint8_t(float(color[3]) * falloff * falloff + 0.5f)};
                Put(image, x, y, texel);
            }
        return image;
    }

    Image MakeHole(uint32_t size, const uint8_t hole[4], const uint8_t rim[4])
    {
        Image image = Blank(size, size);
        const uint8_t outside[4] = {0, 0, 0, 0};
        for (uint32_t y = 0; y < size; ++y)
            for (uint32_t x = 0; x < size; ++x)
            {
                const float d = RadialDistance(size, x, y);
                // The hole covers distances below 0.55 and the rim those from there to 0.9; the
                // rest stays transparent.
                Put(image, x, y, d < 0.55f ? hole : (d < 0.9f ? rim : outside));
            }
        return image;
    }

    Image MakeGradient(uint32_t width, uint32_t height, const uint8_t colorA[4], const uint8_t colorB[4])
    {
        Image image = Blank(width, height);
        for (uint32_t x = 0; x < width; ++x)
        {
            // Dividing by width - 1 puts colorB exactly on the last column; a single column would
            // give 0 / 0, so it takes colorA.
            const float t = width > 1 ? float(x) / float(width - 1) : 0.0f;
            uint8_t color[4];
            for (int c = 0; c < 4; ++c)
                color[c] = uint8_t(float(colorA[c]) + (float(colorB[c]) - float(colorA[c])) * t + 0.5f);
            for (uint32_t y = 0; y < height; ++y)
                Put(image, x, y, color);
        }
        return image;
    }

    Image MakeBricks(uint32_t size, uint32_t rows, const uint8_t brick[4], const uint8_t mortar[4])
    {
        Image image = Blank(size, size);
        // A row is at least one texel high, so neither this height nor the brick width can become
        // a zero divisor.
        const uint32_t rowHeight = rows == 0 || rows > size ? 1 : size / rows;
        const uint32_t brickWidth = rowHeight * 2;
        for (uint32_t y = 0; y < size; ++y)
        {
            const uint32_t row = y / rowHeight;
            // Odd rows move by half a brick to stagger the vertical joints.
            const uint32_t shift = row % 2 == 0 ? 0 : brickWidth / 2;
            for (uint32_t x = 0; x < size; ++x)
            {
                // Mortar is one texel wide, on the top and left of each brick. For size 64 with 8
                // rows, bricks are 16 by 8, with joints at x = 0, 16, 32 in even rows and 8, 24,
                // 40 in odd ones.
                const bool joint = y % rowHeight == 0 || (x + shift) % brickWidth == 0;
                Put(image, x, y, joint ? mortar : brick);
            }
        }
        return image;
    }

    std::vector<uint8_t> EncodePng(const Image& image)
    {
        std::vector<uint8_t> png;
        // The last argument is the row stride in bytes. If stb reports 0, whatever was already
        // appended is discarded.
        if (!IsWellFormed(image) || stbi_write_png_to_func(&AppendBytes, &png, int(image.width), int(image.height), 4,
                                                           image.rgba.data(), int(image.width * 4)) == 0)
            return {};
        return png;
    }

    std::vector<uint8_t> EncodeTga(const Image& image)
    {
        std::vector<uint8_t> tga;
        // This stb call takes no stride, so it relies on rows being packed without gaps.
        if (!IsWellFormed(image) ||
            stbi_write_tga_to_func(&AppendBytes, &tga, int(image.width), int(image.height), 4, image.rgba.data()) == 0)
            return {};
        return tga;
    }
}
