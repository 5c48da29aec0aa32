#pragma once
// The sdbm hash: h = h * 65599 + (signed) byte, over the bytes of a key.
// Texts hash their characters; every other key hashes the bytes of its object.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace tinystl
{
    static_assert(sizeof(size_t) == 8, "hash values are 64-bit");

    namespace hash_detail
    {
        constexpr size_t sdbm_power(int exponent)
        {
            size_t result = 1;
            for (int i = 0; i < exponent; ++i)
                result *= 65599;
            return result;
        }

        inline size_t signed_byte(const char* data, size_t i)
        {
            return static_cast<size_t>(static_cast<int64_t>(static_cast<signed char>(data[i])));
        }
    }

    // Eight bytes per step: h * 65599^8 plus each byte times its power gives the same value
    // as the byte-by-byte rule, without one long chain of dependent multiplications.
    inline size_t hash_string(const char* data, size_t length)
    {
        using hash_detail::sdbm_power;
        using hash_detail::signed_byte;

        size_t h = 0;
        size_t i = 0;
        for (; i + 8 <= length; i += 8)
        {
            h = h * sdbm_power(8) + signed_byte(data, i) * sdbm_power(7) + signed_byte(data, i + 1) * sdbm_power(6) +
                signed_byte(data, i + 2) * sdbm_power(5) + signed_byte(data, i + 3) * sdbm_power(4) +
                signed_byte(data, i + 4) * sdbm_power(3) + signed_byte(data, i + 5) * sdbm_power(2) +
                signed_byte(data, i + 6) * sdbm_power(1) + signed_byte(data, i + 7);
        }
        for (; i < length; ++i)
            h = h * sdbm_power(1) + signed_byte(data, i);
        return h;
    }

    // The same rule for a key of a fixed, small size: every byte times its power, with no chain of
    // dependent multiplications.
    template<size_t N>
    inline size_t hash_fixed(const char* data)
    {
        using hash_detail::sdbm_power;
        using hash_detail::signed_byte;
        return [data]<size_t... I>(std::index_sequence<I...>) {
            return ((signed_byte(data, I) * sdbm_power((int)(N - 1 - I))) + ... + 0);
        }(std::make_index_sequence<N>());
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
        if constexpr (sizeof(T) <= 16)
            return hash_fixed<sizeof(T)>(reinterpret_cast<const char*>(&value));
        else
            return hash_string(reinterpret_cast<const char*>(&value), sizeof(T));
    }
}
