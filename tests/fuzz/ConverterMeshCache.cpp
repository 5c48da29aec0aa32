// The converter's reader of "MeshAsset" cache files. The first byte chooses the stored file (LZ4
// envelope) or its uncompressed content.
#include <cstdint>
#include <string>

#include "MeshAssetReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    kconvert::MeshAssetContent content;
    std::string error;
    if (data[0] & 1)
        kconvert::ReadMeshAssetContent(data + 1, size - 1, content, error);
    else
        kconvert::ReadMeshAssetFile(data + 1, size - 1, content, error);
    return 0;
}
