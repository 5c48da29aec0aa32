#pragma once
// Fixtures of the game tests: the shipped physics settings, and an arena scene made current and
// stepped at 60 fixed steps per second (clock, components, scene systems, then the world).

#include <filesystem>
#include <TINYSTL/shared_ptr.h>
#include "LoadingDatabase.h"
#include "PhysicsTestSupport.h"
#include "KEngine/SceneManager.h"

// The `PhysicsSettings` of the game's own "resources/settings.asset", read from the source tree.
tinystl::shared_ptr<PhysicsSettings> LoadShippedPhysicsSettings();

// Makes the folder the working directory while it lives, creating it first.
class WorkingFolder
{
public:
    explicit WorkingFolder(const std::filesystem::path& folder);
    ~WorkingFolder();

private:
    std::filesystem::path previous;
};

class Arena
{
public:
    // The process's physics system on the shipped layers; an empty scene made current, run in a
    // folder of the build tree (a scene loaded for play records its input into "temp/").
    Arena();
    ~Arena();

    // One fixed step per count: the clock advances, then the scene updates.
    void Step(int steps = 1);
    // A static wall box on "staticGeom".
    tinystl::shared_ptr<RigidBody> AddWall(ke::Vector3 center, ke::Vector3 size);
    // A game object with only a transform, added to the scene.
    tinystl::shared_ptr<GameObject> AddObject(ke::Vector3 position, const char* tag = "");

    WorkingFolder folder;
    ScopedPhysics physics;
    // Copies the loaded scene and spawned prefabs.
    LoadingDatabase database;
    SceneManager manager;
    tinystl::shared_ptr<Scene> scene;
};
