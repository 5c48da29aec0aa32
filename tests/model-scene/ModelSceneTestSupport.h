#pragma once
// Fixtures of the model scene tests: skinned meshes and scenes built in code.

#include <TINYSTL/shared_ptr.h>
#include "TestSupport.h"
#include "KEngine/GameObject.h"
#include "KEngine/Math/Matrix.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Scene.h"

namespace model_scene_test
{
    // Registers every statically recorded type by name (once per process).
    void EnsureTypesRegistered();
    tinystl::shared_ptr<Scene> MakeInitedScene();
    ke::Matrix4 Translation(float x, float y, float z);
    // A mesh named `name` with `boneCount` bones, each the child of the one before and one unit
    // above it.
    tinystl::shared_ptr<Mesh> MakeMesh(const char* name, int boneCount = 0);
    // An object with a Transform.
    tinystl::shared_ptr<GameObject> MakePlacedObject(const char* tag = "");
}
