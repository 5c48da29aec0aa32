// The scene's cap of bullet holes: 200 kept, oldest removed first, the list following enables,
// disables and removals, and expired entries dropped before the cap is tested.

#include <vector>
#include "GameTestSupport.h"
#include "Gloamrun/BulletDecal.h"

namespace
{
    BulletDecalsSystem& DecalsOf(Arena& arena)
    {
        BulletDecalsSystem* system = SceneSystem<BulletDecalsSystem>::Get(arena.scene);
        REQUIRE(system);
        return *system;
    }

    // The hole is returned outside any scene, so the caller decides whether it is enabled by a
    // scene or, as in the loose case below, by hand.
    tinystl::shared_ptr<GameObject> MakeHole()
    {
        auto hole = tinystl::make_shared<GameObject>();
        hole->tag = "hole";
        hole->AddComponent(tinystl::make_shared<Transform>());
        hole->AddComponent(tinystl::make_shared<BulletDecal>());
        return hole;
    }

    // The returned pointers keep every hole alive after the cap takes it out of the scene, so a
    // test can still ask a removed hole for GetScene() and find it null.
    std::vector<tinystl::shared_ptr<GameObject>> AddHoles(Arena& arena, int count)
    {
        std::vector<tinystl::shared_ptr<GameObject>> holes;
        for (int i = 0; i < count; ++i)
        {
            holes.push_back(MakeHole());
            arena.scene->AddGameObject(holes.back());
        }
        return holes;
    }

    // The bound is tested first, so a short list gives false instead of a read past its end. An
    // expired entry locks to null and so never equals a living object.
    bool Lists(BulletDecalsSystem& system, size_t index, const tinystl::shared_ptr<GameObject>& object)
    {
        return index < system.decalObjects.size() && system.decalObjects[index].lock() == object;
    }
}

TEST_CASE("Bullet holes beyond 200 remove the oldest, one per enable")
{
    struct Case
    {
        const char* name;
        int count;
    };
    for (const Case c : {Case{"200 stay", 200}, Case{"the 201st removes the first", 201}, Case{"each later one the next", 203}})
    {
        INFO(c.name);
        Arena arena;
        const auto holes = AddHoles(arena, c.count);
        // With 203 holes this is 3: holes 0 to 2 must have left the scene, hole 3 stands at index
        // 0, and the list holds 200.
        const int removed = c.count > 200 ? c.count - 200 : 0;
        BulletDecalsSystem& system = DecalsOf(arena);
        REQUIRE(system.decalObjects.size() == size_t(c.count - removed));
        for (int i = 0; i < c.count; ++i)
            CHECK(bool(holes[size_t(i)]->GetScene()) == (i >= removed));
        CHECK(Lists(system, 0, holes[size_t(removed)]));
        CHECK(Lists(system, system.decalObjects.size() - 1, holes.back()));
    }
}

TEST_CASE("The list follows removals, re-enables and objects outside any scene")
{
    Arena arena;
    BulletDecalsSystem& system = DecalsOf(arena);
    const auto holes = AddHoles(arena, 3);

    SECTION("a hole removed by other means leaves, the younger ones move up")
    {
        arena.scene->RemoveGameObject(holes[0]);
        REQUIRE(system.decalObjects.size() == 2);
        CHECK(Lists(system, 0, holes[1]));
        CHECK(Lists(system, 1, holes[2]));
    }
    SECTION("a hole disabled and enabled again counts as the newest")
    {
        // Disabling takes the entry out and enabling appends it at the back, so the order goes
        // from 0, 1, 2 to 1, 2, 0. Age in the list therefore counts from the last enable, not from
        // creation.
        arena.scene->SetGameObjectActive(holes[0], false);
        CHECK(system.decalObjects.size() == 2);
        arena.scene->SetGameObjectActive(holes[0], true);
        REQUIRE(system.decalObjects.size() == 3);
        CHECK(Lists(system, 0, holes[1]));
        CHECK(Lists(system, 2, holes[0]));
    }
    SECTION("a hole never added to a scene never enters the list")
    {
        const auto loose = MakeHole();
        // The callbacks are called directly because no scene does it for this object. With
        // GetScene() null, both must leave the three listed holes alone.
        loose->GetComponent<BulletDecal>()->OnEnable();
        loose->GetComponent<BulletDecal>()->OnDisable();
        CHECK(system.decalObjects.size() == 3);
    }
}

TEST_CASE("Expired entries at the front go before the cap is tested, so the cap keeps working")
{
    Arena arena;
    BulletDecalsSystem& system = DecalsOf(arena);
    auto holes = AddHoles(arena, 200);
    // Entries of objects that are gone, as a hole destroyed without being disabled leaves them.
    for (int i = 0; i < 3; ++i)
    {
        // This pointer is the sole owner, so the object dies at the end of the iteration and the
        // weak entry put at the front is expired from then on.
        auto gone = tinystl::make_shared<GameObject>();
        system.decalObjects.insert(system.decalObjects.begin(), tinystl::weak_ptr<GameObject>(gone));
    }
    REQUIRE(system.decalObjects.size() == 203);

    const auto newer = AddHoles(arena, 2);
    // The first enable drops the three and finds 201: the oldest living hole goes.
    CHECK(!holes[0]->GetScene());
    CHECK(!holes[1]->GetScene());
    CHECK(holes[2]->GetScene() == arena.scene);
    // The second enable finds 201 entries again and removes holes[1]. What stays is holes[2] to
    // holes[199] plus the two newer ones, 198 + 2 = 200, with the last at index 199.
    REQUIRE(system.decalObjects.size() == 200);
    CHECK(Lists(system, 0, holes[2]));
    CHECK(Lists(system, 199, newer[1]));
}
