#pragma once
// Mesh: one drawable triangle mesh of an imported model. Keeps its vertices
// (in the stored layout) and indices on the CPU after the upload, owns the
// GPU vertex and index buffers made from them by Init, and carries its
// bones, bounds and lightmap parameters.
//
// FullMeshAsset: a whole imported model: its node tree, meshes, animations,
// textures and materials in the order of the converted file.
//
// Invariants of a filled mesh: rawVertices holds a whole number of vertices
// of `layout`; rawIndices holds bytesPerIndex (2 or 4) bytes per index, each
// below the vertex count; every bone idx lies in [0, bones.size()) and every
// parentBoneIdx is -1 or in that range.

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include <kgfx/kgfx.h>
#include "KEngine/Math/Geometry.h"
#include "KEngine/Math/Matrix.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/Resources/Texture.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

class Material;
class MeshAnimation;
class MeshPhysicsData;

class Mesh : public Object
{
    KE_REFLECTED_OBJECT()

public:
    struct BoneInfo
    {
        ke::string name;
        int idx = 0;
        int parentBoneIdx = -1;
        ke::Matrix4 offset{};
        ke::Matrix4 initialLocal{};
    };

    kgfx::VertexLayout layout;
    kgfx::VertexBufferHandle vertexBuffer = kgfx::invalidHandle<kgfx::VertexBufferHandle>();
    kgfx::IndexBufferHandle indexBuffer = kgfx::invalidHandle<kgfx::IndexBufferHandle>();
    ke::string name;
    float bakedLightmapUvsScale = 1.0f;
    ke::Vector2Int lightmapUvSize{0, 0};
    ke::vector<uint8_t> rawVertices;
    int bytesPerIndex = 2;
    ke::vector<uint8_t> rawIndices;
    ke::vector<BoneInfo> bones;
    tinystl::shared_ptr<MeshPhysicsData> physicsData;
    AABB aabb;
    Sphere boundingSphere{ke::Vector3{0.0f, 0.0f, 0.0f}, 0.0f};
    // Every vertex has its whole weight on its first bone (set by Init from the CPU vertices).
    bool rigidSkin = false;
    // Every edge of the triangles is shared by exactly two of them, once in each direction, where
    // vertices at one position that move alike count as one (set by Init). A closed surface drawn
    // without mirroring hides each back face behind a front face, so culling them keeps its depth.
    bool closedSurface = false;

    Mesh() = default;
    Mesh(const Mesh&) = delete;
    // Used to reset a loaded mesh for a new import: releases the own GPU
    // buffers and takes the other's CPU data; the handles stay invalid.
    Mesh& operator=(const Mesh& other);
    ~Mesh() override;

    // Creates the GPU buffers (runtime layout) from the CPU data, releasing
    // earlier ones first.
    void Init();
    // Releases the GPU buffers; both handles are invalid afterwards.
    void Term();

    uint32_t GetVertexCount() const;
    uint32_t GetIndexCount() const;
    // The i-th index of rawIndices (i below GetIndexCount()).
    uint32_t GetIndex(size_t i) const;
    // idx of the first bone with that name, or -1.
    int GetBoneIndex(const ke::string& boneName) const;
    ke::string GetDbgName() const override;
};

struct FullMeshAsset_Node
{
    tinystl::shared_ptr<Mesh> mesh;
    int materialIndex = -1;
    ke::Matrix4 localTransformMatrix{};
    ke::vector<FullMeshAsset_Node> childNodes;
};

class FullMeshAsset : public Object
{
    KE_REFLECTED_OBJECT()

public:
    FullMeshAsset_Node rootNode;
    ke::vector<tinystl::shared_ptr<Mesh>> meshes;
    ke::vector<tinystl::shared_ptr<MeshAnimation>> animations;
    ke::vector<tinystl::shared_ptr<Texture>> textures;
    ke::vector<ke::string> textureNames;
    ke::vector<TextureMeta> textureMetas;
    // Parallel to materialNames; owned by the asset.
    ke::vector<tinystl::shared_ptr<Material>> materials;
    ke::vector<ke::string> materialNames;
    // The stored fields of each material, parallel to materialNames; the
    // material objects are made from them by the importer.
    ke::vector<ke::string> materialYamls;

    // First mesh with that name, or empty.
    tinystl::shared_ptr<Mesh> FindMesh(const ke::string& meshName) const;
};
