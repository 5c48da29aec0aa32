#pragma once
// Fixtures of the game tests: the shipped physics settings, an arena scene made current and
// stepped at 60 fixed steps per second (clock, components, scene systems, then the world), and
// the game itself running on a converted copy of its asset tree.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <TINYSTL/shared_ptr.h>
#include "LoadingDatabase.h"
#include "PhysicsTestSupport.h"
#include "KEngine/Engine.h"
#include "KEngine/Logging.h"
#include "KEngine/Resources/Resources.h"
#include "KEngine/SceneManager.h"

class Health;

// The `PhysicsSettings` of the game's own "resources/settings.asset", read from the source tree.
tinystl::shared_ptr<PhysicsSettings> LoadShippedPhysicsSettings();

// `base` with this process's id appended, removed when the process ends: ctest runs the cases of
// one executable side by side, each in its own process.
std::filesystem::path ProcessFolder(const std::filesystem::path& base);
// The folder arenas run in (and read their input records from).
std::filesystem::path ArenaFolder();

// Makes the folder the working directory while it lives, creating it first.
class WorkingFolder
{
public:
    explicit WorkingFolder(const std::filesystem::path& folder);
    ~WorkingFolder();

private:
    std::filesystem::path previous;
};

// A "bulletSystemSettings.asset" document: the three pools and a bullet hole (a prefab tagged
// "hole" with only a transform). The player's bullets take playerFields, both particle pools
// particleFields (lines of "  key: value"); with a light, player bullets carry a PointLight.
std::string BulletSettingsYaml(const std::string& playerFields, const std::string& particleFields, bool withLight);
// Player bullets and particles as the game tunes them, without content.
extern const char* const kArenaPlayerBullets;
extern const char* const kArenaParticles;

class Arena
{
public:
    // The process's physics system on the shipped layers; an empty scene made current, run in a
    // folder of the build tree (a scene loaded for play records its input into "temp/").
    Arena();
    // The same, with the Resources system and "resources/bulletSystemSettings.asset" holding the
    // given document, read by the scene's BulletSystem when the scene starts.
    explicit Arena(const std::string& bulletSystemSettingsYaml);
    ~Arena();

    // One fixed step per count: the clock advances, then the scene updates.
    void Step(int steps = 1, int32_t updatesPerSecond = 60);
    // A static wall box on "staticGeom".
    tinystl::shared_ptr<RigidBody> AddWall(ke::Vector3 center, ke::Vector3 size);
    // A game object with only a transform, added to the scene.
    tinystl::shared_ptr<GameObject> AddObject(ke::Vector3 position, const char* tag = "");
    // A dynamic sphere of radius 0.5 on "enemy" without gravity, with a Health of `amount`.
    tinystl::shared_ptr<Health> AddDummy(ke::Vector3 center, int32_t amount);

    WorkingFolder folder;
    ScopedPhysics physics;
    // Copies the loaded scene and spawned prefabs.
    LoadingDatabase database;
    // Only in an arena given bullet settings.
    std::unique_ptr<Resources> resources;
    SceneManager manager;
    tinystl::shared_ptr<Scene> scene;

private:
    void StartScene();
};

// The game's asset tree without what a run writes into it, with its generated content and its
// converted cache, as a fresh folder of the build tree named for the test (tests run side by
// side), this process's own (ProcessFolder). `edit` may change the copy's sources after
// generation and before conversion.
std::filesystem::path PrepareGameAssets(const std::string& name = "game",
                                        const std::function<void(const std::filesystem::path&)>& edit = {});
// The same in a folder that outlives the process, for cases that hand their copy on to the next.
std::filesystem::path PrepareKeptGameAssets(const std::string& name);
// Fills `copy` as PrepareGameAssets does.
std::filesystem::path FillGameAssets(const std::filesystem::path& copy,
                                     const std::function<void(const std::filesystem::path&)>& edit);

// Records the Error and Warning lines logged while it lives.
class ErrorCapture : public LogHandler
{
public:
    ErrorCapture();
    ~ErrorCapture();
    void Log(LogLevel level, const char* text) override;

    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

// The engine started headless in the folder with the game's own configuration, as `make run`
// starts it, and the given "key=value" arguments; terminated at scope end. Nothing steps an
// engine whose start failed. With a frozen clock every frame runs exactly one fixed step.
class RunningGame
{
public:
    explicit RunningGame(const std::filesystem::path& folder, const std::vector<std::string>& keys = {},
                         bool frozenClock = false);
    ~RunningGame();
    void Frames(int count);

    std::filesystem::path previous;
    Engine engine;
    bool started = false;
    bool frozenClock = false;
};
