#pragma once
// Objects that report their destruction, shared by the pointer tests.

#include <TINYSTL/shared_ptr.h>

namespace pointers_test
{
    // Hides self-assignment from the compiler's warnings.
    template<typename T>
    T& Same(T& value)
    {
        return value;
    }

    struct Counts
    {
        int destroyed = 0;
    };

    // Non-polymorphic: a pointer to it can only delete it correctly as itself.
    struct Tracked
    {
        explicit Tracked(Counts& counts, int value = 0) : counts(&counts), value(value) {}
        ~Tracked() { ++counts->destroyed; }

        Counts* counts;
        int value;
    };

    struct TrackedBase
    {
        explicit TrackedBase(Counts& counts) : counts(&counts) {}
        virtual ~TrackedBase() { ++counts->destroyed; }

        Counts* counts;
    };

    struct TrackedDerived : TrackedBase
    {
        explicit TrackedDerived(Counts& counts, int& derivedDestroyed) : TrackedBase(counts), derivedDestroyed(&derivedDestroyed) {}
        ~TrackedDerived() override { ++*derivedDestroyed; }

        int* derivedDestroyed;
    };

    // Shaped like a game object: it owns children and refers to itself weakly.
    struct Node : tinystl::enable_shared_from_this<Node>
    {
        explicit Node(Counts& counts) : counts(&counts) {}
        ~Node()
        {
            ++counts->destroyed;
            if (useCountSeen)
            {
                tinystl::weak_ptr<Node> self = weak_from_this();
                *useCountSeen = self.mRefCount ? self.mRefCount->mRefCount : -1;
            }
        }

        Counts* counts;
        tinystl::shared_ptr<Node> child;
        // When set, receives the use count that the destructor observes.
        int* useCountSeen = nullptr;
    };
}
