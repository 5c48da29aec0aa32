#pragma once
// The engine's name for the unique pointer.

#include <TINYSTL/unique_ptr.h>

namespace ke
{
    template<typename T> using unique_ptr = tinystl::unique_ptr<T>;

    using tinystl::make_unique;
}
