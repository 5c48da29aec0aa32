// A scene's life: Init takes in what was added before, systems are created and ordered, Term lets
// everything go, and the queues of additions and removals under reentrancy.
#include "SceneTestSupport.h"

#include "CaptureSink.h"
#include "KEngine/Render/GameplayRenderData.h"
#include "KEngine/TimeSystem.h"

namespace
{
    // Copies the tags into std::string in list order, so a single == in a test checks both the
    // content and the order.
    std::vector<std::string> Tags(const ke::vector<tinystl::shared_ptr<GameObject>>& objects)
    {
        std::vector<std::string> tags;
        for (const auto& go : objects)
            tags.push_back(go->tag.c_str());
        return tags;
    }
}

TEST_CASE("Init takes in a root before its children and enables every component once")
{
    // The journal is one list shared by all tests in the program, so a test that compares or
    // counts entries has to empty it first.
    Journal().clear();
    auto scene = tinystl::make_shared<Scene>();
    auto root = MakeScriptedObject("root");
    auto first = MakeScriptedObject("first");
    auto second = MakeScriptedObject("second");
    first->SetParent(root);
    second->SetParent(root);
    // Only the root is added; the children must come in through the hierarchy. Before Init the
    // scene merely holds the object, so it has no scene and its component is not enabled yet.
    scene->AddGameObject(root);
    CHECK_FALSE(root->GetScene());
    CHECK_FALSE(root->GetComponents()[0]->IsEnabled());

    scene->Init(false);
    CHECK(Tags(scene->GetAllGameObjects()) == std::vector<std::string>{"root", "first", "second"});
    // The order is part of the check: the root comes first, then the children in the order of
    // their SetParent calls.
    CHECK(Journal() == std::vector<std::string>{"root.OnEnable", "first.OnEnable", "second.OnEnable"});
    for (const auto& go : scene->GetAllGameObjects())
    {
        CHECK(go->GetScene() == scene);
        CHECK(go->IsActiveInHierarchy());
        CHECK(go->HasRuntimeFlag(GameObject::RuntimeFlags::IsInActiveScene));
    }
    CHECK(scene->IsInited());
    scene->Init(false);  // a second call does nothing
    CHECK(Journal().size() == 3);
}

TEST_CASE("Scene systems: one per type, typeless and duplicate ones dropped, found by type and base type")
{
    // The counters are static and keep counting across scenes, so the test takes snapshots and
    // compares differences instead of absolute values.
    const int initsBefore = CountingSceneSystem::inits;
    const int destroyedBefore = CountingSceneSystem::destroyed;
    auto scene = MakeInitedScene();
    // Two registrators create this type, yet only one Init is counted: the duplicate is dropped
    // before it is initialized.
    CHECK(CountingSceneSystem::inits == initsBefore + 1);
    CHECK(CountingSceneSystem::destroyed == destroyedBefore + 1);  // the second registrator's
    // The engine's UISystem, SceneTime, ParticleSystem, SceneInput, GlobalInputsState,
    // GameplayRenderData and DecalAmountLimiterSystem join every scene.
    REQUIRE(scene->GetAllSystems().size() == 8);
    CHECK(SceneSystem<SceneTime>::Get(scene) != nullptr);
    CHECK(SceneSystem<GameplayRenderData>::Get(scene) != nullptr);
    auto* system = static_cast<SceneSystemBase*>(scene->GetSystem(CountingSceneSystem::TypeOf()));
    REQUIRE(system != nullptr);
    CHECK(system->GetScene() == scene);
    // A lookup by the base type has to give the very same instance as the lookup by the exact
    // type.
    CHECK(scene->GetSystem(CountingSceneSystemBase::TypeOf()) == system);
    // Scene has a reflected type but is no system, so the lookup finds nothing.
    CHECK(scene->GetSystem(Scene::TypeOf()) == nullptr);
    CHECK(SceneSystem<CountingSceneSystem>::Get(scene) == system);

    auto go = MakeScriptedObject("go");
    scene->AddGameObject(go);
    // Starting from a component, the lookup reaches the system through the scene its object is in,
    // so the object has to be added first.
    CHECK(SceneSystem<CountingSceneSystem>::Get(go->GetComponents()[0].get()) == system);
    // The cast gives the null a type, because Get also accepts a scene. A null component yields no
    // system.
    CHECK(SceneSystem<CountingSceneSystem>::Get(static_cast<const Component*>(nullptr)) == nullptr);

    const int updatesBefore = CountingSceneSystem::updates;
    const int renderUpdatesBefore = CountingSceneSystem::renderUpdates;
    scene->Update();
    scene->RenderUpdate();
    // Both steps have run by now, so a difference of exactly one also shows that neither step
    // raises the counter of the other.
    CHECK(CountingSceneSystem::updates == updatesBefore + 1);
    CHECK(CountingSceneSystem::renderUpdates == renderUpdatesBefore + 1);

    const int termsBefore = CountingSceneSystem::terms;
    scene->Term();
    CHECK(CountingSceneSystem::terms == termsBefore + 1);
    // Two destructions in one scene life: the duplicate during Init and the kept system during
    // Term.
    CHECK(CountingSceneSystem::destroyed == destroyedBefore + 2);
    CHECK(scene->GetAllSystems().empty());
    CHECK(SceneSystem<CountingSceneSystem>::Get(scene) == nullptr);
}

