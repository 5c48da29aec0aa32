#pragma once
// Document keys and map entries, shared by the asset database's sources.

#include <string_view>
#include <TINYSTL/pair.h>
#include "KEngine/StringConversions.h"

namespace asset_keys
{
    template <typename Key, typename Value>
    tinystl::pair<Key, Value> Pair(const Key& key, const Value& value)
    {
        return tinystl::pair<Key, Value>(key, value);
    }

    // The type half of a document key ("Type$id" gives "Type"; a key without "$" is all type).
    inline ke::string_view KeyTypeHalf(std::string_view key)
    {
        const size_t split = key.rfind('$');
        return ke::string_conversions::ToKeView(split == std::string_view::npos ? key : key.substr(0, split));
    }

    // The local id of a document key: the id half, or the type half when there is no "$".
    inline ke::string_view KeyLocalId(std::string_view key)
    {
        const size_t split = key.rfind('$');
        return ke::string_conversions::ToKeView(split == std::string_view::npos ? key : key.substr(split + 1));
    }
}
