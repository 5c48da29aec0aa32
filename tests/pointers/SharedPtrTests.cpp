/*
 * Pins down how tinystl::shared_ptr and weak_ptr manage an object and its separately allocated
 * reference block. Tests read mRefCount and mWeakRefCount straight from the block and weigh them
 * against NetAllocations, where -1 is the object or the block alone and -2 is both. The object
 * goes with its last owner; the block stays until the weak references are gone as well. Fixture
 * types defined here cover value-initialisation, deletion through a base, custom deleters and
 * classes that learn of their owner through enable_shared_from_this.
 */
#include "AllocationCounter.h"
#include "PointerFixtures.h"
#include "TestSupport.h"

#include <TINYSTL/shared_ptr.h>

using namespace pointers_test;
using tinystl::make_shared;
using tinystl::shared_ptr;
using tinystl::weak_ptr;

namespace
{
    // Reads the block directly, since locking w to ask would itself add an owner. w must hold a
    // block, though its object may be gone.
    int UseCount(const weak_ptr<Node>& w) { return w.mRefCount->mRefCount; }
    int WeakCount(const weak_ptr<Node>& w) { return w.mRefCount->mWeakRefCount; }

    // Has no member initialisers, so zeros in a new record come from value-initialisation and not
    // from the filled memory.
    struct PlainRecord
    {
        int number;
        float ratio;
        void* link;
    };

    // An object base that is not itself shareable from this, like an engine Object.
    struct ObjectBase
    {
        virtual ~ObjectBase() {}
    };

    struct Entity : ObjectBase, tinystl::enable_shared_from_this<Entity>
    {
    };

    struct SubNode : Node
    {
        using Node::Node;
    };

    // Lacks a virtual destructor, so deleting a HolderOfTracked as this type would not properly
    // destroy its tracked member.
    struct NonVirtualBase
    {
        int tag = 1;
    };

    struct HolderOfTracked : NonVirtualBase
    {
        explicit HolderOfTracked(Counts& counts) : tracked(counts) {}
        Tracked tracked;
    };

    struct CountingDeleter
    {
        int* calls;
        void** lastPointer;
        void operator()(Tracked* object) const
        {
            ++*calls;
            *lastPointer = object;
            delete object;
        }
    };
}

TEST_CASE("make_shared allocates the object, then its block, and value-initialises", "[shared_ptr]")
{
    // Declared outside the block, so the record outlives the recorder. Count and addresses are
    // copied out before the first REQUIRE, because the test framework's own allocations must not
    // be recorded.
    shared_ptr<PlainRecord> record;
    int allocations = 0;
    void* first = nullptr;
    void* second = nullptr;
    {
        AllocationRecorder recorder;
        record = make_shared<PlainRecord>();
        allocations = recorder.Count();
        first = recorder.Address(0);
        second = recorder.Address(1);
    }
    REQUIRE(allocations == 2);
    CHECK(first == record.get());
    CHECK(second == record.mRefCount);
    CHECK(record.use_count() == 1);
    // Owners are not included in the weak count, so a block with no weak pointers shows 0 here.
    CHECK(record.mRefCount->mWeakRefCount == 0);
    CHECK(record->number == 0);
    CHECK(record->ratio == 0.0f);
    CHECK(record->link == nullptr);

    Counts counts;
    shared_ptr<Tracked> tracked = make_shared<Tracked>(counts, 7);
    CHECK(tracked->value == 7);

    CHECK(NetAllocations([&] { record.reset(); }) == -2);
    tracked.reset();
    CHECK(counts.destroyed == 1);
}