TEST_CASE("Term lets every object go, including objects whose parent is not in the scene")
{
    Journal().clear();
    auto scene = MakeInitedScene();
    auto root = MakeScriptedObject("root");
    auto child = MakeScriptedObject("child");
    child->SetParent(root);
    scene->AddGameObject(root);
    // An orphan: enabled under a parent that no longer exists (a parent link the parent did not list).
    auto orphan = MakeScriptedObject("orphan");
    {
        auto goneParent = MakeObject("gone");
        scene->AddGameObject(goneParent);
        // Sets the field directly instead of calling SetParent, so goneParent does not know this
        // child and its removal below leaves the orphan in the scene.
        orphan->parent = goneParent;
        scene->AddGameObject(orphan);
        scene->RemoveGameObject(goneParent);
    }
    REQUIRE(orphan->IsActiveInHierarchy());
    // The three are root, child and orphan; goneParent has left.
    REQUIRE(scene->GetAllGameObjects().size() == 3);

    scene->Term();
    CHECK(scene->GetAllGameObjects().empty());
    CHECK_FALSE(scene->IsInited());
    for (const char* name : {"root", "child", "orphan"})
    {
        INFO(name);
        CHECK(JournalCount(std::string(name) + ".OnDisable") == 1);
    }
    CHECK_FALSE(orphan->GetScene());
    // Term clears the runtime flag of the scene but leaves the object's own active setting alone.
    CHECK(root->IsActiveSelf());
    CHECK_FALSE(root->HasRuntimeFlag(GameObject::RuntimeFlags::IsInActiveScene));
    CHECK(child->GetParent() == root);  // the hierarchy itself stays
}

TEST_CASE("A running scene dropped by its last owner is stopped first")
{
    Journal().clear();
    const int termsBefore = CountingSceneSystem::terms;
    tinystl::shared_ptr<ScriptedComponent> c;
    {
        auto scene = MakeInitedScene();
        // The out parameter keeps the component alive past this block, so its state can be read
        // after the scene is gone.
        scene->AddGameObject(MakeScriptedObject("go", &c));
    }
    CHECK(JournalCount("go.OnDisable") == 1);
    CHECK_FALSE(c->IsEnabled());
    // Nothing here calls Term; dropping the last reference has to do it, systems included.
    CHECK(CountingSceneSystem::terms == termsBefore + 1);

    // An object added to a scene that never started can join another one once that scene is gone.
    auto go = MakeObject("go");
    // The temporary scene dies at the end of this statement while go is still waiting in it. If go
    // stayed marked as added, the next scene would refuse it with a logged error.
    tinystl::make_shared<Scene>()->AddGameObject(go);
    CaptureSink sink;
    auto next = MakeInitedScene();
    next->AddGameObject(go);
    CHECK(sink.messages.empty());
    CHECK(go->GetScene() == next);
}

TEST_CASE("Removals and additions requested while the queues run")
{
    // The test body runs again from the top for each section, so each one starts with an empty
    // journal.
    Journal().clear();
    SECTION("a removal requested from OnEnable during Init takes effect after the first pass, with the children")
    {
        auto scene = tinystl::make_shared<Scene>();
        tinystl::shared_ptr<ScriptedComponent> rootComponent;
        auto root = MakeScriptedObject("root", &rootComponent);
        auto child = MakeScriptedObject("child");
        child->SetParent(root);
        auto other = MakeScriptedObject("other");
        // The action captures by reference, so storing it in the component does not make the
        // component own the scene or its own object.
        rootComponent->onEnable = [&](ScriptedComponent&) {
            scene->RemoveGameObject(root);
            CHECK(root->GetScene() == scene);  // held until the first pass is over
        };
        scene->AddGameObject(root);
        scene->AddGameObject(other);
        scene->Init(false);
        CHECK(Tags(scene->GetAllGameObjects()) == std::vector<std::string>{"other"});
        CHECK_FALSE(root->GetScene());
        CHECK_FALSE(child->GetScene());
        CHECK(JournalCount("root.OnDisable") == 1);
        // The child was still enabled in the first pass and left together with its root
        // afterwards, hence one OnEnable and one OnDisable.
        CHECK(JournalCount("child.OnEnable") == 1);
        CHECK(JournalCount("child.OnDisable") == 1);
    }
    SECTION("an object let go while its children wait in the queue: the children are never taken in")
    {
        auto scene = MakeInitedScene();
        tinystl::shared_ptr<ScriptedComponent> rootComponent;
        auto root = MakeScriptedObject("root", &rootComponent);
        auto child = MakeScriptedObject("child");
        child->SetParent(root);
        // Here the scene already runs, so adding root enables it within the call. The removal
        // arrives while the child is still queued, unlike in the Init section, where the child got
        // its turn.
        rootComponent->onEnable = [&](ScriptedComponent&) { scene->RemoveGameObject(root); };
        scene->AddGameObject(root);
        CHECK(scene->GetAllGameObjects().empty());
        CHECK(JournalCount("child.OnEnable") == 0);
        CHECK_FALSE(child->GetScene());
        // Leaving the scene does not take the hierarchy apart.
        CHECK(child->GetParent() == root);
    }
    SECTION("an object added from an Update is taken in at once, one removed from RenderUpdate at once")
    {
        auto scene = MakeInitedScene();
        tinystl::shared_ptr<ScriptedComponent> spawner;
        scene->AddGameObject(MakeScriptedObject("spawner", &spawner));
        auto spawned = MakeScriptedObject("spawned");
        spawner->onUpdate = [&](ScriptedComponent&) { scene->AddGameObject(spawned); };
        spawner->onRenderUpdate = [&](ScriptedComponent&) { scene->RemoveGameObject(spawned); };
        // One step is enough: a second would make the spawner add the same object again, which is
        // an error.
        scene->Update();
        CHECK(spawned->GetScene() == scene);
        scene->RenderUpdate();
        CHECK_FALSE(spawned->GetScene());
        CHECK(scene->GetAllGameObjects().size() == 1);
    }
}

