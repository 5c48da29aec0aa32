// The built-in cases that load scenes and stored objects through the asset database.
#include "KEngine/GameObject.h"
#include "KEngine/Logging.h"
#include "KEngine/Resources/Resources.h"
#include "KEngine/Scene.h"
#include "KEngine/StringConversions.h"
#include "KEngine/SceneManager.h"
#include "KEngine/Tests/TestHarness.h"
#include "KEngine/Tests/TestInspectorComponent.h"
#include "KEngine/Tests/TestObjects.h"
#include "KEngine/Transform.h"

using ke::string_conversions::ToKeView;
using tinystl::shared_ptr;

// These run during static initialisation, so the test types are registered before any case loads
// an asset that uses them.
static TypeRegistrator testEnumRegistrator(GetReflectedType<TestEnum>());
static TypeRegistrator testEnumFlagsRegistrator(GetReflectedType<TestEnumFlags>());
static TypeRegistrator testObjectRegistrator(TestObject::TypeOf());
static TypeRegistrator testClassWithSomeFieldsRegistrator(TestClassWithSomeFields::TypeOf());
static TypeRegistrator testClassWithAllFieldsRegistrator(TestClassWithAllFields::TypeOf());

// Asks for a scene, not for editing, in place of the previous one. The cases call it in one
// callback and check the current scene in the next.
static void RequestScene(const char* name)
{
    SceneManager::LoadSceneParams params;
    params.isForEditing = false;
    params.addType = SceneManager::AddType::ReplacePrevious;
    params.sceneName = name;
    params.readInputsFromFile = false;
    SceneManager::LoadScene(params);
}

TEST_CASE("Open empty scene")
{
    TestInHeadlessEngine([] {}, [] { RequestScene("empty_scene.asset"); },
                         [] { REQUIRE(SceneManager::GetCurrentScene() != nullptr); });
}

TEST_CASE("Deserialization")
{
    // Only one callback is given: the objects are loaded directly and no scene is requested.
    TestInHeadlessEngine([] {
        shared_ptr<TestObject> object = Resources::Get()->Load<TestObject>(ke::string_view("test_object.asset"));
        // REQUIRE ends the case on failure, so the null check protects the dereferences after it.
        REQUIRE(object != nullptr);
        REQUIRE(object->intField == 42);
        REQUIRE(object->intField2 == 40);
        // The flag says whether the two values must match. Testing both variants shows that the
        // comparison can also fail, and the defaulted field below expects the opposite variant.
        object->childStructField.RequireCompare(true, TestClassWithAllFields(true));
        object->childStructField.RequireCompare(false, TestClassWithAllFields(false));
        object->defaultedStructField.RequireCompare(true, TestClassWithAllFields(false));
        object->defaultedStructField.RequireCompare(false, TestClassWithAllFields(true));

        // The part after $ picks another object of the same asset. It must share intField 42 with
        // the first object but have 43, not 40, in intField2.
        shared_ptr<TestObject> objectParented = Resources::Get()->Load<TestObject>(ke::string_view("test_object.asset$TestObjectParented"));
        REQUIRE(objectParented != nullptr);
        REQUIRE(objectParented->intField == 42);
        REQUIRE(objectParented->intField2 == 43);
        // The two loaded objects must not share a child. Within the second one, childObject and
        // typedObjectPtrField must be the same instance, whose own typedObjectPtrField points back
        // to itself.
        REQUIRE(objectParented->childStructField.typedObjectPtrField != object->childStructField.typedObjectPtrField);
        REQUIRE(objectParented->childObject != object->childObject);
        REQUIRE(objectParented->childObject == objectParented->childStructField.typedObjectPtrField);
        REQUIRE(objectParented->childStructField.typedObjectPtrField->childStructField.typedObjectPtrField ==
                objectParented->childStructField.typedObjectPtrField);

        // Starts from the true variant and changes only what this object should have differently.
        // The pointers cannot be known beforehand, so they come from the loaded object:
        // typedObjectPtrField therefore matches by construction, and the checks above are what
        // test it. Vector element 0 keeps its constructed value.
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

TEST_CASE("Scene loading", "[headless]")
{
    // The count passed below must equal the number of entries here, with the executable's path
    // first as in main.
    const char* argv[] = {exePathForTests.c_str(), "test_param=42", "headless=true"};
    TestInEngineEx(3, argv, [] {}, [] { RequestScene("scene.asset"); },
                   [] {
                       shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
                       REQUIRE(scene);
                       Log(LogLevel::Log, "Scene name is '%s'", SceneManager::GetCurrentScenePath().c_str());
                       REQUIRE(ToKeView(SceneManager::GetCurrentScenePath()) == ke::string_view("scene.asset"));
                       shared_ptr<GameObject> testObject = scene->FindGameObjectByTag("Test object");
                       REQUIRE(testObject);
                       REQUIRE(testObject->transform());
                       REQUIRE(testObject->GetComponent<TestInspectorComponent>());
                       REQUIRE(testObject->GetComponent<TestInspectorComponent>()->intField == 41);
                       REQUIRE(testObject->GetComponent<TestInspectorComponent>()->floatField == 0.f);
                       shared_ptr<GameObject> prefabInstance = scene->FindGameObjectByTag("Prefab instance");
                       REQUIRE(prefabInstance);
                       // Unlike the test object, the instance must have no transform.
                       REQUIRE(prefabInstance->transform() == nullptr);
                       REQUIRE(prefabInstance->GetComponent<TestInspectorComponent>());
                       REQUIRE(prefabInstance->GetComponent<TestInspectorComponent>()->boolField);
                       REQUIRE(prefabInstance->GetComponent<TestInspectorComponent>()->intField == 43);
                       // The pointer must lead to this instance's own component, not to that of
                       // another object.
                       REQUIRE(prefabInstance->GetComponent<TestInspectorComponent>()->sameGameObjectPointerField ==
                               prefabInstance->GetComponent<TestInspectorComponent>());
                   });
}
