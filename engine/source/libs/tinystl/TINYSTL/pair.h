#pragma once
// Key and value record of the hash map.

#include <TINYSTL/traits.h>

namespace tinystl
{
    template<typename Key, typename Value>
    struct pair
    {
        pair() = default;
        pair(const pair& other) = default;
        pair(pair&& other) = default;
        pair(const Key& key, const Value& value)
            : first(key)
            , second(value)
        {
        }
        pair(Key&& key, Value&& value)
            : first(tinystl::move(key))
            , second(tinystl::move(value))
        {
        }

        pair& operator=(const pair& other) = default;
        pair& operator=(pair&& other) = default;

        Key first;
        Value second;
    };
}
