#pragma once
// Fixtures for the container tests: an element that counts its lifetimes and an
// allocator that records every block it hands out.

#include <cstddef>
#include <cstdlib>
#include <vector>

namespace containers_test
{
    // Counts constructions, copies, moves and destructions; live() must return to 0.
    struct Tracked
    {
        static inline int constructed = 0;
        static inline int destroyed = 0;
        static inline int copies = 0;
        static inline int moves = 0;
        static inline int assignments = 0;

        static void Reset() { constructed = destroyed = copies = moves = assignments = 0; }
        static int Live() { return constructed - destroyed; }

        Tracked() { ++constructed; }
        Tracked(int v)
            : value(v)
        {
            ++constructed;
        }
        Tracked(const Tracked& other)
            : value(other.value)
        {
            ++constructed;
            ++copies;
        }
        Tracked(Tracked&& other)
            : value(other.value)
        {
            other.value = -1;
            ++constructed;
            ++moves;
        }
        ~Tracked()
        {
            value = -2;
            ++destroyed;
        }
        Tracked& operator=(const Tracked& other)
        {
            value = other.value;
            ++assignments;
            return *this;
        }
        bool operator==(const Tracked& other) const { return value == other.value; }

        int value = 0;
    };

    // Records the size of every allocation and counts the blocks still held.
    struct CountingAllocator
    {
        static inline std::vector<size_t> allocations;
        static inline int held = 0;

        static void Reset()
        {
            allocations.clear();
            held = 0;
        }

        // Forgets the recorded sizes but keeps counting the blocks still held.
        static void ClearLog() { allocations.clear(); }

        static void* static_allocate(size_t bytes)
        {
            allocations.push_back(bytes);
            ++held;
            return std::malloc(bytes);
        }

        static void static_deallocate(void* ptr, size_t)
        {
            if (ptr)
                --held;
            std::free(ptr);
        }
    };
}
