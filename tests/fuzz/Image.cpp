// The converter's source image decoding (PNG, TGA, JPEG through stb) and its completeness check;
// a decoded image is encoded with the options the first byte chooses.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "TextureEncoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t options = data[0];
    ++data;
    --size;
    std::string error;
    kconvert::CheckImageComplete(data, size, error);
    kconvert::RgbaImage image;
    if (!kconvert::DecodeImage(data, size, image, error))
        return 0;
    if (image.pixels.size() != size_t(image.width) * image.height * 4)
        abort();
    kconvert::TextureMeta meta;
    meta.hasMips = (options & 1) != 0;
    meta.isCubemap = (options & 2) != 0;
    meta.isNormalMap = (options & 4) != 0;
    meta.maxSize = (options & 8) ? 16 : 0;
    static const int32_t formats[] = {kgfx::TextureFormat::RGBA8, kgfx::TextureFormat::BC1, kgfx::TextureFormat::BC3,
                                      kgfx::TextureFormat::BC5, kgfx::TextureFormat::R8};
    meta.formatEnum = formats[(options >> 4) % 5];
    std::vector<uint8_t> dds;
    kconvert::EncodeTexture(image, meta, dds, error);
    return 0;
}
