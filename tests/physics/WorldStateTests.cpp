// World state files and the removal component.
#include "PhysicsTestSupport.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include "KEngine/Physics/RemoveOnRenderUpdate.h"

namespace
{
    std::string TempPath(const char* name)
    {
        return (std::filesystem::temp_directory_path() / ("kelmir-physics-" + std::to_string(::getpid()) + "-" + name)).string();
    }

    BodyDesc FallingBox()
    {
        BodyDesc desc;
        desc.position = {0.0f, 3.0f, 0.0f};
        desc.colliders = {Box({1.0f, 1.0f, 1.0f})};
        return desc;
    }
}

TEST_CASE("A dumped world state loads back into the same world")
{
    ScopedPhysics physics;
    auto scene = MakePhysicsScene();
    AddFloor(*scene);
    auto box = AddBody(*scene, FallingBox());
    StepScene(*scene, 20);
    const ke::Vector3 position = box->GetPosition();
    const ke::Vector3 velocity = box->GetLinearVelocity();
    const std::string path = TempPath("state.bin");
    REQUIRE(scene->physicsWorld->DumpWorldState(path.c_str()));

    StepScene(*scene, 40);
    CHECK(box->GetPosition().y != Approx(position.y));
    REQUIRE(scene->physicsWorld->LoadWorldState(path.c_str()));
    CHECK(box->GetPosition() == position);
    CHECK(box->GetLinearVelocity() == velocity);
    CHECK(box->IsActive());

    SECTION("a file that is not a world state, or names bodies of another world, changes nothing")
    {
        CaptureSink sink;
        const std::string bad = TempPath("bad.bin");
        std::ofstream(bad, std::ios::binary) << "not a world state";
        CHECK_FALSE(scene->physicsWorld->LoadWorldState(bad.c_str()));
        CHECK_FALSE(scene->physicsWorld->LoadWorldState(TempPath("missing.bin").c_str()));

        box->SetEnabled(false);
        box->SetEnabled(true);  // a new id: the file names a body that is gone
        const ke::Vector3 now = box->GetPosition();
        CHECK_FALSE(scene->physicsWorld->LoadWorldState(path.c_str()));
        CHECK(box->GetPosition() == now);
        CHECK(sink.messages.size() == 3);
        std::filesystem::remove(bad);
    }
    std::filesystem::remove(path);
}

TEST_CASE("RemoveOnRenderUpdate removes its object on the first rendered frame, also in edit mode")
{
    ScopedPhysics physics;
    for (bool editMode : {false, true})
    {
        INFO("edit mode " << editMode);
        auto scene = MakePhysicsScene(editMode);
        auto go = tinystl::make_shared<GameObject>();
        go->AddComponent(tinystl::make_shared<RemoveOnRenderUpdate>());
        scene->AddGameObject(go);
        StepScene(*scene, 2);
        CHECK(scene->GetAllGameObjects().size() == 1);
        scene->RenderUpdate();
        CHECK(scene->GetAllGameObjects().empty());
    }
}
