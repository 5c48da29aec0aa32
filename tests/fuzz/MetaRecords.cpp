// The converter's library meta records and the model option file, all read from one text.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "MetaRecords.h"
#include "kyaml/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kyaml::SetErrorHook([](const char*, size_t, kyaml::Location, void*) {});
    const std::string_view text = fuzz::Text(data, size);
    kconvert::TextureLibraryMeta texture;
    kconvert::ReadMetaYaml(text, texture);
    kconvert::LibraryMeshMeta mesh;
    kconvert::ReadMetaYaml(text, mesh);
    bool precalculatePhysics = false;
    std::string error;
    kconvert::ReadModelOptionFile(text, "models/fuzz.glb.meta", precalculatePhysics, error);
    return 0;
}
