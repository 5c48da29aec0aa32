#include "GameTestSupport.h"

#include <fstream>
#include "Gloamrun/Health.h"
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/KTime.h"

void EnsureTypesRegistered()
{
    // An engine run earlier in the process empties the registry by name when it terminates.
    GameLibraryStaticStorage& storage = GameLibraryStaticStorage::Get();
    if (!storage.GetSerializationInfoStorage().GetTypeByName(ke::string("PhysicsSettings")))
        storage.Init();
}

tinystl::shared_ptr<PhysicsSettings> LoadShippedPhysicsSettings()
{
    LoadingDatabase loading;
    PhysfsMount(ke::string(KELMIR_GAME_ASSETS_SOURCE), ke::string("assets"));
    tinystl::shared_ptr<PhysicsSettings> settings =
        loading.db.Load<PhysicsSettings>(ke::string_view("resources/settings.asset$PhysicsSettings"));
    REQUIRE(settings);
    return settings;
}

WorkingFolder::WorkingFolder(const std::filesystem::path& folder) : previous(std::filesystem::current_path())
{
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
}

WorkingFolder::~WorkingFolder()
{
    std::filesystem::current_path(previous);
}

namespace
{
    // A new folder per call: a folder mounted once keeps its place in the search path, so each
    // arena's settings go in front of every tree mounted before.
    void MountBulletSystemSettings(const std::string& yaml)
    {
        static int arenas = 0;
        const std::filesystem::path tree =
            std::filesystem::path(KELMIR_GAME_TEST_SCRATCH) / ("bullet-arena-" + std::to_string(++arenas));
        std::filesystem::remove_all(tree);
        std::filesystem::create_directories(tree / "resources");
        std::ofstream(tree / "resources/bulletSystemSettings.asset", std::ios::binary) << yaml;
        PhysfsMount(ke::string(tree.string().c_str()), ke::string("assets"));
    }
}

Arena::Arena() : folder(std::filesystem::path(KELMIR_GAME_TEST_SCRATCH) / "arena"), physics(LoadShippedPhysicsSettings())
{
    StartScene();
}

Arena::Arena(const std::string& bulletSystemSettingsYaml)
    : folder(std::filesystem::path(KELMIR_GAME_TEST_SCRATCH) / "arena"), physics(LoadShippedPhysicsSettings())
{
    MountBulletSystemSettings(bulletSystemSettingsYaml);
    resources = std::make_unique<Resources>();
    StartScene();
}

void Arena::StartScene()
{
    SceneManager::LoadScene(SceneManager::LoadSceneParams(tinystl::make_shared<Scene>()));
    manager.Update();
    scene = SceneManager::GetCurrentScene();
    REQUIRE(scene);
    REQUIRE(scene->physicsWorld);
}

Arena::~Arena()
{
    scene.reset();
    manager.PreTerm();
    resources.reset();
}

void Arena::Step(int steps, int32_t updatesPerSecond)
{
    for (int i = 0; i < steps; ++i)
    {
        TimeClock::Update(ClockSettings{1.0f, updatesPerSecond});
        scene->Update();
    }
}

tinystl::shared_ptr<RigidBody> Arena::AddWall(ke::Vector3 center, ke::Vector3 size)
{
    BodyDesc wall;
    wall.position = center;
    wall.isStatic = true;
    wall.layer = "staticGeom";
    wall.colliders = {Box(size)};
    return AddBody(*scene, wall);
}

tinystl::shared_ptr<GameObject> Arena::AddObject(ke::Vector3 position, const char* tag)
{
    auto object = tinystl::make_shared<GameObject>();
    object->tag = tag;
    auto transform = tinystl::make_shared<Transform>();
    transform->SetPosition(position);
    object->AddComponent(transform);
    scene->AddGameObject(object);
    return object;
}

tinystl::shared_ptr<Health> Arena::AddDummy(ke::Vector3 center, int32_t amount)
{
    BodyDesc dummy;
    dummy.position = center;
    dummy.layer = "enemy";
    dummy.colliders = {Sphere(0.5f)};
    dummy.configure = [](RigidBody& body) { body.gravityFactor = 0.0f; };
    const tinystl::shared_ptr<RigidBody> body = AddBody(*scene, dummy);
    auto health = tinystl::make_shared<Health>();
    health->amount = amount;
    body->gameObject()->AddComponent(health);
    return health;
}
