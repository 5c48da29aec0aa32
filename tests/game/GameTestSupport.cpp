/*
 * Supplies two ways to run game code in a test: an Arena, which steps a bare scene by hand, and a
 * RunningGame, which boots the whole engine in a folder of converted assets. Both work on state
 * the process shares, namely the working directory, the mounted folders, the type registry, the
 * clock and the log handlers, so the order of set-up and tear-down matters throughout. An Arena
 * enters its folder, loads physics settings, mounts bullet settings if given and then starts its
 * scene. A RunningGame empties the type registry before its engine starts and fills it again after
 * the engine has terminated.
 */
#include "GameTestSupport.h"

#include <algorithm>

#include <fstream>
#include <unistd.h>
#include "AssetConverter.h"
#include "ContentSet.h"
#include "Gloamrun/Health.h"
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/KTime.h"

void EnsureTypesRegistered()
{
    // An engine run earlier in the process empties the registry by name when it terminates.
    GameLibraryStaticStorage& storage = GameLibraryStaticStorage::Get();
    // One type stands for the whole registry: if PhysicsSettings is found by name, the registry
    // counts as filled and Init is skipped, so repeated calls do no harm.
    if (!storage.GetSerializationInfoStorage().GetTypeByName(ke::string("PhysicsSettings")))
        storage.Init();
}

tinystl::shared_ptr<PhysicsSettings> LoadShippedPhysicsSettings()
{
    LoadingDatabase loading;
    PhysfsMount(ke::string(KELMIR_GAME_ASSETS_SOURCE), ke::string("assets"));
    // The part after `$` picks the object inside the asset file. The returned pointer shares
    // ownership, so the settings outlive the local database.
    tinystl::shared_ptr<PhysicsSettings> settings =
        loading.db.Load<PhysicsSettings>(ke::string_view("resources/settings.asset$PhysicsSettings"));
    REQUIRE(settings);
    return settings;
}

namespace
{
    // Removes the process's folders at exit.
    struct ProcessFolders
    {
        std::vector<std::filesystem::path> folders;
        ~ProcessFolders()
        {
            // The overload with an error code doesn't throw on a failed removal; an exception
            // leaving this destructor would end the process.
            std::error_code ignored;
            for (const std::filesystem::path& folder : folders)
                std::filesystem::remove_all(folder, ignored);
        }
    };
}

// The id is added to the last path component, not as a subfolder: base "x/arena" in process 4321
// gives "x/arena-4321". The folder is registered for removal at exit but isn't created here.
std::filesystem::path ProcessFolder(const std::filesystem::path& base)
{
    static ProcessFolders owned;
    std::filesystem::path folder = base;
    folder += "-" + std::to_string(getpid());
    // Repeated calls for one base yield the same path, which is listed once.
    if (std::find(owned.folders.begin(), owned.folders.end(), folder) == owned.folders.end())
        owned.folders.push_back(folder);
    return folder;
}

std::filesystem::path ArenaFolder()
{
    return ProcessFolder(std::filesystem::path(KELMIR_GAME_TEST_SCRATCH) / "arena");
}

WorkingFolder::WorkingFolder(const std::filesystem::path& folder) : previous(std::filesystem::current_path())
{
    // Entering a folder that doesn't exist throws, so it is created first; an existing one is left
    // as it is.
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
}

WorkingFolder::~WorkingFolder()
{
    std::filesystem::current_path(previous);
}

namespace
{
    // A new folder per call and process: a folder mounted once keeps its place in the search path,
    // so each arena's settings go in front of every tree mounted before, and test processes run
    // side by side.
    void MountBulletSystemSettings(const std::string& yaml)
    {
        static int arenas = 0;
        const std::filesystem::path tree = std::filesystem::path(KELMIR_GAME_TEST_SCRATCH) /
                                           ("bullet-arena-" + std::to_string(getpid()) + "-" + std::to_string(++arenas));
        // Process ids recur, so a tree of the same name may remain from an earlier run.
        std::filesystem::remove_all(tree);
        std::filesystem::create_directories(tree / "resources");
        // The unnamed stream closes at the end of this statement, so the document is complete
        // before its tree is mounted.
        std::ofstream(tree / "resources/bulletSystemSettings.asset", std::ios::binary) << yaml;
        PhysfsMount(ke::string(tree.string().c_str()), ke::string("assets"));
    }
}

