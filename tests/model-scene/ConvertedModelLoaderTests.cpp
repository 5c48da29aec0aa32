// The loader over a generated character converted to the cache and read back by the engine.

#include <algorithm>
#include <math.h>
#include <string>
#include <vector>
#include "ContentSet.h"
#include "GlbWriter.h"
#include "GltfImporter.h"
#include "MeshAssetWriter.h"
#include "KEngine/Resources/Animation.h"
#include "KEngine/BinaryBuffer.h"
#include "KEngine/Resources/BlenderSceneLoader.h"
#include "KEngine/Resources/MeshAssetReader.h"
#include "KEngine/Physics/MeshCollider.h"
#include "KEngine/Physics/PhysicsSystem.h"
#include "KEngine/Physics/RigidBody.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/MeshRenderer.h"
#include "KEngine/Transform.h"
#include "ModelSceneTestSupport.h"

using namespace model_scene_test;

namespace
{
    // Takes the generated scene through each stage in turn: GLB bytes, converted model, asset file
    // bytes, then the engine's own reader. Each stage has its own REQUIRE, so a failure stops at
    // the stage that caused it and no later stage runs on half-made data.
    tinystl::shared_ptr<FullMeshAsset> ReadConvertedCharacter()
    {
        std::vector<uint8_t> glb;
        std::string error;
        REQUIRE(contentgen::WriteGlb(contentgen::CharacterScene(), glb, error));
        kconvert::ConvertedModel model;
        REQUIRE(kconvert::ConvertGlb(glb.data(), glb.size(), model, error));
        std::vector<uint8_t> file;
        REQUIRE(kconvert::WriteMeshAssetFile(model.content, file, error));
        BinaryBuffer buffer;
        buffer.Write(file.data(), file.size());
        tinystl::shared_ptr<FullMeshAsset> asset = tinystl::make_shared<FullMeshAsset>();
        REQUIRE(ReadMeshAssetFile(buffer, *asset, "models/character.glb"));
        return asset;
    }

    // Counts the node itself plus its whole subtree, so a leaf gives 1 and a root with two leaves
    // gives 3.
    size_t CountNodes(const FullMeshAsset_Node& node)
    {
        size_t count = 1;
        for (const FullMeshAsset_Node& child : node.childNodes)
            count += CountNodes(child);
        return count;
    }
}

TEST_CASE("The loader brings a converted character to life", "[model-scene][loader][convert]")
{
    tinystl::shared_ptr<FullMeshAsset> asset = ReadConvertedCharacter();
    REQUIRE_FALSE(asset->animations.empty());
    REQUIRE_FALSE(asset->materialNames.empty());
    // If several meshes have bones, the last one is kept; the object lookup below relies on its
    // name.
    tinystl::shared_ptr<Mesh> skinned;
    for (const tinystl::shared_ptr<Mesh>& mesh : asset->meshes)
        if (!mesh->bones.empty())
            skinned = mesh;
    REQUIRE(skinned);

    // The engine's physics system builds the static mesh shapes.
    PhysicsSystem physics;
    // The physics system is declared before the scene, so it is destroyed after it and outlives
    // the bodies made there.
    REQUIRE(PhysicsSystem::GetInternal() == &physics);
    tinystl::shared_ptr<Scene> scene = MakeInitedScene();
    tinystl::shared_ptr<GameObject> owner = MakePlacedObject("loader");
    tinystl::shared_ptr<BlenderSceneLoader> loader = tinystl::make_shared<BlenderSceneLoader>();
    // The asset must be set before the object joins the scene, because the created objects are
    // checked straight after AddGameObject, with no update between.
    loader->scene = asset;
    owner->AddComponent(loader);
    scene->AddGameObject(owner);

    // One object is expected per node, and the count includes the root node.
    CHECK(loader->createdObjects.size() == CountNodes(asset->rootNode));
    tinystl::shared_ptr<GameObject> character;
    for (const tinystl::shared_ptr<GameObject>& go : loader->createdObjects)
        if (go->tag == skinned->name)
            character = go;
    REQUIRE(character);
    tinystl::shared_ptr<MeshRenderer> renderer = character->GetComponent<MeshRenderer>();
    tinystl::shared_ptr<Animator> animator = character->GetComponent<Animator>();
    REQUIRE(renderer);
    REQUIRE(animator);
    // The importer made the model's materials: the renderer draws with the model's own one.
    REQUIRE(asset->materials.size() == asset->materialNames.size());
    CHECK(renderer->material);
    // Compares shared pointers, so an equal copy of a material would not pass; it must be one of
    // the asset's own.
    CHECK(std::find(asset->materials.begin(), asset->materials.end(), renderer->material) != asset->materials.end());
    CHECK(renderer->addedToRenderers);
    CHECK(animator->currentAnimation == asset->animations[0]);
    // The static body is made from the mesh's triangles in the scene's physics world.
    CHECK(character->GetComponent<RigidBody>()->HasBody());

    // Rest pose: identity skinning; the walk moves the bones.
    bool moved = false;
    // Matrices are looked up by the bone's idx, not by its place in the list. The absolute margin
    // is needed because most identity elements are 0, where a purely relative tolerance shrinks to
    // almost nothing.
    for (const Mesh::BoneInfo& bone : skinned->bones)
        for (int i = 0; i < 16; ++i)
            CHECK(renderer->bonesFinalMatrices[size_t(bone.idx)](i) == Approx(ke::Matrix4::Identity()(i)).margin(1e-4));
    animator->Step(0.25);
    // One changed element in one bone is enough. The threshold of 1e-3 is ten times the rest pose
    // margin, so a deviation accepted above cannot count as movement here.
    for (const Mesh::BoneInfo& bone : skinned->bones)
        for (int i = 0; i < 16; ++i)
            moved |= fabsf(renderer->bonesFinalMatrices[size_t(bone.idx)](i) - ke::Matrix4::Identity()(i)) > 1e-3f;
    CHECK(moved);
    scene->Term();
}
