/*
 * Converts a BGRA8 image in memory to tightly packed RGBA and writes it as a PNG through
 * stb_image_write into a stdio file.
 */
#include "kgfx/Png.h"

#include <cstdio>
#include <vector>

#include <stb_image_write.h>

namespace kgfx
{
    namespace
    {
        void writeToFile(void* context, void* data, int size)
        {
            fwrite(data, 1, size_t(size), static_cast<FILE*>(context));
        }
    }

    bool writePngBgra8(const char* filePath, uint32_t width, uint32_t height, uint32_t pitch,
                       const void* data, uint32_t size, bool yflip)
    {
        // Each row, the last included, must span a full pitch. The 64-bit product keeps pitch *
        // height from wrapping before it is compared with size.
        if (!filePath || !data || width == 0 || height == 0 || pitch < width * 4
            || uint64_t(pitch) * height > size)
            return false;

        std::vector<uint8_t> rgba(size_t(width) * height * 4);
        const uint8_t* src = static_cast<const uint8_t*>(data);
        for (uint32_t y = 0; y < height; ++y)
        {
            // With yflip and a height of 4, output row 0 reads source row 3.
            const uint8_t* row = src + size_t(yflip ? height - 1 - y : y) * pitch;
            uint8_t* out = rgba.data() + size_t(y) * width * 4;
            for (uint32_t x = 0; x < width; ++x)
            {
                out[x * 4 + 0] = row[x * 4 + 2];
                out[x * 4 + 1] = row[x * 4 + 1];
                out[x * 4 + 2] = row[x * 4 + 0];
                out[x * 4 + 3] = row[x * 4 + 3];
            }
        }

        FILE* file = fopen(filePath, "wb");
        if (!file)
            return false;
        const int ok = stbi_write_png_to_func(writeToFile, file, int(width), int(height), 4, rgba.data(), int(width * 4));
        // fclose flushes buffered bytes, so a full disk may show up only here.
        const bool closed = fclose(file) == 0;
        return ok != 0 && closed;
    }
}
