#pragma once
// A small description of a glTF scene, enough for the procedural content:
// triangle meshes with normals, UVs and optional skin weights, materials with
// a base colour and texture, PNG textures, nodes, one skin and animations.

#include <cstdint>
#include <string>
#include <vector>

namespace contentgen
{
    struct MeshData
    {
        std::vector<float> positions;  // xyz per vertex
        std::vector<float> normals;    // xyz per vertex
        std::vector<float> uvs;        // uv per vertex
        std::vector<uint8_t> joints;   // 4 per vertex, empty when not skinned
        std::vector<float> weights;    // 4 per vertex, empty when not skinned
        std::vector<uint32_t> indices; // triangle list

        size_t VertexCount() const { return positions.size() / 3; }
    };

    struct GlbPrimitive
    {
        MeshData data;
        int material = -1;
    };

    // A mesh's first primitive is data with material; morePrimitives follow it.
    struct GlbMesh
    {
        std::string name;
        MeshData data;
        int material = -1;
        std::vector<GlbPrimitive> morePrimitives;
    };

    struct GlbTexture
    {
        std::string name;
        std::vector<uint8_t> png;
        bool clamp = false;    // clamp to edge instead of repeating
        bool nearest = false;  // nearest magnification instead of linear
    };

    struct GlbMaterial
    {
        std::string name;
        float baseColor[4] = {1, 1, 1, 1};
        int baseColorTexture = -1;
    };

    struct GlbNode
    {
        std::string name;
        int mesh = -1;
        int skin = -1;
        float translation[3] = {0, 0, 0};
        float rotation[4] = {0, 0, 0, 1};
        std::vector<int> children;
    };

    struct GlbSkin
    {
        std::vector<int> joints;                  // node indices
        std::vector<float> inverseBindMatrices;   // 16 floats per joint, column-major
    };

    struct GlbChannel
    {
        int node = -1;
        std::string path;           // "translation" or "rotation"
        std::vector<float> times;
        std::vector<float> values;  // 3 or 4 floats per time
    };

    struct GlbAnimation
    {
        std::string name;
        std::vector<GlbChannel> channels;
    };

    struct GlbScene
    {
        std::vector<GlbMesh> meshes;
        std::vector<GlbMaterial> materials;
        std::vector<GlbTexture> textures;
        std::vector<GlbNode> nodes;
        std::vector<int> rootNodes;
        std::vector<GlbSkin> skins;
        std::vector<GlbAnimation> animations;
    };
}
