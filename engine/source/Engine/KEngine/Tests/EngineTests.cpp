// The built-in test cases, registered in the suite's order: the test types, then the cases that
// start engines. The "Invoke" case and its type Foo follow in InvokeTests.cpp, linked after this file.
#include "KEngine/Config.h"
#include "KEngine/Engine.h"
#include "KEngine/GameObject.h"
#include "KEngine/Logging.h"
#include "KEngine/Resources/Resources.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"
#include "KEngine/StringConversions.h"
#include "KEngine/Tests/TestHarness.h"
#include "KEngine/Tests/TestInspectorComponent.h"
#include "KEngine/Tests/TestObjects.h"
#include "KEngine/Transform.h"

using ke::string_conversions::ToKeView;
using tinystl::make_shared;
using tinystl::shared_ptr;

// Namespace-scope objects are constructed from top to bottom while the program initializes, so the
// types reach the registrator in this order, before the bodies below run.
static TypeRegistrator testEnumRegistrator(GetReflectedType<TestEnum>());
static TypeRegistrator testEnumFlagsRegistrator(GetReflectedType<TestEnumFlags>());
static TypeRegistrator testObjectRegistrator(TestObject::TypeOf());
static TypeRegistrator testClassWithSomeFieldsRegistrator(TestClassWithSomeFields::TypeOf());
static TypeRegistrator testClassWithAllFieldsRegistrator(TestClassWithAllFields::TypeOf());

// Replaces the current scene with the named one, opened for play rather than editing. The cases
// call it in one callback and look at the scene in the next, because the harness runs a forced
// MainLoopTick between the two; a check in the same callback would depend on the load being
// finished on return.
static void RequestScene(const char* name)
{
    SceneManager::LoadSceneParams params;
    params.isForEditing = false;
    params.addType = SceneManager::AddType::ReplacePrevious;
    params.sceneName = name;
    params.readInputsFromFile = false;
    SceneManager::LoadScene(params);
}

namespace
{
    // Size of the block of objects that one measured run handles. The index arithmetic in both
    // benchmarks builds on it.
    constexpr int objectsPerRun = 1000;

    // Creates the objects before timing starts, so allocation stays out of the measurement. The
    // returned vector also keeps a reference to each object, so a removal from the scene inside
    // the timed part doesn't destroy one.
    ke::vector<shared_ptr<GameObject>> MakeGameObjects(int count)
    {
        ke::vector<shared_ptr<GameObject>> objects;
        // The count must not be negative, since the cast would turn it into a huge size.
        objects.reserve(size_t(count));
        for (int i = 0; i < count; i++)
            objects.push_back(make_shared<GameObject>());
        return objects;
    }

    // In the working directory, next to the suite's own configuration.
    constexpr const char* engineAssetsConfig = "config_with_engine_assets.yaml";
}

// Without callbacks the harness still initializes the engine, checks the result, runs one forced
// frame and terminates, and that is the whole test.
TEST_CASE("Engine Startup")
{
    TestInEngine();
}

TEST_CASE("Engine Startup headless")
{
    TestInHeadlessEngine();
}

TEST_CASE("Engine Startup with default assets")
{
    // The array has no closing null, so the count given to TestInEngineEx must equal the number of
    // entries, here 3.
    const char* argv[] = {exePathForTests.c_str(), "--config_path", engineAssetsConfig};
    TestInEngineEx(3, argv);
}

TEST_CASE("Engine Startup headless with default assets")
{
    // The headless setting goes in as a bare key=value entry ahead of the option pair, which makes
    // 4 entries.
    const char* argv[] = {exePathForTests.c_str(), "headless=true", "--config_path", engineAssetsConfig};
    TestInEngineEx(4, argv);
}

TEST_CASE("Open empty scene")
{
    // The harness runs one frame after start-up and one before each callback. The request is
    // therefore made after frame 3 and the check after frame 4; the empty first callback just adds
    // a frame before the request.
    TestInHeadlessEngine([] {}, [] { RequestScene("empty_scene.asset"); },
                         [] { REQUIRE(SceneManager::GetCurrentScene() != nullptr); });
}

