#pragma once
// glTF geometry into mesh records: vertices in the stored layout, indices,
// bounds, and the bones of a skin.

#include "MeshAssetContent.h"

#include <tiny_gltf.h>

#include <string>
#include <vector>

namespace kconvert
{
    constexpr size_t kMaxVerticesPerMesh = 1u << 24;

    // True when every value is a finite number that fits a float.
    bool AreFiniteFloats(const double* values, size_t count);
    bool AreFiniteFloats(const float* values, size_t count);
    // False with the reason when a value of the node's matrix, translation,
    // rotation or scale, or of the transform made from them, is not finite.
    bool CheckNodeTransform(const tinygltf::Node& node, std::string& reason);

    Matrix4 NodeLocalMatrix(const tinygltf::Node& node);
    // The node's rest pose as translation, rotation (x, y, z, w) and scale.
    void NodeRestPose(const tinygltf::Node& node, float translation[3], float rotation[4], float scale[3]);
    // The node's name, or "Node_<index>" when it has none; bones and
    // animation channels are matched by it.
    std::string NodeName(const tinygltf::Model& model, int node);

    // nodeParents[n] is the parent of node n, -1 for roots.
    bool BuildSkinBones(const tinygltf::Model& model, int skin, const std::vector<int>& nodeParents,
                        std::vector<BoneRecord>& bones, std::string& error);
    // mesh.name is kept; bones are those of the node's skin (empty: unskinned).
    bool ConvertPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive,
                          const std::vector<BoneRecord>& bones, MeshRecord& mesh, std::string& error);
}
