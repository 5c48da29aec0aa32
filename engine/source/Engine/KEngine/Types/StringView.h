#pragma once
// ke::string_view and its hash: the viewed bytes, not the pointer.

#include <TINYSTL/hash.h>
#include <TINYSTL/string_view.h>

namespace tinystl
{
    inline size_t hash(const string_view& value)
    {
        return hash_string(value.data(), value.size());
    }
}

namespace ke
{
    using string_view = tinystl::string_view;
}