// Loads three objects from one asset and compares them with structs built in code. The struct
// comparison matches object pointers by identity, so it also needs Resources to hand out the same
// instance when a path is loaded again.
TEST_CASE("Deserialization")
{
    TestInHeadlessEngine([] {
        shared_ptr<TestObject> object = Resources::Get()->Load<TestObject>(ke::string_view("test_object.asset"));
        REQUIRE(object != nullptr);
        REQUIRE(object->intField == 42);
        REQUIRE(object->intField2 == 40);
        // Both fields are compared in both directions. The calls with false prove that the
        // comparison can tell a filled struct from a default one, so a comparison that accepts
        // everything would fail here.
        object->childStructField.RequireCompare(true, TestClassWithAllFields(true));
        object->childStructField.RequireCompare(false, TestClassWithAllFields(false));
        object->defaultedStructField.RequireCompare(true, TestClassWithAllFields(false));
        object->defaultedStructField.RequireCompare(false, TestClassWithAllFields(true));

        shared_ptr<TestObject> objectParented = Resources::Get()->Load<TestObject>(ke::string_view("test_object.asset$TestObjectParented"));
        REQUIRE(objectParented != nullptr);
        REQUIRE(objectParented->intField == 42);
        REQUIRE(objectParented->intField2 == 43);
        // The next four checks cover references inside the object: its children are not those of
        // the first object, its two pointers lead to one child, and that child's own pointer leads
        // back to itself rather than to the first object's child.
        REQUIRE(objectParented->childStructField.typedObjectPtrField != object->childStructField.typedObjectPtrField);
        REQUIRE(objectParented->childObject != object->childObject);
        REQUIRE(objectParented->childObject == objectParented->childStructField.typedObjectPtrField);
        REQUIRE(objectParented->childStructField.typedObjectPtrField->childStructField.typedObjectPtrField ==
                objectParented->childStructField.typedObjectPtrField);

        // Starts from the filled struct and changes just what this object has of its own: the
        // number and the pointers to its child. Element 0 of the pointer vector stays null, and
        // genericObjectPtrField stays the instance loaded by the constructor.
        TestClassWithAllFields expected(true);
        expected.intField = 481516;
        expected.typedObjectPtrField = objectParented->childStructField.typedObjectPtrField;
        expected.typedObjectPtrVectorField[1] = objectParented->childStructField.typedObjectPtrField;
        expected.typedObjectPtrVectorField[2] = objectParented->childStructField.typedObjectPtrField;
        objectParented->childStructField.RequireCompare(true, expected);

        shared_ptr<TestObject> objectDefaulted = Resources::Get()->Load<TestObject>(ke::string_view("test_object.asset$TestObjectDefaulted"));
        REQUIRE(objectDefaulted != nullptr);
        objectDefaulted->childStructField.RequireCompare(true, TestClassWithAllFields(false));
    });
}

TEST_CASE("Open engine without config")
{
    // The count is 1 program path, 2 options with one value (4 entries) and 2 --setcfg with a key
    // and a value (6 entries), so 11.
    const char* argv[] = {exePathForTests.c_str(), "--config_path", "", "--settings_path", "", "--setcfg",
                          "enableSettingsSave", "false", "--setcfg", "linuxDisplayServer", "x11"};
    // Quitting belongs in the last callback: once a quit is pending, the harness skips the
    // callbacks that remain.
    TestInEngineEx(11, argv, [] { Engine::Get()->Quit(); });
}

TEST_CASE("Add game object to scene")
{
    TestInHeadlessEngine([] {
        shared_ptr<Scene> scene = make_shared<Scene>();
        scene->Init(false);
        REQUIRE(scene->GetAllGameObjects().size() == 0);

        shared_ptr<GameObject> go = make_shared<GameObject>();
        shared_ptr<GameObject> parentGo = make_shared<GameObject>();
        REQUIRE(go->GetParent() == nullptr);
        REQUIRE(parentGo->GetDirectChildren().size() == 0);

        // The link is made while neither object is in a scene, so the next step can show that
        // adding a parent brings its child along.
        go->SetParent(parentGo);
        REQUIRE(go->GetParent() == parentGo);
        REQUIRE(parentGo->GetDirectChildren().size() == 1);

        scene->AddGameObject(parentGo);
        REQUIRE(scene->GetAllGameObjects().size() == 2);

        // Removal takes the child out too, but the link between the two survives: adding the
        // parent again below brings the count back to 2.
        scene->RemoveGameObject(parentGo);
        REQUIRE(scene->GetAllGameObjects().size() == 0);

        scene->AddGameObject(parentGo);
        // Detaching changes the hierarchy alone. The former child stays in the scene, so the count
        // remains 2.
        go->SetParent(nullptr);
        REQUIRE(go->GetParent() == nullptr);
        REQUIRE(parentGo->GetDirectChildren().size() == 0);
        REQUIRE(scene->GetAllGameObjects().size() == 2);

        go->SetParent(parentGo);
        REQUIRE(go->GetParent() == parentGo);
        REQUIRE(parentGo->GetDirectChildren().size() == 1);
        REQUIRE(scene->GetAllGameObjects().size() == 2);

        // Removing a child also cuts its link to the parent, while the parent stays, which leaves
        // 1 object.
        scene->RemoveGameObject(go);
        REQUIRE(go->GetParent() == nullptr);
        REQUIRE(parentGo->GetDirectChildren().size() == 0);
        REQUIRE(scene->GetAllGameObjects().size() == 1);
    });
}

