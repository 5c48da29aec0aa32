#pragma once
// ke::unordered_set. Brings in the key hashes of texts and pointers, so that every set of one key type hashes alike.

#include "KEngine/Types/SharedPtrHash.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"

#include <TINYSTL/unordered_set.h>

namespace ke
{
    template<typename Key>
    using unordered_set = tinystl::unordered_set<Key, tinystl::allocator>;
}
