#pragma once
// The sdbm hash: h = h * 65599 + (signed) byte, over the bytes of a key.
// Texts hash their characters; every other key hashes the bytes of its object.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tinystl
{
    static_assert(sizeof(size_t) == 8, "hash values are 64-bit");

    inline size_t hash_string(const char* data, size_t length)
    {
        size_t h = 0;
        for (size_t i = 0; i < length; ++i)
        {
            const int64_t c = static_cast<signed char>(data[i]);
            h = static_cast<size_t>(c) + (h << 6) + (h << 16) - h;
        }
        return h;
    }

    class string_view;
    template<typename T>
    class shared_ptr;

    template<typename T>
    constexpr bool is_shared_ptr_v = false;
    template<typename T>
    constexpr bool is_shared_ptr_v<shared_ptr<T>> = true;

    template<typename T>
    inline size_t hash(const T& value)
    {
        static_assert(!std::is_same_v<T, string_view>, "views hash their bytes: include KEngine/Types/StringView.h");
        static_assert(!is_shared_ptr_v<T>, "shared pointers hash their object pointer: include KEngine/Types/SharedPtrHash.h");
        return hash_string(reinterpret_cast<const char*>(&value), sizeof(T));
    }
}
