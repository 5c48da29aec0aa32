// Round trips through the converter: a generated model is converted to its
// cache file and read back by the engine.

#include <string.h>
#include "GlbWriter.h"
#include "ContentSet.h"
#include "GltfImporter.h"
#include "MeshAssetWriter.h"
#include "KEngine/Resources/Animation.h"
#include "KEngine/GameObject.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Resources/MeshAssetReader.h"
#include "KEngine/Render/MeshRenderer.h"
#include "ResourceTestSupport.h"

namespace
{
    void CheckMatrix(const ke::Matrix4& engine, const kconvert::Matrix4& converter)
    {
        for (int i = 0; i < 16; ++i)
            CHECK(engine(i) == converter.m[i]);
    }

    void CheckNode(const FullMeshAsset& asset, const FullMeshAsset_Node& node, const kconvert::NodeRecord& record)
    {
        CheckMatrix(node.localTransformMatrix, record.localTransform);
        CHECK(node.materialIndex == record.materialIndex);
        if (record.meshIdx >= 0)
            CHECK(node.mesh == asset.meshes[size_t(record.meshIdx)]);
        else
            CHECK(!node.mesh);
        REQUIRE(node.childNodes.size() == record.children.size());
        for (size_t i = 0; i < record.children.size(); ++i)
            CheckNode(asset, node.childNodes[i], record.children[i]);
    }

    kconvert::ConvertedModel ConvertScene(const contentgen::GlbScene& scene)
    {
        std::vector<uint8_t> glb;
        std::string error;
        REQUIRE(contentgen::WriteGlb(scene, glb, error));
        kconvert::ConvertedModel model;
        REQUIRE(kconvert::ConvertGlb(glb.data(), glb.size(), model, error));
        return model;
    }
}

TEST_CASE("Generated models converted to the cache read back equal", "[resources][convert]")
{
    const contentgen::GlbScene scenes[] = {contentgen::BoxScene(), contentgen::CharacterScene()};
    for (const contentgen::GlbScene& scene : scenes)
    {
        const kconvert::ConvertedModel model = ConvertScene(scene);
        const kconvert::MeshAssetContent& content = model.content;
        std::vector<uint8_t> file;
        std::string error;
        REQUIRE(kconvert::WriteMeshAssetFile(content, file, error));
        BinaryBuffer buffer;
        buffer.Write(file.data(), file.size());
        FullMeshAsset asset;
        REQUIRE(ReadMeshAssetFile(buffer, asset, "models/generated.glb"));

        REQUIRE(asset.meshes.size() == content.meshes.size());
        for (size_t m = 0; m < content.meshes.size(); ++m)
        {
            const kconvert::MeshRecord& record = content.meshes[m];
            const Mesh& mesh = *asset.meshes[m];
            INFO("mesh " << record.name);
            CHECK(mesh.name == record.name.c_str());
            CHECK(mesh.bytesPerIndex == record.bytesPerIndex);
            REQUIRE(mesh.GetVertexCount() == record.numVertices);
            REQUIRE(mesh.rawVertices.size() == record.vertices.size());
            CHECK(memcmp(mesh.rawVertices.data(), record.vertices.data(), record.vertices.size()) == 0);
            REQUIRE(mesh.rawIndices.size() == record.indices.size());
            CHECK(memcmp(mesh.rawIndices.data(), record.indices.data(), record.indices.size()) == 0);
            const float aabb[6] = {mesh.aabb.min.x, mesh.aabb.min.y, mesh.aabb.min.z,
                                   mesh.aabb.max.x, mesh.aabb.max.y, mesh.aabb.max.z};
            for (int i = 0; i < 6; ++i)
                CHECK(aabb[i] == record.aabb[i]);
            REQUIRE(mesh.bones.size() == record.bones.size());
            for (size_t b = 0; b < record.bones.size(); ++b)
            {
                CHECK(mesh.bones[b].name == record.bones[b].name.c_str());
                CHECK(mesh.bones[b].idx == record.bones[b].idx);
                CHECK(mesh.bones[b].parentBoneIdx == record.bones[b].parentBoneIdx);
                CheckMatrix(mesh.bones[b].offset, record.bones[b].offset);
                CheckMatrix(mesh.bones[b].initialLocal, record.bones[b].initialLocal);
            }
        }

        // The decoded positions are the scene's within half-float precision (same vertex order).
        const contentgen::MeshData& source = scene.meshes[0].data;
        const Mesh& first = *asset.meshes[0];
        if (first.GetVertexCount() == source.VertexCount())
        {
            for (uint32_t i = 0; i < first.GetVertexCount(); ++i)
            {
                float position[4];
                kgfx::vertexUnpack(position, kgfx::Attrib::Position, first.layout, first.rawVertices.data(), i);
                for (int c = 0; c < 3; ++c)
                    CHECK(position[c] == Approx(source.positions[i * 3 + size_t(c)]).margin(2e-3));
            }
        }

        REQUIRE(asset.animations.size() == content.animations.size());
        for (size_t a = 0; a < content.animations.size(); ++a)
        {
            const kconvert::AnimationRecord& record = content.animations[a];
            const MeshAnimation& clip = *asset.animations[a];
            CHECK(clip.name == record.name.c_str());
            REQUIRE(clip.channelNames.size() == record.channels.size());
            for (size_t c = 0; c < record.channels.size(); ++c)
            {
                CHECK(clip.channelNames[c] == record.channels[c].boneName.c_str());
                REQUIRE(clip.channelKeyframes[c].size() == record.channels[c].keyframes.size());
                CHECK(memcmp(clip.channelKeyframes[c].data(), record.channels[c].keyframes.data(),
                             record.channels[c].keyframes.size() * sizeof(AnimationKeyframe)) == 0);
            }
        }
        CheckNode(asset, asset.rootNode, content.rootNode);
        REQUIRE(asset.textureNames.size() == content.textures.size());
        REQUIRE(asset.materialNames.size() == content.materials.size());
        for (size_t t = 0; t < content.textures.size(); ++t)
            CHECK(asset.textureNames[t] == content.textures[t].name.c_str());
        for (size_t i = 0; i < content.materials.size(); ++i)
            CHECK(asset.materialYamls[i] == content.materials[i].yaml.c_str());
    }
}

