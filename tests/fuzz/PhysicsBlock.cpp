// The baked collision block of mesh cache files, read for as many meshes as the first byte says.
#include <cstdint>

#include "KEngine/BinaryBuffer.h"
#include "KEngine/Physics/PhysicsSystem.h"
#include "KEngine/Resources/Mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    ke::vector<tinystl::shared_ptr<Mesh>> meshes;
    for (int i = 0; i < data[0] % 8; ++i)
        meshes.push_back(i == 1 ? tinystl::shared_ptr<Mesh>() : tinystl::make_shared<Mesh>());
    BinaryBuffer buffer;
    buffer.Write(data + 1, size - 1);
    PhysicsSystem::DeserializeMeshPhysicsDataFromBuffer(meshes, buffer);
    return 0;
}
