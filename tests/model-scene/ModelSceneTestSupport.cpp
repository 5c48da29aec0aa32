/*
 * Builds the small scenes, objects and meshes that the model scene tests work on. Types are
 * registered before a scene is made, and the scene is returned already initialised, so a test can
 * add objects at once and calls Term itself when done. Meshes get names and a bone chain but no
 * vertices.
 */
#include "ModelSceneTestSupport.h"

#include <stdio.h>
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Transform.h"

namespace model_scene_test
{
    void EnsureTypesRegistered()
    {
        // The static keeps the first result, so a failed registration fails every later caller
        // too.
        static bool registered = GameLibraryStaticStorage::Get().Init();
        REQUIRE(registered);
    }

    tinystl::shared_ptr<Scene> MakeInitedScene()
    {
        EnsureTypesRegistered();
        tinystl::shared_ptr<Scene> scene = tinystl::make_shared<Scene>();
        scene->Init(false);
        return scene;
    }

    ke::Matrix4 Translation(float x, float y, float z)
    {
        ke::Matrix4 m = ke::Matrix4::Identity();
        // Elements 12 to 14 hold the translation.
        m(12) = x;
        m(13) = y;
        m(14) = z;
        return m;
    }

    tinystl::shared_ptr<Mesh> MakeMesh(const char* name, int boneCount)
    {
        tinystl::shared_ptr<Mesh> mesh = tinystl::make_shared<Mesh>();
        mesh->name = name;
        for (int i = 0; i < boneCount; ++i)
        {
            Mesh::BoneInfo bone;
            char boneName[16];
            // Sixteen bytes hold "Bone", any 32-bit int and the terminator.
            snprintf(boneName, sizeof(boneName), "Bone%d", i);
            bone.name = boneName;
            bone.idx = i;
            // Bone 0 gets parent -1 and is the root; each parent precedes its child.
            bone.parentBoneIdx = i - 1;
            bone.initialLocal = Translation(0.0f, 1.0f, 0.0f);
            bone.offset = ke::Matrix4::Identity();
            mesh->bones.push_back(bone);
        }
        return mesh;
    }

    tinystl::shared_ptr<GameObject> MakePlacedObject(const char* tag)
    {
        tinystl::shared_ptr<GameObject> go = tinystl::make_shared<GameObject>();
        go->tag = tag;
        go->AddComponent(tinystl::make_shared<Transform>());
        return go;
    }
}