TEST_CASE("Adding, removing and finding objects: errors and objects of other scenes")
{
    auto scene = MakeInitedScene();
    auto other = MakeInitedScene();
    auto go = MakeObject("Player");
    scene->AddGameObject(go);
    {
        CaptureSink sink;
        scene->AddGameObject(go);
        other->AddGameObject(go);
        // Both calls are refused with one message each: the repeated addition to the same scene
        // and the addition to another scene.
        CHECK(sink.messages.size() == 2);
        CHECK(sink.Contains(LogLevel::Error, "Trying to add already added gameObject"));
    }
    go->SetActive(false);
    {
        // Inactive but taken in: still refused, its slot is not taken twice.
        CaptureSink sink;
        scene->AddGameObject(go);
        CHECK(sink.Contains(LogLevel::Error, "Trying to add already added gameObject"));
    }
    CHECK(scene->GetAllGameObjects().size() == 1);
    CHECK(other->GetAllGameObjects().empty());

    // Neither call may touch go: it belongs to another scene, and the null pointer names no
    // object.
    other->RemoveGameObject(go);
    other->RemoveGameObject(tinystl::shared_ptr<GameObject>());
    CHECK(go->GetScene() == scene);

    auto second = MakeObject("Player");
    scene->AddGameObject(second);
    scene->AddGameObject(MakeObject("Enemy"));
    // Two objects carry this tag; the one added first is returned, although it is inactive by now.
    CHECK(scene->FindGameObjectByTag(ke::string("Player")) == go);
    CHECK(scene->FindAllGameObjectByTag(ke::string("Player")).size() == 2);
    // The whole tag has to match, so the prefix "Play" does not find "Player".
    CHECK_FALSE(scene->FindGameObjectByTag(ke::string("Play")));
    CHECK(scene->FindAllGameObjectByTag(ke::string("Nobody")).empty());

    scene->RemoveGameObject(go);
    CHECK_FALSE(go->IsActiveSelf());  // kept as it was
    CHECK_FALSE(go->GetScene());
    // Both slots are given back on removal, so the object carries no index into the scene it has
    // left.
    CHECK(go->sparseIndex[0] == GameObject::NO_SLOT);
    CHECK(go->sparseIndex[1] == GameObject::NO_SLOT);
}

TEST_CASE("Reading a running scene again stops it first and starts it again with its edit mode")
{
    Journal().clear();
    auto scene = MakeInitedScene(true);
    const int termsBefore = CountingSceneSystem::terms;
    const int initsBefore = CountingSceneSystem::inits;
    // The test calls the two callbacks itself, in the order a reader would, and fills the object
    // list between them.
    scene->OnBeforeDeserializeCallback();
    CHECK_FALSE(scene->IsInited());
    CHECK(CountingSceneSystem::terms == termsBefore + 1);
    auto root = MakeScriptedObject("root");
    // Bypasses AddGameObject, as a reader does when it fills the stored list.
    scene->gameObjects.push_back(root);
    scene->OnAfterDeserializeCallback();
    CHECK(scene->IsInited());
    CHECK(scene->IsInEditMode());
    CHECK(CountingSceneSystem::inits == initsBefore + 1);
    // The restart has taken the object in and emptied this list, which holds objects only until
    // then.
    CHECK(scene->gameObjects.empty());
    CHECK(root->GetScene() == scene);
}
