#pragma once
// Bullet's large blocks (the collision pools each physics world allocates, a few MB) kept for the
// next world instead of being freed: under ASan every new large block is mapped, poisoned and
// unmapped again, which took most of the time of a target that builds a world per input. A kept
// block stays poisoned until it is handed out again, so a use after its world is gone is still
// caught. Smaller blocks go to malloc and free as before.

#include <malloc.h>
#include <sanitizer/asan_interface.h>

#include <LinearMath/btAlignedAllocator.h>

#include <cstdlib>
#include <vector>

namespace fuzz
{
    class BulletBlockCache
    {
    public:
        // Once a process, before the first world.
        static void Install() { btAlignedAllocSetCustom(&Allocate, &Free); }

    private:
        static constexpr size_t LARGE_BLOCK = 64 * 1024;

        // Never destroyed: the leak check at exit must still see the kept blocks held.
        static std::vector<void*>& Kept()
        {
            static auto* blocks = new std::vector<void*>();
            return *blocks;
        }

        static void* Allocate(size_t size)
        {
            if (size >= LARGE_BLOCK)
            {
                std::vector<void*>& kept = Kept();
                for (size_t i = 0; i < kept.size(); ++i)
                {
                    void* block = kept[i];
                    if (malloc_usable_size(block) != size)
                        continue;
                    kept.erase(kept.begin() + long(i));
                    ASAN_UNPOISON_MEMORY_REGION(block, size);
                    return block;
                }
            }
            return std::malloc(size);
        }

        static void Free(void* block)
        {
            if (!block)
                return;
            const size_t size = malloc_usable_size(block);
            if (size < LARGE_BLOCK)
            {
                std::free(block);
                return;
            }
            ASAN_POISON_MEMORY_REGION(block, size);
            Kept().push_back(block);
        }
    };
}