// Each line is indented by two spaces and ends in a newline, because BulletSettingsYaml pastes
// these texts directly under a block header and in front of the next one.
const char* const kArenaPlayerBullets = "  radius: 0.05\n  damage: 20\n  impulse: 2\n  lifeTime: 2\n";
const char* const kArenaParticles =
    "  radius: 0.03\n  hasColision: false\n  applyGravity: true\n  lifeTimeToScale: true\n  lifeTime: 0.6\n";

// Both field texts must end in a newline, or the next header would join their last line. The
// document numbers its objects itself: $1 is the player's bullets, $2 and $3 the particles, $4 and
// $5 the hole, $6 to $8 the light.
std::string BulletSettingsYaml(const std::string& playerFields, const std::string& particleFields, bool withLight)
{
    std::string yaml = "BulletSystemSettings$0:\n"
                       "  bulletSettings: $1\n"
                       "  bulletDamageParticleSettings: $2\n"
                       "  bloodParticle: $3\n"
                       "  bulletHole: $4\n"
                       "BulletSettings$1:\n" +
                       playerFields + (withLight ? "  light: $6\n" : "") + "BulletSettings$2:\n" + particleFields +
                       "BulletSettings$3:\n" + particleFields +
                       "Prefab$4:\n"
                       "  tag: hole\n"
                       "  components: [$5]\n"
                       "Transform$5: {}\n";
    // Governed by the same flag as the reference to $6 above, so that reference and the object it
    // names appear together.
    if (withLight)
        yaml += "GameObject$6:\n"
                "  tag: bulletLight\n"
                "  components: [$7, $8]\n"
                "Transform$7: {}\n"
                "PointLight$8: {}\n";
    return yaml;
}

// Members are built in the order the class declares them, so the working directory is set before
// physics, the database and the scene manager exist.
Arena::Arena() : folder(ArenaFolder()), physics(LoadShippedPhysicsSettings())
{
    StartScene();
}

Arena::Arena(const std::string& bulletSystemSettingsYaml)
    : folder(ArenaFolder()), physics(LoadShippedPhysicsSettings())
{
    // The settings must be mounted before the scene starts, since its BulletSystem reads them at
    // that moment.
    MountBulletSystemSettings(bulletSystemSettingsYaml);
    resources = std::make_unique<Resources>();
    StartScene();
}

void Arena::StartScene()
{
    SceneManager::LoadScene(SceneManager::LoadSceneParams(tinystl::make_shared<Scene>()));
    // The manager is updated between the load request and the read of the current scene. If a
    // REQUIRE below throws, this destructor won't run, but the members already built are still
    // destroyed, which restores the working directory.
    manager.Update();
    scene = SceneManager::GetCurrentScene();
    REQUIRE(scene);
    REQUIRE(scene->physicsWorld);
}

Arena::~Arena()
{
    // The arena's own reference goes first, so it doesn't keep the scene alive through the
    // manager's shutdown. Resources go after that, and the working directory returns last, as
    // `folder` is the first member declared.
    scene.reset();
    manager.PreTerm();
    resources.reset();
}

