#pragma once
// The content of a converted model ("MeshAsset"), as plain records. The
// writer turns it into the stored bytes (meshoptimizer streams inside the
// LZ4 envelope); the reader turns stored bytes back into it, checking every
// count and size against the data.
//
// Matrices are 16 floats, four columns of (x, y, z, w), the translation in
// the fourth column.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kconvert
{
    struct Matrix4
    {
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    };

    struct BoneRecord
    {
        std::string name;
        int32_t idx = 0;
        int32_t parentBoneIdx = -1;
        Matrix4 offset;
        Matrix4 initialLocal;
    };

    struct MeshRecord
    {
        std::string name;
        int32_t bytesPerIndex = 2;
        uint32_t numVertices = 0;
        std::vector<uint8_t> vertices;  // numVertices * stored stride bytes
        std::vector<uint8_t> indices;   // bytesPerIndex bytes each, a triangle list
        std::vector<BoneRecord> bones;  // parents before their children
        bool hasLightmapUvs = false;
        float bakedLightmapUvsScale = 1.0f;
        int32_t lightmapUvSize[2] = {0, 0};
        float aabb[6] = {0, 0, 0, 0, 0, 0};  // min xyz, max xyz
        float boundingSphere[4] = {0, 0, 0, 0};  // centre xyz, radius

        uint32_t NumIndices() const { return uint32_t(indices.size() / size_t(bytesPerIndex)); }
        uint32_t Index(uint32_t i) const
        {
            if (bytesPerIndex == 4)
            {
                uint32_t value;
                memcpy(&value, &indices[size_t(i) * 4], 4);
                return value;
            }
            uint16_t value;
            memcpy(&value, &indices[size_t(i) * 2], 2);
            return value;
        }
    };

    struct Keyframe
    {
        float time = 0;
        float position[3] = {0, 0, 0};
        float rotation[4] = {0, 0, 0, 1};  // x, y, z, w
        float scale[3] = {1, 1, 1};
    };
    static_assert(sizeof(Keyframe) == 44, "a stored keyframe is 44 bytes");

    struct AnimationChannel
    {
        std::string boneName;
        std::vector<Keyframe> keyframes;  // ascending times, at least one
    };

    struct AnimationRecord
    {
        std::string name;
        std::vector<AnimationChannel> channels;
    };

    struct NodeRecord
    {
        int32_t meshIdx = -1;
        Matrix4 localTransform;
        int32_t materialIndex = -1;
        std::vector<NodeRecord> children;
    };

    struct TextureRecord
    {
        std::string name;      // the texture's cache id is "/textures/" + name + "texture"
        std::string metaYaml;  // the TextureMeta fields
    };

    struct MaterialRecord
    {
        std::string name;
        std::string yaml;  // the material's fields
    };

    struct MeshAssetContent
    {
        std::vector<MeshRecord> meshes;
        std::vector<AnimationRecord> animations;
        NodeRecord rootNode;
        std::vector<TextureRecord> textures;
        std::vector<MaterialRecord> materials;
        // Every mesh's triangles are baked into the collision block (the model option
        // precalculatePhysics).
        bool precalculatePhysics = false;
    };
}
