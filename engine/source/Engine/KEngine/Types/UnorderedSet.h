#pragma once
// ke::unordered_set. Includes the text key hashes so every set hashes views and strings by their bytes.

#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"

#include <TINYSTL/unordered_set.h>

namespace ke
{
    template<typename Key>
    using unordered_set = tinystl::unordered_set<Key, tinystl::allocator>;
}