TEST_CASE("Owners and weak references keep the object and the block alive", "[shared_ptr]")
{
    Counts counts;
    shared_ptr<Tracked> owner = make_shared<Tracked>(counts);

    SECTION("releasing an owner that is not the last leaves the object and empties the pointer")
    {
        shared_ptr<Tracked> copy = owner;
        CHECK(owner.use_count() == 2);
        CHECK(NetAllocations([&] { copy.reset(); }) == 0);
        CHECK_FALSE(copy);
        CHECK(copy.get() == nullptr);
        CHECK(copy.use_count() == 0);
        CHECK(owner.use_count() == 1);
        CHECK(counts.destroyed == 0);
    }

    SECTION("moving takes the ownership without changing the count")
    {
        shared_ptr<Tracked> moved = static_cast<shared_ptr<Tracked>&&>(owner);
        CHECK_FALSE(owner);
        CHECK(owner.mRefCount == nullptr);
        CHECK(moved.use_count() == 1);
        moved.reset();
        CHECK(counts.destroyed == 1);
    }

    SECTION("an expired weak pointer keeps only the block, locks empty and still was set")
    {
        weak_ptr<Tracked> weak = owner;
        // The object alone is freed; the block has to stay for weak to find out that its object is
        // gone.
        CHECK(NetAllocations([&] { owner.reset(); }) == -1);
        CHECK(counts.destroyed == 1);
        CHECK(weak.mRefCount->mRefCount == 0);
        CHECK(weak.mRefCount->mWeakRefCount == 1);

        // lock() on an expired block must leave both counts as they were; raising the use count
        // from 0 would bring a deleted object back.
        shared_ptr<Tracked> locked = weak.lock();
        CHECK_FALSE(locked);
        CHECK(locked.mRefCount == nullptr);
        CHECK(weak.mRefCount->mRefCount == 0);
        CHECK(weak.mRefCount->mWeakRefCount == 1);
        CHECK(weak.was_set());

        CHECK(NetAllocations([&] { weak.reset(); }) == -1);
        CHECK_FALSE(weak.was_set());
    }

    SECTION("lock of a live object adds an owner")
    {
        weak_ptr<Tracked> weak = owner;
        shared_ptr<Tracked> locked = weak.lock();
        CHECK(locked.get() == owner.get());
        CHECK(owner.use_count() == 2);
    }

    // In two of the sections owner is already empty here, so this reset does nothing; in the other
    // two it destroys the object. Each path ends with one destruction.
    owner.reset();
    CHECK(counts.destroyed == 1);
}

TEST_CASE("An object's own weak reference is released during its destruction", "[shared_ptr]")
{
    Counts counts;
    int useCountSeen = 0;
    shared_ptr<Node> node = make_shared<Node>(counts);
    node->useCountSeen = &useCountSeen;
    CHECK(node.use_count() == 1);
    // The 1 is the weak reference that the node holds to its own block through
    // enable_shared_from_this.
    CHECK(node.mRefCount->mWeakRefCount == 1);

    // Destroying the node also releases its own weak reference, and the block must be freed after
    // that, not during it: -2 is one object and one block.
    CHECK(NetAllocations([&] { node.reset(); }) == -2);
    CHECK(counts.destroyed == 1);
    // The destructor sees a count of 1, not 0, so the object is destroyed before its last owner is
    // subtracted. Node would have stored -1 if it had found no block.
    CHECK(useCountSeen == 1);
}