TEST_CASE("empty engine benchmark")
{
    TestInHeadlessEngine([] {
        // The harness has already run two frames when this callback starts, so the work of the
        // first frame is not part of the measurement.
        KELMIR_BENCHMARK("Engine MainLoop")
        {
            Engine::Get()->MainLoopTick(true);
        };
    });
}

TEST_CASE("scene operations benchmark")
{
    TestInHeadlessEngine([] {
        KELMIR_BENCHMARK("Add1000GameObjects")(Catch::Benchmark::Chronometer meter)
        {
            shared_ptr<Scene> scene = make_shared<Scene>();
            scene->Init(false);
            // Every run needs fresh objects: with 3 runs, 3000 are made and run 2 adds indexes
            // 2000 to 2999. The runs of one call share the scene, so later runs add to a fuller
            // one.
            ke::vector<shared_ptr<GameObject>> objects = MakeGameObjects(objectsPerRun * meter.runs());
            // Only this lambda is timed; the setup above and Term below are not.
            meter.measure([&](int run) {
                for (int i = run * objectsPerRun; i < (run + 1) * objectsPerRun; i++)
                    scene->AddGameObject(objects[size_t(i)]);
            });
            scene->Term();
        };
        KELMIR_BENCHMARK("Remove1000GameObjects")(Catch::Benchmark::Chronometer meter)
        {
            shared_ptr<Scene> scene = make_shared<Scene>();
            scene->Init(false);
            ke::vector<shared_ptr<GameObject>> objects = MakeGameObjects(objectsPerRun * meter.runs());
            // The scene is filled before timing, so each run takes out its own block of 1000 and
            // no object is removed twice.
            for (const shared_ptr<GameObject>& go : objects)
                scene->AddGameObject(go);
            meter.measure([&](int run) {
                for (int i = run * objectsPerRun; i < (run + 1) * objectsPerRun; i++)
                    scene->RemoveGameObject(objects[size_t(i)]);
            });
            scene->Term();
        };
    });
}

TEST_CASE("Reload engine", "[headless]")
{
    // Three full engine lives in one process show that whatever static state one life leaves
    // behind doesn't stop the next from starting.
    for (int life = 0; life < 3; life++)
    {
        TestInHeadlessEngine();
    }
}

TEST_CASE("Cfg params", "[headless]")
{
    // The arguments are spelled out because TestInHeadlessEngine has no room for an additional
    // one.
    const char* argv[] = {exePathForTests.c_str(), "test_param=42", "headless=true"};
    TestInEngineEx(3, argv, [] {
        // Both values arrive as text and are read back as the type named in the template argument.
        REQUIRE(CfgGet<bool>("headless") == true);
        REQUIRE(CfgGet<int>("test_param") == 42);
    });
}

TEST_CASE("Scene loading", "[headless]")
{
    const char* argv[] = {exePathForTests.c_str(), "test_param=42", "headless=true"};
    TestInEngineEx(3, argv, [] {}, [] { RequestScene("scene.asset"); },
                   [] {
                       shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
                       // REQUIRE ends the case on failure, so the pointer is not used below when
                       // it is null. The same holds for the objects and components that follow.
                       REQUIRE(scene);
                       // Logged ahead of the comparison, so the actual path is in the log even
                       // when the next check fails.
                       Log(LogLevel::Log, "Scene name is '%s'", SceneManager::GetCurrentScenePath().c_str());
                       REQUIRE(ToKeView(SceneManager::GetCurrentScenePath()) == ke::string_view("scene.asset"));
                       shared_ptr<GameObject> testObject = scene->FindGameObjectByTag("Test object");
                       REQUIRE(testObject);
                       REQUIRE(testObject->transform());
                       REQUIRE(testObject->GetComponent<TestInspectorComponent>());
                       // 41 differs from the member's initial 0, so it must come from the scene,
                       // whereas floatField is expected to have its initial value.
                       REQUIRE(testObject->GetComponent<TestInspectorComponent>()->intField == 41);
                       REQUIRE(testObject->GetComponent<TestInspectorComponent>()->floatField == 0.f);
                       shared_ptr<GameObject> prefabInstance = scene->FindGameObjectByTag("Prefab instance");
                       REQUIRE(prefabInstance);
                       // An object without a transform is valid, and the instance is expected to
                       // be one.
                       REQUIRE(prefabInstance->transform() == nullptr);
                       REQUIRE(prefabInstance->GetComponent<TestInspectorComponent>());
                       REQUIRE(prefabInstance->GetComponent<TestInspectorComponent>()->boolField);
                       REQUIRE(prefabInstance->GetComponent<TestInspectorComponent>()->intField == 43);
                       // The pointer must lead to the component of this very instance, which is
                       // the one that holds it.
                       REQUIRE(prefabInstance->GetComponent<TestInspectorComponent>()->sameGameObjectPointerField ==
                               prefabInstance->GetComponent<TestInspectorComponent>());
                   });
}