void Arena::Step(int steps, int32_t updatesPerSecond)
{
    for (int i = 0; i < steps; ++i)
    {
        // The clock moves first, so the scene's update sees the time of this step. At the default
        // 60 updates per second, Step(120) covers 2 seconds.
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
    // Placed before it joins the scene, so it is never there at another position.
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
    // Without gravity the dummy stays at `center` until something pushes it.
    dummy.configure = [](RigidBody& body) { body.gravityFactor = 0.0f; };
    const tinystl::shared_ptr<RigidBody> body = AddBody(*scene, dummy);
    auto health = tinystl::make_shared<Health>();
    health->amount = amount;
    body->gameObject()->AddComponent(health);
    return health;
}

std::filesystem::path PrepareGameAssets(const std::string& name, const std::function<void(const std::filesystem::path&)>& edit)
{
    return FillGameAssets(ProcessFolder(std::filesystem::path(KELMIR_GAME_ASSETS_COPY) / name), edit);
}

std::filesystem::path PrepareKeptGameAssets(const std::string& name)
{
    // The path has no process id, so two processes must not fill the same name at once: each call
    // begins by deleting the folder.
    return FillGameAssets(std::filesystem::path(KELMIR_GAME_ASSETS_COPY) / name, {});
}

std::filesystem::path FillGameAssets(const std::filesystem::path& copy, const std::function<void(const std::filesystem::path&)>& edit)
{
    namespace fs = std::filesystem;
    const fs::path source = KELMIR_GAME_ASSETS_SOURCE;
    fs::remove_all(copy);
    fs::create_directories(copy);
    for (const fs::directory_entry& entry : fs::directory_iterator(source))
    {
        const std::string name = entry.path().filename().string();
        if (name != "library" && name != "temp" && name != "settings.yaml" && name != "dbgvars.yaml")
            fs::copy(entry.path(), copy / name, fs::copy_options::recursive);
    }

    std::vector<contentgen::GeneratedFile> files;
    std::string error;
    int written = 0;
    INFO(error);
    REQUIRE(contentgen::GenerateContent(files, error));
    REQUIRE(contentgen::WriteContent(copy, files, written, error));
    // Runs on the generated sources, so its changes are what gets converted. An empty function is
    // allowed and skipped, as calling one would throw.
    if (edit)
        edit(copy);

    kconvert::ConvertOptions options;
    options.assetsRoot = copy;
    options.cacheRoot = copy / "library";
    const kconvert::ConvertSummary summary = kconvert::AssetConverter(options).Run();
    REQUIRE(summary.failed == 0);
    REQUIRE(summary.converted > 0);
    return copy;
}

ErrorCapture::ErrorCapture()
{
    // Registered by address, so the capture has to stay where it was built until its destructor
    // takes it out.
    logHandlers.push_back(this);
}

ErrorCapture::~ErrorCapture()
{
    for (size_t i = 0; i < logHandlers.size(); ++i)
        if (logHandlers[i] == this)
            logHandlers.erase(logHandlers.begin() + i);
}

void ErrorCapture::Log(LogLevel level, const char* text)
{
    // Levels other than these two are dropped. The text is copied into a string, so the caller's
    // buffer may be reused afterwards.
    if (level == LogLevel::Error)
        errors.push_back(text);
    else if (level == LogLevel::Warning)
        warnings.push_back(text);
}

namespace
{
    uint64_t FrozenTicks()
    {
        return 1000;
    }
}

RunningGame::RunningGame(const std::filesystem::path& folder, const std::vector<std::string>& keys, bool frozen)
    : previous(std::filesystem::current_path()), frozenClock(frozen)
{
    std::filesystem::current_path(folder);
    if (frozenClock)
        TimeClock::SetTickSource(FrozenTicks);
    // The engine reads key=value arguments only before the first switch.
    std::vector<const char*> argv = {"Kelmir", "headless=true"};
    for (const std::string& key : keys)
        argv.push_back(key.c_str());
    argv.insert(argv.end(), {"--setcfg", "enableSettingsSave", "false"});
    // The engine fills the registry itself and empties it when it terminates; the fixtures of
    // earlier tests may have filled it already (a second fill registers every importer twice).
    GameLibraryStaticStorage::Get().Term();
    // The result is stored, not required, so a test can also examine a start that fails.
    started = engine.Initialize(int(argv.size()), argv.data());
}

RunningGame::~RunningGame()
{
    // Called by hand because the member itself is destroyed after this body, too late for the
    // registry to be filled again behind it.
    engine.Terminate();
    // Back as the fixtures of later tests expect it.
    GameLibraryStaticStorage::Get().Init();
    if (frozenClock)
        TimeClock::SetTickSource(nullptr);
    std::filesystem::current_path(previous);
}

void RunningGame::Frames(int count)
{
    // An engine whose start failed is never stepped.
    REQUIRE(started);
    for (int i = 0; i < count; ++i)
        engine.MainLoopTick(true);
}
