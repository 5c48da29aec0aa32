/*
 * Drives the scene manager through loading, replacing, pausing, unloading and shutdown. Requests
 * go through static SceneManager functions and take effect only when the fixture's manager runs
 * Update, so each test follows the pattern of request, Update, then checks. The fixture records
 * event names in order, and tests clear that record before the step they want to observe. Scenes
 * come from files in the asset fixture's tree.
 */
#include "AssetTestSupport.h"

#include "KEngine/GameObject.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"

namespace
{
    // A scene manager over the fixture tree, with its events recorded.
    struct ManagerFixture : AssetFixture
    {
        // Members are destroyed in reverse order, so events goes before manager, and the
        // AssetFixture base with its db goes last.
        SceneManager manager;
        std::vector<std::string> events;

        ManagerFixture()
        {
            SceneManager::onBeforeSceneDisabled().Subscribe([this]() { events.push_back("beforeDisabled"); });
            SceneManager::onAfterSceneDisabled.Subscribe([this]() { events.push_back("afterDisabled"); });
            SceneManager::onBeforeSceneEnabled.Subscribe([this]() { events.push_back("beforeEnabled"); });
            SceneManager::onSceneLoaded.Subscribe([this]() { events.push_back("loaded"); });
        }
        ~ManagerFixture()
        {
            // Ends the scenes in the destructor body, while manager, events and the database still
            // exist.
            manager.PreTerm();
            SceneManager::onBeforeSceneDisabled().UnsubscribeAll();
            SceneManager::onAfterSceneDisabled.UnsubscribeAll();
            SceneManager::onBeforeSceneEnabled.UnsubscribeAll();
        }
        // Only files a request; the caller must run manager.Update() before the scene changes. By
        // default it replaces the current scene and loads it for play.
        void Load(const char* name, SceneManager::AddType addType = SceneManager::AddType::ReplacePrevious, bool forEditing = false)
        {
            SceneManager::LoadSceneParams params{ke::string(name)};
            params.addType = addType;
            params.isForEditing = forEditing;
            SceneManager::LoadScene(params);
        }
    };
}

TEST_CASE("A scene loads by name in the next update as a working copy")
{
    ManagerFixture f;
    // Two requests before one Update: the later one wins, and the log counts below show that the
    // first scene is never even loaded.
    f.Load("scenes/other.asset");
    f.Load("scenes/two_children.asset");
    CHECK(SceneManager::GetCurrentScene() == nullptr);
    f.manager.Update();
    CHECK(f.Count(LogLevel::Log, "Loading scene 'scenes/two_children.asset'") == 1);
    CHECK(f.Count(LogLevel::Log, "Loading scene 'scenes/other.asset'") == 0);
    auto scene = SceneManager::GetCurrentScene();
    REQUIRE(scene);
    CHECK(scene->IsInited());
    CHECK_FALSE(scene->IsInEditMode());
    CHECK(Str(SceneManager::GetCurrentScenePath()) == "scenes/two_children.asset");
    // Asks the database for the same path to show that the running scene is a separate object.
    // Changes made during play therefore do not reach the stored asset.
    auto stored = f.db.Load(ke::string_view("scenes/two_children.asset"), Scene::TypeOf());
    CHECK(stored != scene);
    CHECK(scene->GetAllGameObjects().size() == 3);
    auto one = scene->FindGameObjectByTag("one");
    REQUIRE(one);
    REQUIRE(one->GetComponents().size() == 1);
    // The component's value comes from the scene file, so this shows that the working copy carries
    // field data and not just the object structure.
    CHECK(tinystl::static_pointer_cast<AssetTestComponent>(one->GetComponents()[0])->value == 5);
    CHECK(f.events == std::vector<std::string>{"beforeEnabled", "loaded"});
}

TEST_CASE("Replacing a scene terminates the old one between the disable events")
{
    ManagerFixture f;
    f.Load("scenes/other.asset");
    f.manager.Update();
    // Holding the pointer keeps the old scene alive after the switch, so its state can still be
    // queried.
    auto first = SceneManager::GetCurrentScene();
    f.events.clear();
    f.Load("scenes/two_children.asset");
    f.manager.Update();
    CHECK(f.events == std::vector<std::string>{"beforeDisabled", "afterDisabled", "beforeEnabled", "loaded"});
    CHECK_FALSE(first->IsInited());
    CHECK(SceneManager::GetCurrentScene() != first);
}

