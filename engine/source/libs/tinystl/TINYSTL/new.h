#pragma once
// Placement construction tag of the container module.

#include <cstddef>

namespace tinystl
{
    struct placeholder
    {
    };
}

// Not noexcept: a non-throwing allocation function would make every construction test the address for null.
inline void* operator new(size_t, tinystl::placeholder, void* ptr)
{
    return ptr;
}

// Matching form, only called by the compiler if a placement construction throws.
inline void operator delete(void*, tinystl::placeholder, void*) noexcept
{
}
