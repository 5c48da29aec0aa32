// The weighted drop table: proportional choice, one generator step per call that can choose,
// nothing for empty or weightless tables, and the spawned copy placed where asked.

#include "GameTestSupport.h"
#include "Gloamrun/RandomObjectSpawner.h"
#include "KEngine/KMath.h"

namespace
{
    // What one draw adds to the seed. The unsigned sums wrap, so the comparison below still holds
    // when the seed overflows.
    constexpr uint64_t generatorStep = 0x9e3779b97f4a7c15ull;

    tinystl::shared_ptr<GameObject> MakePrefab(const char* tag)
    {
        auto prefab = tinystl::make_shared<GameObject>();
        prefab->tag = tag;
        auto transform = tinystl::make_shared<Transform>();
        // Not the identity, so a copy that lost the prefab's rotation would be noticed.
        transform->SetRotation(ke::Quaternion(0.0f, 0.7071068f, 0.0f, 0.7071068f));
        prefab->AddComponent(transform);
        return prefab;
    }

    RandomObjectSpawner MakeSpawner(const std::vector<std::pair<const char*, float>>& entries)
    {
        RandomObjectSpawner spawner;
        for (const auto& [tag, weight] : entries)
        {
            PrefabWithWeight entry;
            // A null tag makes an entry without a prefab: it takes its share of the weight, but
            // choosing it spawns nothing.
            entry.prefab = tag ? MakePrefab(tag) : nullptr;
            entry.weight = weight;
            spawner.availableObjects.push_back(entry);
        }
        return spawner;
    }

    size_t CountTagged(Arena& arena, const char* tag)
    {
        return arena.scene->FindAllGameObjectByTag(ke::string(tag)).size();
    }
}

TEST_CASE("Drops follow the weights and each call that can choose takes one generator step")
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, float>> entries;
        int calls;
        // The expected fraction of calls that leave a B: 3 / (1 + 3) = 0.75, or 1 / (9 + 1) = 0.1.
        double shareOfB;
        size_t stepsPerCall;
    };
    // Rows with 0 steps per call must leave the generator alone. A total of exactly 1e-05 belongs
    // with them, although B's weight is positive.
    const std::vector<Case> cases = {
        {"weights 1 and 3", {{"A", 1.0f}, {"B", 3.0f}}, 10000, 0.75, 1},
        {"nothing 9, a prefab 1", {{nullptr, 9.0f}, {"B", 1.0f}}, 10000, 0.1, 1},
        {"an empty table", {}, 50, 0.0, 0},
        {"only zero weights", {{"A", 0.0f}, {"B", 0.0f}}, 50, 0.0, 0},
        {"a total at the threshold", {{"B", 1e-05f}}, 50, 0.0, 0},
    };
    for (const Case& c : cases)
    {
        INFO(c.name);
        Arena arena;
        RandomObjectSpawner spawner = MakeSpawner(c.entries);
        // A fixed seed gives the same counts on every run, so the share check cannot fail by
        // chance now and then.
        Random::SetSeed(24);
        bool oneStepEach = true;
        for (int i = 0; i < c.calls; ++i)
        {
            const uint64_t before = Random::GetSeed();
            spawner.Spawn(arena.scene, {1.0f, 2.0f, 3.0f});
            // Gathered into one flag, so 10000 calls end in a single check; one wrong step keeps
            // it false.
            oneStepEach = oneStepEach && Random::GetSeed() == before + generatorStep * c.stepsPerCall;
        }
        CHECK(oneStepEach);
        // At 10000 calls a share of 0.75 has a standard deviation of about 0.004, so a margin of
        // 0.02 leaves ample room.
        CHECK(double(CountTagged(arena, "B")) / c.calls == Approx(c.shareOfB).margin(0.02));
        // The order of the conditions matters: the empty table has a share of 0, so entries[0] is
        // never read there. A null first entry is left out because its draws add no object to
        // count.
        if (c.shareOfB > 0.0 && c.entries[0].first)
            CHECK(CountTagged(arena, "A") + CountTagged(arena, "B") == size_t(c.calls));
    }
}

TEST_CASE("A spawned copy stands at the position with the prefab's rotation, the prefab untouched")
{
    Arena arena;
    RandomObjectSpawner spawner = MakeSpawner({{"B", 1.0f}});
    spawner.Spawn(arena.scene, {4.0f, 5.0f, 6.0f});
    const auto spawned = arena.scene->FindAllGameObjectByTag(ke::string("B"));
    REQUIRE(spawned.size() == 1);
    // The scene must hold a new object, not the prefab itself.
    REQUIRE(spawned[0] != spawner.availableObjects[0].prefab);
    const tinystl::shared_ptr<Transform> transform = spawned[0]->transform();
    REQUIRE(transform);
    const ke::Vector3 position = transform->GetPosition();
    CHECK((position.x == 4.0f && position.y == 5.0f && position.z == 6.0f));
    const ke::Quaternion rotation = transform->GetRotation();
    CHECK(rotation.y == Approx(0.7071068f));
    CHECK(spawner.availableObjects[0].prefab->transform()->GetPosition().x == 0.0f);
}

TEST_CASE("The cumulative walk: a leading zero weight only at a draw of 0, the last entry past the total")
{
    const RandomObjectSpawner spawner = MakeSpawner({{"Z", 0.0f}, {"A", 1.0f}, {"B", 3.0f}});
    // Addresses are compared because the entry itself matters. The running sums are 0, 1 and 4,
    // and each bound is inclusive: 0 picks Z, 1e-7 and 1.0 pick A, 1.0001 picks B, and 4.5, past
    // the total, falls to the last entry.
    CHECK(&spawner.Choose(0.0f) == &spawner.availableObjects[0]);
    CHECK(&spawner.Choose(1e-7f) == &spawner.availableObjects[1]);
    CHECK(&spawner.Choose(1.0f) == &spawner.availableObjects[1]);
    CHECK(&spawner.Choose(1.0001f) == &spawner.availableObjects[2]);
    CHECK(&spawner.Choose(4.5f) == &spawner.availableObjects[2]);
}
