#pragma once
// ke::unordered_map. Brings in the key hashes of texts and pointers, so that every table of one key type hashes alike.

#include "KEngine/Types/SharedPtrHash.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"

#include <TINYSTL/unordered_map.h>

namespace ke
{
    template<typename Key, typename Value>
    using unordered_map = tinystl::unordered_map<Key, Value, tinystl::allocator>;
}
