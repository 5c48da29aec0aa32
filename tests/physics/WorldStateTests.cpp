// World state files and the removal component.
#include "PhysicsTestSupport.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include "KEngine/Physics/RemoveOnRenderUpdate.h"

namespace
{
    std::string TempPath(const char* name)
    {
        // The process id keeps test runs that go on at the same time from overwriting each other's
        // files.
        return (std::filesystem::temp_directory_path() / ("kelmir-physics-" + std::to_string(::getpid()) + "-" + name)).string();
    }

    std::vector<char> ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void WriteFile(const std::string& path, const std::vector<char>& bytes)
    {
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // file before the loader opens it.
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }

    // Offsets in a world state file: the header, then one record per body.
    constexpr size_t kStateHeaderBytes = 4 + 1 + 12 + 4;
    // The header is 21 bytes and a record 60, so a file with one body has 81. These sums mirror
    // the writer's layout and have to change with it.
    constexpr size_t kBodyStateBytes = 4 + 12 + 16 + 12 + 12 + 4;
    // This offset and the two below count from the start of a record, so kStateHeaderBytes has to
    // be added for a position in the file.
    constexpr size_t kOriginOffset = 4;
    constexpr size_t kRotationOffset = 16;
    constexpr size_t kActivationOffset = 56;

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

    // The world moves on first, so a load that did nothing would fail the checks below.
    StepScene(*scene, 40);
    CHECK(box->GetPosition().y != Approx(position.y));
    REQUIRE(scene->physicsWorld->LoadWorldState(path.c_str()));
    // The comparison is exact: the file has to keep the floats unrounded, and no step runs between
    // loading and checking.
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
        // One message for each refusal: the wrong content, the missing file and the body id that
        // no longer exists.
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
        // Simulation steps must leave the object alone; the removal waits for RenderUpdate.
        StepScene(*scene, 2);
        CHECK(scene->GetAllGameObjects().size() == 1);
        scene->RenderUpdate();
        CHECK(scene->GetAllGameObjects().empty());
    }
}

TEST_CASE("A damaged world state file is refused whole and changes nothing")
{
    ScopedPhysics physics;
    auto scene = MakePhysicsScene();
    auto box = AddBody(*scene, FallingBox());
    StepScene(*scene, 5);
    const std::string path = TempPath("good.bin");
    REQUIRE(scene->physicsWorld->DumpWorldState(path.c_str()));
    const std::vector<char> good = ReadFile(path);
    // This guards the offsets above. If the layout differed, the sections below would damage some
    // other field than the one they mean to.
    REQUIRE(good.size() == kStateHeaderBytes + kBodyStateBytes);
    // The world now differs from the file, so a load that applied part of the data before refusing
    // would show in the position.
    StepScene(*scene, 5);
    const ke::Vector3 position = box->GetPosition();
    const ke::Vector3 gravity = scene->physicsWorld->GetGravity();
    const std::string damaged = TempPath("damaged.bin");

    // A refusal has to log exactly one message and leave both the body and the world's gravity as
    // they were.
    const auto checkRefused = [&](const std::vector<char>& bytes) {
        WriteFile(damaged, bytes);
        CaptureSink sink;
        CHECK_FALSE(scene->physicsWorld->LoadWorldState(damaged.c_str()));
        CHECK(sink.messages.size() == 1);
        CHECK(box->GetPosition() == position);
        CHECK(scene->physicsWorld->GetGravity() == gravity);
    };
    SECTION("cut short at every byte")
    {
        // The sizes run from 0 to one byte less than the whole file; the full size is left out
        // because that file is valid.
        for (size_t size = 0; size < good.size(); ++size)
        {
            INFO("size " << size);
            checkRefused(std::vector<char>(good.begin(), good.begin() + std::ptrdiff_t(size)));
        }
    }
    SECTION("a body count larger than the file")
    {
        std::vector<char> bytes = good;
        // The count fills the last four header bytes. 2^30 records of 60 bytes make 15 * 2^32,
        // which wraps to 0 in 32 bits, so a size check done in 32 bits would accept this count.
        const uint32_t count = 0x40000000u;
        memcpy(&bytes[kStateHeaderBytes - 4], &count, 4);
        checkRefused(bytes);
    }
    SECTION("values no body can take")
    {
        struct Case
        {
            const char* what;
            size_t offset;
            std::vector<float> values;
        };
        const float nan = std::nanf("");
        const float inf = INFINITY;
        // Gravity starts at byte 5, after the first 4 + 1 header bytes. The zero rotation consists
        // of finite numbers, but a quaternion of length 0 cannot be normalised, so a test for
        // finite values alone would miss it.
        for (const Case& c : {Case{"a position that is not a number", kStateHeaderBytes + kOriginOffset, {nan}},
                              Case{"an infinite gravity", 5, {0.0f, -inf, 0.0f}},
                              Case{"a zero rotation", kStateHeaderBytes + kRotationOffset, {0.0f, 0.0f, 0.0f, 0.0f}}})
        {
            INFO(c.what);
            // Each case starts from the good bytes again, so just one value is wrong at a time.
            std::vector<char> bytes = good;
            memcpy(&bytes[c.offset], c.values.data(), c.values.size() * sizeof(float));
            checkRefused(bytes);
        }
        std::vector<char> bytes = good;
        // The activation state is an integer, so it does not fit the float table above. 77 is none
        // of the states Bullet defines.
        const int32_t unknownState = 77;
        memcpy(&bytes[kStateHeaderBytes + kActivationOffset], &unknownState, 4);
        INFO("an unknown activation state");
        checkRefused(bytes);
    }
    std::filesystem::remove(path);
    std::filesystem::remove(damaged);
}
