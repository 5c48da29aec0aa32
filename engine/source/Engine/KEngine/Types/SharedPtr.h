#pragma once
// The engine's names for the shared and weak pointers.

#include <TINYSTL/shared_ptr.h>

namespace ke
{
    template<typename T> using shared_ptr = tinystl::shared_ptr<T>;
    template<typename T> using weak_ptr = tinystl::weak_ptr<T>;
    template<typename T> using enable_shared_from_this = tinystl::enable_shared_from_this<T>;

    using tinystl::make_shared;
    using tinystl::reinterpret_pointer_cast;
    using tinystl::static_pointer_cast;
}
