// The converter's ".glb" importer: geometry, skins, animations and embedded images.
#include <cstdint>
#include <string>

#include "GltfImporter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kconvert::ConvertedModel model;
    std::string error;
    kconvert::ConvertGlb(data, size, model, error);
    return 0;
}