TEST_CASE("shared_from_this follows the owning pointers", "[shared_ptr]")
{
    Counts counts;

    SECTION("an object outside any shared pointer gives an empty pointer")
    {
        Node standalone(counts);
        CHECK_FALSE(standalone.shared_from_this());
        CHECK_FALSE(standalone.weak_from_this().was_set());
    }

    SECTION("an owned object shares its block; lock re-points the weak reference without adding one")
    {
        shared_ptr<Node> node = make_shared<Node>(counts);
        weak_ptr<Node> weak = node;
        CHECK(WeakCount(weak) == 2);

        shared_ptr<Node> self = node->shared_from_this();
        CHECK(self == node);
        CHECK(UseCount(weak) == 2);
        shared_ptr<Node> locked = weak.lock();
        // The three owners are node, self and locked. The weak count stays at 2, for weak and the
        // node's own reference, because setting the latter again drops the old reference as it
        // takes the new.
        CHECK(UseCount(weak) == 3);
        CHECK(WeakCount(weak) == 2);
        CHECK(node->weak_from_this() == weak);
    }

    SECTION("a subclass object created through its own type is shareable too")
    {
        shared_ptr<SubNode> sub = make_shared<SubNode>(counts);
        shared_ptr<Node> self = sub->shared_from_this();
        CHECK(self.get() == sub.get());
        CHECK(sub.use_count() == 2);
    }

    SECTION("the const overload gives a pointer to const")
    {
        shared_ptr<Node> node = make_shared<Node>(counts);
        const Node& constNode = *node;
        shared_ptr<const Node> self = constNode.shared_from_this();
        CHECK(self.get() == node.get());
        CHECK(node.use_count() == 2);
    }

    SECTION("a copied object does not take over the source's owners")
    {
        shared_ptr<Node> node = make_shared<Node>(counts);
        // Copying the node must not copy its weak reference, or copy.shared_from_this() would
        // return an owner of the source. The source's weak count of 1 shows that no extra
        // reference was left behind.
        Node copy(*node);
        CHECK_FALSE(copy.shared_from_this());
        copy = *node;
        CHECK_FALSE(copy.shared_from_this());
        CHECK(node.mRefCount->mWeakRefCount == 1);
    }
}

TEST_CASE("Pointer casts share the block", "[shared_ptr]")
{
    Counts counts;

    SECTION("a static cast adds an owner and the last owner of any type deletes the object")
    {
        int derivedDestroyed = 0;
        // The block is created for a TrackedDerived and the cast shares it, so deletion does not
        // depend on which pointer type is released last.
        shared_ptr<TrackedBase> base = make_shared<TrackedDerived>(counts, derivedDestroyed);
        shared_ptr<TrackedDerived> derived = tinystl::static_pointer_cast<TrackedDerived>(base);
        CHECK(derived.get() == base.get());
        CHECK(derived.mRefCount == base.mRefCount);
        CHECK(base.use_count() == 2);
        base.reset();
        CHECK(counts.destroyed == 0);
        CHECK(NetAllocations([&] { derived.reset(); }) == -2);
        CHECK(derivedDestroyed == 1);
        CHECK(counts.destroyed == 1);
    }

    SECTION("casting an empty pointer gives an empty one and allocates nothing")
    {
        shared_ptr<TrackedBase> empty;
        shared_ptr<TrackedDerived> staticCast;
        shared_ptr<Tracked> reinterpretCast;
        long allocations = NetAllocations([&] {
            staticCast = tinystl::static_pointer_cast<TrackedDerived>(empty);
            reinterpretCast = tinystl::reinterpret_pointer_cast<Tracked>(shared_ptr<void>());
        });
        CHECK(allocations == 0);
        CHECK_FALSE(staticCast);
        CHECK_FALSE(reinterpretCast);
    }

    SECTION("a cast to a class shareable from this sets its weak reference")
    {
        shared_ptr<ObjectBase> object(new Entity());
        Entity* entity = static_cast<Entity*>(object.get());
        // object is typed as ObjectBase, which has no weak reference to set, so the Entity does
        // not know its owner yet.
        CHECK_FALSE(entity->shared_from_this());

        shared_ptr<Entity> cast = tinystl::static_pointer_cast<Entity>(object);
        CHECK(cast.get() == entity);
        shared_ptr<Entity> self = entity->shared_from_this();
        CHECK(self.mRefCount == object.mRefCount);
        // The three owners are object, cast and self, sharing the block made for object.
        CHECK(object.use_count() == 3);
    }

    SECTION("a reinterpreting cast of an untyped pointer gives the same address")
    {
        shared_ptr<void> untyped = make_shared<Tracked>(counts, 5);
        shared_ptr<Tracked> typed = tinystl::reinterpret_pointer_cast<Tracked>(untyped);
        CHECK(typed.get() == untyped.get());
        CHECK(typed->value == 5);
        CHECK(untyped.use_count() == 2);
    }
}

