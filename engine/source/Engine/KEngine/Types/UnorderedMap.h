#pragma once
// ke::unordered_map. Includes the text key hashes so every table hashes views and strings by their bytes.

#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"

#include <TINYSTL/unordered_map.h>

namespace ke
{
    template<typename Key, typename Value>
    using unordered_map = tinystl::unordered_map<Key, Value, tinystl::allocator>;
}
