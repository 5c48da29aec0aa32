/*
 * Checks tinystl::unique_ptr: creation, moving between pointers, conversion to a base, release,
 * and assignments whose old object owns the source or reaches back to its owner. There is no
 * reference block here, so a NetAllocations result of -1 means one object was deleted and nothing
 * was added. Link and ClearsItsOwner supply the difficult cases, one by owning the pointer that is
 * moved from, the other by clearing its owner from its destructor.
 */
#include "AllocationCounter.h"
#include "PointerFixtures.h"
#include "TestSupport.h"

#include <TINYSTL/unique_ptr.h>

#include <utility>

using namespace pointers_test;
using tinystl::make_unique;
using tinystl::unique_ptr;

namespace
{
    struct Link
    {
        explicit Link(Counts& counts) : counts(&counts) {}
        ~Link() { ++counts->destroyed; }

        Counts* counts;
        unique_ptr<Link> next;
    };

    // Its destructor empties the pointer that owned it.
    struct ClearsItsOwner
    {
        ClearsItsOwner(Counts& counts, unique_ptr<ClearsItsOwner>& owner) : counts(&counts), owner(&owner) {}
        ~ClearsItsOwner()
        {
            ++counts->destroyed;
            *owner = nullptr;
        }

        Counts* counts;
        unique_ptr<ClearsItsOwner>* owner;
    };

    // Has no member initialisers, so the zeros checked below must come from make_unique.
    struct PlainRecord
    {
        int number;
        double ratio;
    };
}

TEST_CASE("make_unique value-initialises and passes its arguments", "[unique_ptr]")
{
    unique_ptr<PlainRecord> record = make_unique<PlainRecord>();
    CHECK(record->number == 0);
    CHECK(record->ratio == 0.0);

    Counts counts;
    unique_ptr<Tracked> tracked = make_unique<Tracked>(counts, 3);
    CHECK((*tracked).value == 3);
    tracked = nullptr;
    CHECK(counts.destroyed == 1);
}

TEST_CASE("A unique pointer hands its object on by moving", "[unique_ptr]")
{
    Counts counts;
    unique_ptr<Tracked> first = make_unique<Tracked>(counts, 1);
    Tracked* object = first.get();

    SECTION("move construction leaves the source empty")
    {
        unique_ptr<Tracked> second = std::move(first);
        CHECK_FALSE(first);
        CHECK(second.get() == object);
        CHECK(counts.destroyed == 0);
    }

    SECTION("move assignment deletes the old object and takes the new one")
    {
        unique_ptr<Tracked> second = make_unique<Tracked>(counts, 2);
        CHECK(NetAllocations([&] { second = std::move(first); }) == -1);
        CHECK(counts.destroyed == 1);
        CHECK(second->value == 1);
        CHECK_FALSE(first);
    }

    SECTION("converting moves hold a derived object through its base")
    {
        int derivedDestroyed = 0;
        unique_ptr<TrackedDerived> derived = make_unique<TrackedDerived>(counts, derivedDestroyed);
        TrackedDerived* derivedObject = derived.get();
        // TrackedBase has a virtual destructor, so deleting through base still runs the derived
        // one. The conversion must leave derived empty, or both pointers would delete the object.
        unique_ptr<TrackedBase> base = std::move(derived);
        CHECK_FALSE(derived);
        CHECK(base.get() == derivedObject);

        unique_ptr<TrackedBase> assigned;
        assigned = std::move(base);
        CHECK_FALSE(base);
        assigned = nullptr;
        CHECK(derivedDestroyed == 1);
        CHECK(counts.destroyed == 1);
    }

    SECTION("release hands the object to the caller")
    {
        Tracked* released = first.release();
        CHECK(released == object);
        CHECK_FALSE(first);
        // first is already empty, so this assignment must not touch the released object, which the
        // test now has to delete itself.
        first = unique_ptr<Tracked>();
        CHECK(counts.destroyed == 0);
        delete released;
    }

    SECTION("assigning null to an empty pointer deletes nothing")
    {
        unique_ptr<Tracked> empty;
        CHECK(NetAllocations([&] { empty = nullptr; }) == 0);
        CHECK(counts.destroyed == 0);
    }
}

TEST_CASE("Moving into a unique pointer takes the new object before deleting the old", "[unique_ptr]")
{
    Counts counts;

    SECTION("move to itself")
    {
        unique_ptr<Link> head = make_unique<Link>(counts);
        Link* object = head.get();
        // Deleting the old object before taking the new one would leave head pointing at freed
        // memory.
        CHECK(NetAllocations([&] { head = std::move(Same(head)); }) == 0);
        CHECK(head.get() == object);
        CHECK(counts.destroyed == 0);
    }

    SECTION("move of a pointer owned by the old object")
    {
        unique_ptr<Link> head = make_unique<Link>(counts);
        head->next = make_unique<Link>(counts);
        head->next->next = make_unique<Link>(counts);
        Link* third = head->next->next.get();
        // Three links start out. The source is emptied before the first link is deleted, so that
        // link's next no longer owns the second. The second move does the same with the next pair,
        // leaving the third link and two destructions.
        CHECK(NetAllocations([&] { head = std::move(head->next); }) == -1);
        CHECK(NetAllocations([&] { head = std::move(head->next); }) == -1);
        CHECK(head.get() == third);
        CHECK(counts.destroyed == 2);
    }

    SECTION("an object whose destructor clears its owner")
    {
        unique_ptr<ClearsItsOwner> owner;
        owner = make_unique<ClearsItsOwner>(counts, owner);
        // The destructor assigns null to owner again while this assignment is running, so owner
        // must be empty before the delete starts; otherwise the object would be deleted twice.
        CHECK(NetAllocations([&] { owner = nullptr; }) == -1);
        CHECK(counts.destroyed == 1);
        CHECK_FALSE(owner);
    }
}
