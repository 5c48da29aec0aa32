// Corpse removal: at most 100 corpses stay, the oldest leave first, corpses of another scene only
// leave the list.

#include "GameTestSupport.h"
#include "Gloamrun/CorpseRemoveSystem.h"

namespace
{
    CorpseRemoveSystem& CorpsesOf(Arena& arena)
    {
        // The REQUIRE below ends the test case when the scene has no such system, so the returned
        // reference never comes from a null pointer.
        CorpseRemoveSystem* system = SceneSystem<CorpseRemoveSystem>::Get(arena.scene);
        REQUIRE(system != nullptr);
        return *system;
    }

    // Fills the list directly, so no zombie has to die first. The order of insertion is the order
    // of age, and the returned pointers keep removed objects alive for comparison.
    std::vector<tinystl::shared_ptr<GameObject>> AddCorpses(Arena& arena, int count)
    {
        std::vector<tinystl::shared_ptr<GameObject>> added;
        for (int i = 0; i < count; ++i)
        {
            added.push_back(arena.AddObject({float(i), 0.0f, 0.0f}));
            CorpsesOf(arena).corpses.push_back(added.back());
        }
        return added;
    }

    bool InScene(const Arena& arena, const tinystl::shared_ptr<GameObject>& object)
    {
        for (const tinystl::shared_ptr<GameObject>& present : arena.scene->GetAllGameObjects())
            if (present == object)
                return true;
        return false;
    }
}

TEST_CASE("Corpses beyond 100 leave the scene oldest first, in one step")
{
    struct Case
    {
        const char* name;
        int count;
        int removed;
    };
    const std::vector<Case> cases = {{"100 stay", 100, 0}, {"the 101st removes the first", 101, 1}, {"several deaths in one step", 104, 4}};
    for (const Case& c : cases)
    {
        INFO(c.name);
        Arena arena;
        const auto corpses = AddCorpses(arena, c.count);
        arena.Step();
        CorpseRemoveSystem& system = CorpsesOf(arena);
        REQUIRE(system.corpses.size() == size_t(c.count - c.removed));
        // With 104 corpses and 4 removed, indices 0 to 3 must be gone from the scene and index 4
        // is the first that must remain.
        for (int i = 0; i < c.count; ++i)
            CHECK(InScene(arena, corpses[size_t(i)]) == (i >= c.removed));
        // Position matters as well as size: after 4 removals system.corpses[0] must be the former
        // corpses[4].
        for (size_t i = 0; i < system.corpses.size(); ++i)
            CHECK(system.corpses[i] == corpses[i + size_t(c.removed)]);
    }
}

TEST_CASE("A corpse of another scene leaves the list but stays in its scene")
{
    Arena arena;
    auto other = MakePhysicsScene();
    auto foreign = tinystl::make_shared<GameObject>();
    other->AddGameObject(foreign);
    other->Update();
    // The foreign corpse goes in before the 100 own ones, which makes it the oldest of 101 and the
    // one due to leave. All 100 own corpses then stay, with own.front() at the head.
    CorpsesOf(arena).corpses.push_back(foreign);
    const auto own = AddCorpses(arena, 100);
    arena.Step();
    CHECK(CorpsesOf(arena).corpses.size() == 100);
    CHECK(CorpsesOf(arena).corpses.front() == own.front());
    CHECK(foreign->GetScene() == other);
    other->Term();
}
