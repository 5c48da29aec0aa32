#pragma once
// PNG writing of BGRA8 images, as delivered by CallbackI::screenShot.

#include <cstdint>

namespace kgfx
{
    // Writes (truncating) a PNG file; rows are flipped when yflip is set.
    // Returns false, writing nothing, when the file cannot be opened or the
    // arguments do not describe an image.
    bool writePngBgra8(const char* filePath, uint32_t width, uint32_t height, uint32_t pitch,
                       const void* data, uint32_t size, bool yflip);
}
