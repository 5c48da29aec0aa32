#pragma once
// ke::vector: the engine's dynamic array.

#include <TINYSTL/vector.h>

namespace ke
{
    template<typename T>
    using vector = tinystl::vector<T, tinystl::allocator>;
}