TEST_CASE("The generated character's walk poses its skeleton", "[resources][convert]")
{
    const kconvert::ConvertedModel model = ConvertScene(contentgen::CharacterScene());
    std::vector<uint8_t> file;
    std::string error;
    REQUIRE(kconvert::WriteMeshAssetFile(model.content, file, error));
    BinaryBuffer buffer;
    buffer.Write(file.data(), file.size());
    FullMeshAsset asset;
    REQUIRE(ReadMeshAssetFile(buffer, asset, "models/character.glb"));
    REQUIRE_FALSE(asset.animations.empty());
    tinystl::shared_ptr<Mesh> skinned;
    for (const tinystl::shared_ptr<Mesh>& mesh : asset.meshes)
        if (!mesh->bones.empty())
            skinned = mesh;
    REQUIRE(skinned);

    tinystl::shared_ptr<GameObject> go = tinystl::make_shared<GameObject>();
    tinystl::shared_ptr<MeshRenderer> renderer = tinystl::make_shared<MeshRenderer>();
    renderer->mesh = skinned;
    go->AddComponent(renderer);
    tinystl::shared_ptr<Animator> animatorPtr = tinystl::make_shared<Animator>();
    go->AddComponent(animatorPtr);
    Animator& animator = *animatorPtr;
    animator.defaultAnimation = asset.animations[0];
    animator.OnEnable();
    // In the rest pose every skinning matrix is the identity.
    for (size_t b = 0; b < skinned->bones.size(); ++b)
        for (int i = 0; i < 16; ++i)
            CHECK(renderer->bonesFinalMatrices[size_t(skinned->bones[b].idx)](i) ==
                  Approx(ke::Matrix4::Identity()(i)).margin(1e-4));
    animator.Step(0.25);
    bool moved = false;
    for (size_t b = 0; b < skinned->bones.size(); ++b)
        for (int i = 0; i < 16; ++i)
            moved |= fabsf(renderer->bonesFinalMatrices[size_t(skinned->bones[b].idx)](i) -
                           ke::Matrix4::Identity()(i)) > 1e-3f;
    CHECK(moved);
}
