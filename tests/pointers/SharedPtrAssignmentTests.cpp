/*
 * Exercises assignments in which releasing the old object or block could destroy the very pointer
 * being assigned from. The checks combine NetAllocations, the destroyed counter and the reference
 * counts: dropping the last owner frees two blocks, the object and its reference block, while
 * dropping the last weak reference to an expired block frees one. The resets after the sections
 * confirm that the pointer was left as the sole holder of what it refers to.
 */
#include "AllocationCounter.h"
#include "PointerFixtures.h"
#include "TestSupport.h"

#include <TINYSTL/shared_ptr.h>

#include <utility>

using namespace pointers_test;
using tinystl::make_shared;
using tinystl::shared_ptr;
using tinystl::weak_ptr;

namespace
{
    // Its destructor empties the pointer that owned it.
    struct ResetsItsOwner
    {
        ResetsItsOwner(Counts& counts, shared_ptr<ResetsItsOwner>& owner) : counts(&counts), owner(&owner) {}
        ~ResetsItsOwner()
        {
            ++counts->destroyed;
            // By now the owner must already be empty, otherwise this nested reset would release
            // the object a second time.
            owner->reset();
        }

        Counts* counts;
        shared_ptr<ResetsItsOwner>* owner;
    };
}

TEST_CASE("Assigning a shared pointer takes the new owner before releasing the old", "[shared_ptr]")
{
    Counts counts;
    shared_ptr<Node> parent = make_shared<Node>(counts);
    Node* parentObject = parent.get();

    SECTION("copy to itself")
    {
        CHECK(NetAllocations([&] { parent = Same(parent); }) == 0);
        CHECK(parent.get() == parentObject);
        CHECK(parent.use_count() == 1);
        CHECK(counts.destroyed == 0);
    }

    SECTION("move to itself")
    {
        CHECK(NetAllocations([&] { parent = std::move(Same(parent)); }) == 0);
        CHECK(parent.get() == parentObject);
        CHECK(parent.use_count() == 1);
        CHECK(counts.destroyed == 0);
    }

    SECTION("copy of a pointer owned by the old object")
    {
        parent->child = make_shared<Node>(counts);
        Node* childObject = parent->child.get();
        // parent->child lives inside the node being released. The child's count must go from 1 to
        // 2 before the old node is destroyed, whose child member then brings it back to 1; -2 is
        // the old node and its block.
        CHECK(NetAllocations([&] { parent = parent->child; }) == -2);
        CHECK(counts.destroyed == 1);
        CHECK(parent.get() == childObject);
        CHECK(parent.use_count() == 1);
        CHECK(parent->shared_from_this() == parent);
    }

    SECTION("move of a pointer owned by the old object")
    {
        parent->child = make_shared<Node>(counts);
        Node* childObject = parent->child.get();
        CHECK(NetAllocations([&] { parent = std::move(parent->child); }) == -2);
        CHECK(counts.destroyed == 1);
        CHECK(parent.get() == childObject);
        CHECK(parent.use_count() == 1);
    }

    SECTION("copy of an unrelated pointer")
    {
        shared_ptr<Node> other = make_shared<Node>(counts);
        CHECK(NetAllocations([&] { parent = other; }) == -2);
        CHECK(counts.destroyed == 1);
        CHECK(other.use_count() == 2);
    }

    // Whichever section ran, its local pointers are gone and parent is the sole owner, so this
    // frees one object and one block.
    CHECK(NetAllocations([&] { parent.reset(); }) == -2);
}

TEST_CASE("An object whose destructor resets its owner is destroyed once", "[shared_ptr]")
{
    Counts counts;
    shared_ptr<ResetsItsOwner> owner;
    // owner is still empty while make_shared runs; just its address goes into the object.
    owner = make_shared<ResetsItsOwner>(counts, owner);

    SECTION("reset") { CHECK(NetAllocations([&] { owner.reset(); }) == -2); }
    SECTION("assigning null") { CHECK(NetAllocations([&] { owner = nullptr; }) == -2); }

    CHECK(counts.destroyed == 1);
    CHECK_FALSE(owner);
}

TEST_CASE("Assigning a weak pointer takes the new reference before releasing the old", "[shared_ptr]")
{
    Counts counts;
    shared_ptr<Tracked> owner = make_shared<Tracked>(counts);
    weak_ptr<Tracked> weak = owner;
    owner.reset();

    SECTION("copy of the only reference to an expired block")
    {
        // Dropping the old reference first would take the weak count from 1 to 0 and free the
        // block about to be taken again.
        CHECK(NetAllocations([&] { weak = Same(weak); }) == 0);
        CHECK(weak.was_set());
        CHECK(weak.mRefCount->mWeakRefCount == 1);
    }

    SECTION("move to itself")
    {
        CHECK(NetAllocations([&] { weak = std::move(Same(weak)); }) == 0);
        CHECK(weak.was_set());
        CHECK(weak.mRefCount->mWeakRefCount == 1);
    }

    SECTION("a live pointer replaces an expired one")
    {
        shared_ptr<Tracked> other = make_shared<Tracked>(counts);
        // -1 is the expired block; other keeps the new object alive, and the new weak reference
        // allocates nothing.
        CHECK(NetAllocations([&] { weak = other; }) == -1);
        CHECK(weak.lock() == other);
    }

    CHECK(NetAllocations([&] { weak.reset(); }) == -1);
}
