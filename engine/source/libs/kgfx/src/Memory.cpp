/*
 * Hands out Memory descriptors that sit at the front of a private heap block, which lets
 * releaseMemory cast the pointer back and free the whole block. alloc and copy place the bytes
 * right behind that header, while makeRef points at the caller's bytes and keeps a callback for
 * them. A descriptor passed to releaseMemory must therefore come from these functions, and only
 * once.
 */
#include <cstdlib>
#include <cstring>

#include "Context.h"
#include "Log.h"

namespace kgfx
{
    namespace
    {
        struct MemoryBlock
        {
            // Must stay the first member, because releaseMemory casts the Memory pointer straight
            // to the block.
            Memory mem;
            ReleaseFn releaseFn;
            void* userData;
            bool isRef;
        };
    }

    const Memory* alloc(uint32_t size)
    {
        MemoryBlock* block = static_cast<MemoryBlock*>(malloc(sizeof(MemoryBlock) + size));
        if (!block)
        {
            KGFX_ERROR("out of memory allocating %u bytes", size);
            return nullptr;
        }
        block->mem.data = reinterpret_cast<uint8_t*>(block + 1);
        block->mem.size = size;
        block->releaseFn = nullptr;
        block->userData = nullptr;
        block->isRef = false;
        return &block->mem;
    }

    const Memory* copy(const void* data, uint32_t size)
    {
        const Memory* mem = alloc(size);
        if (mem && size > 0)
        {
            if (data)
                memcpy(mem->data, data, size);
            else
                memset(mem->data, 0, size);
        }
        return mem;
    }

    const Memory* makeRef(const void* data, uint32_t size, ReleaseFn releaseFn, void* userData)
    {
        MemoryBlock* block = static_cast<MemoryBlock*>(malloc(sizeof(MemoryBlock)));
        if (!block)
            return nullptr;
        block->mem.data = static_cast<uint8_t*>(const_cast<void*>(data));
        block->mem.size = size;
        block->releaseFn = releaseFn;
        block->userData = userData;
        block->isRef = true;
        return &block->mem;
    }

    void releaseMemory(const Memory* mem)
    {
        if (!mem)
            return;
        MemoryBlock* block = reinterpret_cast<MemoryBlock*>(const_cast<Memory*>(mem));
        // Referenced bytes must stay valid until this callback runs; owned bytes go with the
        // block.
        if (block->isRef && block->releaseFn)
            block->releaseFn(block->mem.data, block->userData);
        free(block);
    }
}