TEST_CASE("An object is deleted as the type it was created with", "[shared_ptr]")
{
    Counts counts;

    SECTION("through an untyped pointer")
    {
        shared_ptr<void> untyped = make_shared<Tracked>(counts);
        // A void pointer cannot be deleted as such; the way to delete a Tracked has to have been
        // kept from when the object was created.
        untyped.reset();
        CHECK(counts.destroyed == 1);
    }

    SECTION("through a base without a virtual destructor")
    {
        shared_ptr<NonVirtualBase> base = make_shared<HolderOfTracked>(counts);
        CHECK(base->tag == 1);
        base.reset();
        CHECK(counts.destroyed == 1);
    }

    SECTION("through a base with a virtual destructor, from a raw pointer")
    {
        int derivedDestroyed = 0;
        shared_ptr<TrackedBase> base(new TrackedDerived(counts, derivedDestroyed));
        base.reset();
        CHECK(derivedDestroyed == 1);
        CHECK(counts.destroyed == 1);
    }
}

TEST_CASE("Deleters run once, and null pointers create no block", "[shared_ptr]")
{
    int calls = 0;
    void* deleted = nullptr;
    CountingDeleter deleter{&calls, &deleted};

    SECTION("null pointers")
    {
        AllocationRecorder recorder;
        shared_ptr<Tracked> fromNothing;
        shared_ptr<Tracked> fromNullptr(nullptr);
        shared_ptr<Tracked> fromNullRaw(static_cast<Tracked*>(nullptr));
        shared_ptr<Tracked> fromNullWithDeleter(nullptr, deleter);
        int allocations = recorder.Count();
        CHECK(allocations == 0);
        for (const shared_ptr<Tracked>* empty : {&fromNothing, &fromNullptr, &fromNullRaw, &fromNullWithDeleter})
        {
            CHECK_FALSE(*empty);
            CHECK(empty->mRefCount == nullptr);
            CHECK(empty->use_count() == 0);
        }
    }

    SECTION("the deleter receives the object when the last owner goes")
    {
        Counts counts;
        Tracked* object = new Tracked(counts);
        shared_ptr<Tracked> owner(object, deleter);
        shared_ptr<Tracked> copy = owner;
        CHECK(owner.use_count() == 2);
        copy.reset();
        CHECK(calls == 0);
        CHECK(NetAllocations([&] { owner.reset(); }) == -2);
        CHECK(calls == 1);
        CHECK(deleted == object);
        CHECK(counts.destroyed == 1);
    }

    // Runs after the section's pointers are gone, so a second deleter call from their destructors
    // would show here.
    CHECK(calls <= 1);
}

TEST_CASE("Shared pointers compare objects, weak pointers compare blocks", "[shared_ptr]")
{
    Counts counts;
    Tracked object(counts);
    // The object lives on the stack and two separate blocks refer to it, so the deleter must do
    // nothing.
    auto keep = [](Tracked*) {};
    shared_ptr<Tracked> firstBlock(&object, keep);
    shared_ptr<Tracked> secondBlock(&object, keep);
    shared_ptr<Tracked> other = make_shared<Tracked>(counts);

    CHECK(firstBlock == secondBlock);
    CHECK(firstBlock != other);
    CHECK(shared_ptr<Tracked>() == nullptr);
    CHECK(other != nullptr);

    weak_ptr<Tracked> weakFirst = firstBlock;
    weak_ptr<Tracked> weakFirstAgain = firstBlock;
    weak_ptr<Tracked> weakSecond = secondBlock;
    CHECK(weakFirst == weakFirstAgain);
    // Both refer to one object, but through different blocks, so as weak pointers they differ
    // while the shared pointers compared equal.
    CHECK(weakFirst != weakSecond);

    firstBlock.reset();
    // Comparing blocks still works once the owners are gone, as the weak references keep the block
    // in place.
    CHECK(weakFirst == weakFirstAgain);
    CHECK_FALSE(weakFirst.lock());
    CHECK(counts.destroyed == 0);
}
