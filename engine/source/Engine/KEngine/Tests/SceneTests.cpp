// The built-in test cases of the scene model.
#include "KEngine/GameObject.h"
#include "KEngine/Scene.h"
#include "KEngine/Tests/TestHarness.h"

using tinystl::make_shared;
using tinystl::shared_ptr;

// Follows the scene's object count through the steps 0, 2, 0, 2, 2, 2, 1, while checking that both
// ends of the parent link agree.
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

        go->SetParent(parentGo);
        REQUIRE(go->GetParent() == parentGo);
        REQUIRE(parentGo->GetDirectChildren().size() == 1);

        // One call adds two objects, since the child comes with its parent.
        scene->AddGameObject(parentGo);
        REQUIRE(scene->GetAllGameObjects().size() == 2);

        scene->RemoveGameObject(parentGo);
        REQUIRE(scene->GetAllGameObjects().size() == 0);

        // Adding the parent again brings the child back as well, because removal from the scene
        // left them linked.
        scene->AddGameObject(parentGo);
        go->SetParent(nullptr);
        REQUIRE(go->GetParent() == nullptr);
        REQUIRE(parentGo->GetDirectChildren().size() == 0);
        REQUIRE(scene->GetAllGameObjects().size() == 2);

        // Linking two objects that are both in the scene already must not count the child a second
        // time.
        go->SetParent(parentGo);
        REQUIRE(go->GetParent() == parentGo);
        REQUIRE(parentGo->GetDirectChildren().size() == 1);
        REQUIRE(scene->GetAllGameObjects().size() == 2);

        // Taking out the child alone has two effects: the link is cut on both sides, and just the
        // parent remains.
        scene->RemoveGameObject(go);
        REQUIRE(go->GetParent() == nullptr);
        REQUIRE(parentGo->GetDirectChildren().size() == 0);
        REQUIRE(scene->GetAllGameObjects().size() == 1);
    });
}

namespace
{
    constexpr int objectsPerRun = 1000;

    // Called before the timed part. The vector owns a reference to each object for the length of
    // the benchmark body, so neither creation nor destruction falls into the measurement.
    ke::vector<shared_ptr<GameObject>> MakeGameObjects(int count)
    {
        ke::vector<shared_ptr<GameObject>> objects;
        objects.reserve(size_t(count));
        for (int i = 0; i < count; i++)
            objects.push_back(make_shared<GameObject>());
        return objects;
    }
}

TEST_CASE("scene operations benchmark")
{
    TestInHeadlessEngine([] {
        KELMIR_BENCHMARK("Add1000GameObjects")(Catch::Benchmark::Chronometer meter)
        {
            shared_ptr<Scene> scene = make_shared<Scene>();
            scene->Init(false);
            // One block per run: 2 runs need 2000 objects, and run 1 covers indexes 1000 to 1999.
            ke::vector<shared_ptr<GameObject>> objects = MakeGameObjects(objectsPerRun * meter.runs());
            meter.measure([&](int run) {
                for (int i = run * objectsPerRun; i < (run + 1) * objectsPerRun; i++)
                    scene->AddGameObject(objects[size_t(i)]);
            });
            // Ends the scene outside the timed lambda, while the vector still holds the objects.
            scene->Term();
        };
        KELMIR_BENCHMARK("Remove1000GameObjects")(Catch::Benchmark::Chronometer meter)
        {
            shared_ptr<Scene> scene = make_shared<Scene>();
            scene->Init(false);
            ke::vector<shared_ptr<GameObject>> objects = MakeGameObjects(objectsPerRun * meter.runs());
            for (const shared_ptr<GameObject>& go : objects)
                scene->AddGameObject(go);
            // The scene starts with the objects of all runs and shrinks by one block per run, so
            // earlier runs work on a fuller scene.
            meter.measure([&](int run) {
                for (int i = run * objectsPerRun; i < (run + 1) * objectsPerRun; i++)
                    scene->RemoveGameObject(objects[size_t(i)]);
            });
            scene->Term();
        };
    });
}
