// The sparse sets: slot reuse, swap-on-remove, and empty pointers.
#include "SceneTestSupport.h"

#include "KEngine/ComponentsUpdateSet.h"

namespace
{
    // Lists the names in dense order, so a test can compare the exact order that swapping leaves
    // behind. The cast is unchecked: the set passed in must hold nothing but ScriptedComponent
    // members.
    std::vector<std::string> DenseNames(const SparseComponentsSet& set)
    {
        std::vector<std::string> names;
        for (Component* c : set.dense)
            names.push_back(static_cast<ScriptedComponent*>(c)->name);
        return names;
    }
}

TEST_CASE("Sparse components set: removal moves the last member, freed slots are reused last-freed first")
{
    auto a = MakeScripted("a"), b = MakeScripted("b"), c = MakeScripted("c"), d = MakeScripted("d");
    SparseComponentsSet set;
    set.type = Component::RENDER_UPDATE;
    set.Insert(a.get());
    set.Insert(b.get());
    set.Insert(c.get());
    CHECK(a->sparseIndex[Component::RENDER_UPDATE] == 0);
    CHECK(a->sparseIndex[Component::UPDATE] == Component::NO_SLOT);

    // Slots are a=0, b=1, c=2. Removing a moves c, the last member, into position 0, while c keeps
    // slot 2. Slot 0 becomes the head of the free list.
    set.Remove(a.get());
    CHECK(DenseNames(set) == std::vector<std::string>{"c", "b"});
    CHECK(a->sparseIndex[Component::RENDER_UPDATE] == Component::NO_SLOT);
    CHECK(set.nextFreeIndex == 0);
    CHECK(set.PositionOf(c.get()) == 0);

    // Slot and position part ways here: d reuses slot 0 but is appended at dense position 2.
    set.Insert(d.get());
    CHECK(d->sparseIndex[Component::RENDER_UPDATE] == 0);
    CHECK(DenseNames(set) == std::vector<std::string>{"c", "b", "d"});
    CHECK(set.PositionOf(d.get()) == 2);

    // Removing the last member moves nothing; two frees come back in reverse order.
    set.Remove(d.get());
    CHECK(DenseNames(set) == std::vector<std::string>{"c", "b"});
    set.Remove(c.get());
    CHECK(DenseNames(set) == std::vector<std::string>{"b"});
    CHECK(set.PositionOf(b.get()) == 0);
    // The free list now yields 2 (from c) and then 0 (from d), after which -1 marks it as empty.
    set.Insert(a.get());
    set.Insert(d.get());
    CHECK(a->sparseIndex[Component::RENDER_UPDATE] == 2);  // c's slot, freed last
    CHECK(d->sparseIndex[Component::RENDER_UPDATE] == 0);
    CHECK(set.nextFreeIndex == -1);
    for (Component* member : set.dense)
        CHECK(set.Contains(member));
}

TEST_CASE("Sparse game objects set: shares ownership, ignores empty pointers, clears slots")
{
    SparseGameObjectsSet set;
    // The type picks which sparseIndex entry the set uses, so entry 0 must stay untouched.
    set.type = 1;
    auto first = MakeObject("first");
    auto second = MakeObject("second");
    set.Insert(first);
    set.Insert(second);
    set.Insert(tinystl::shared_ptr<GameObject>());
    set.Remove(tinystl::shared_ptr<GameObject>());
    REQUIRE(set.dense.size() == 2);
    // One owner is the local pointer, the other is the dense array.
    CHECK(first.use_count() == 2);
    CHECK(first->sparseIndex[1] == 0);
    CHECK(first->sparseIndex[0] == GameObject::NO_SLOT);

    set.Remove(first);
    CHECK(first.use_count() == 1);
    CHECK(first->sparseIndex[1] == GameObject::NO_SLOT);
    CHECK(set.dense[0] == second);

    // The set may hold the last owner of the member it removes.
    GameObject* raw = second.get();
    second = nullptr;
    set.Remove(set.dense[0]);
    CHECK(set.dense.empty());
    (void)raw;

    set.Insert(first);
    // Clearing must also reset the members' own entries, or first would still carry a slot number
    // in an emptied set.
    set.Clear();
    CHECK(set.dense.empty());
    CHECK(set.indices.empty());
    CHECK(set.nextFreeIndex == -1);
    CHECK(first->sparseIndex[1] == GameObject::NO_SLOT);
}
