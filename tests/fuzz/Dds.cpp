// kgfx::parseDds: a header that passes must describe surfaces inside the bytes.
#include <cstdint>
#include <cstdlib>

#include "kgfx/Dds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kgfx::DdsImage image;
    const char* error = nullptr;
    if (!kgfx::parseDds(data, size, image, error))
        return 0;
    if (image.dataOffset > size || image.dataSize > size - image.dataOffset ||
        image.dataSize < kgfx::ddsImageBytes(image.description))
        abort();
    return 0;
}
