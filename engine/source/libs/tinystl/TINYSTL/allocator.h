#pragma once
// The raw allocator of every container: plain global allocation.

#include <cstddef>
#include <new>

namespace tinystl
{
    struct allocator
    {
        static void* static_allocate(size_t bytes) { return ::operator new(bytes); }

        // The size is accepted for allocators that need it; a null pointer is harmless.
        static void static_deallocate(void* ptr, size_t /*bytes*/) { ::operator delete(ptr); }
    };
}
