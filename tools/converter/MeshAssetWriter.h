#pragma once
// Writes the stored form of a converted model. With precalculatePhysics the
// collision block (KEngine/Physics/MeshShapeRecord.h) follows the meshes,
// one triangle-mesh record per mesh; otherwise it is absent (hasPhysicsData 0).

#include "MeshAssetContent.h"

#include <string>
#include <vector>

namespace kconvert
{
    // The uncompressed content. False, with error set, when a mesh does not
    // encode (vertex data not a whole number of vertices, an index count that
    // is no triangle list, an index out of range).
    bool WriteMeshAssetContent(const MeshAssetContent& content, std::vector<uint8_t>& out, std::string& error);
    // The content in the LZ4 envelope: the "MeshAsset" cache file.
    bool WriteMeshAssetFile(const MeshAssetContent& content, std::vector<uint8_t>& out, std::string& error);
}