TEST_CASE("A paused scene resumes without Init when the scene above it unloads")
{
    ManagerFixture f;
    f.Load("scenes/other.asset");
    f.manager.Update();
    auto paused = SceneManager::GetCurrentScene();
    f.events.clear();
    f.Load("scenes/two_children.asset", SceneManager::AddType::PausePrevious);
    f.manager.Update();
    // Pausing fires no disable events, and the scene underneath stays initialised. Compare the
    // replacement case, where "beforeDisabled" and "afterDisabled" come first.
    CHECK(f.events == std::vector<std::string>{"beforeEnabled", "loaded"});
    CHECK(paused->IsInited());
    auto above = SceneManager::GetCurrentScene();
    CHECK(above != paused);
    SceneManager::UnloadScene();
    f.manager.Update();
    CHECK_FALSE(above->IsInited());
    CHECK(SceneManager::GetCurrentScene() == paused);
    CHECK(paused->IsInited());
    // The path is empty after the unload, although the resumed scene was itself loaded from a
    // file.
    CHECK(SceneManager::GetCurrentScenePath().empty());
}

TEST_CASE("Unloading the only scene leaves an empty edit-mode scene")
{
    ManagerFixture f;
    f.Load("scenes/other.asset");
    f.manager.Update();
    // Unloading is a request too and needs the next Update. With no paused scene to return to, the
    // manager supplies an empty one in edit mode, so the current scene is not null.
    SceneManager::UnloadScene();
    f.manager.Update();
    auto current = SceneManager::GetCurrentScene();
    REQUIRE(current);
    CHECK(current->IsInEditMode());
    CHECK(current->GetAllGameObjects().empty());
    CHECK(SceneManager::GetCurrentScenePath().empty());
}

TEST_CASE("A scene edited and then replaced is read afresh next time")
{
    ManagerFixture f;
    f.Load("scenes/other.asset", SceneManager::AddType::ReplacePrevious, true);
    f.manager.Update();
    auto edited = SceneManager::GetCurrentScene();
    // Loading for editing uses the stored asset itself, not a copy, so edits change the object
    // that the database hands out.
    CHECK(edited == f.db.Load(ke::string_view("scenes/other.asset"), Scene::TypeOf()));
    f.Load("scenes/two_children.asset");
    f.manager.Update();
    // Replacing the edited scene must drop it from the database, or the next load would return the
    // edited object. As edited still holds the old scene, a new one cannot reuse its address,
    // which makes the pointer comparison below reliable.
    CHECK(f.db.GetAssetUID(edited).empty());
    CHECK(f.db.Load(ke::string_view("scenes/other.asset"), Scene::TypeOf()) != edited);
}

TEST_CASE("A scene name that does not load gives an empty scene and an error")
{
    ManagerFixture f;
    f.Load("scenes/nowhere.asset");
    f.manager.Update();
    // A failed load is reported once and still leaves a usable, initialised scene, so callers do
    // not meet a null current scene.
    CHECK(f.Count(LogLevel::Error, "Failed to load scene 'scenes/nowhere.asset'") == 1);
    auto current = SceneManager::GetCurrentScene();
    REQUIRE(current);
    CHECK(current->GetAllGameObjects().empty());
    CHECK(current->IsInited());
}

TEST_CASE("PreTerm leaves no scene initialised, paused ones included")
{
    // Declared outside the scope so both scenes survive the fixture and can be checked after its
    // destructor has run PreTerm.
    tinystl::shared_ptr<Scene> paused, top;
    {
        ManagerFixture f;
        f.Load("scenes/other.asset");
        f.manager.Update();
        paused = SceneManager::GetCurrentScene();
        f.Load("scenes/two_children.asset", SceneManager::AddType::PausePrevious);
        f.manager.Update();
        top = SceneManager::GetCurrentScene();
    }
    CHECK_FALSE(paused->IsInited());
    CHECK_FALSE(top->IsInited());
    CHECK(SceneManager::GetCurrentScene() == nullptr);
}
