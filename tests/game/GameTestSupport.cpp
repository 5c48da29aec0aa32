#include "GameTestSupport.h"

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

Arena::Arena() : folder(std::filesystem::path(KELMIR_GAME_TEST_SCRATCH) / "arena"), physics(LoadShippedPhysicsSettings())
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
}

void Arena::Step(int steps)
{
    for (int i = 0; i < steps; ++i)
    {
        TimeClock::Update(ClockSettings{1.0f, 60});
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
