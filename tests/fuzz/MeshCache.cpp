// The engine's reader of "MeshAsset" cache files, without an importer handle. The first byte
// chooses the stored file (LZ4 envelope) or its uncompressed content.
#include <cstdint>

#include "KEngine/BinaryBuffer.h"
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Resources/MeshAssetReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool registered = GameLibraryStaticStorage::Get().Init();
    (void)registered;
    if (size == 0)
        return 0;
    BinaryBuffer buffer;
    buffer.Write(data + 1, size - 1);
    FullMeshAsset asset;
    if (data[0] & 1)
        ReadMeshAssetContent(buffer, asset, "models/fuzz.glb");
    else
        ReadMeshAssetFile(buffer, asset, "models/fuzz.glb");
    return 0;
}
