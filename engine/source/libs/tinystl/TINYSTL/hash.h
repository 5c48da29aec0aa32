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
        constexpr size_t sdbm_power(size_t exponent)
        {
            size_t result = 1;
            for (size_t i = 0; i < exponent; ++i)
                result *= 65599;
            return result;
        }

        template<size_t Exponent>
        constexpr size_t sdbm_power_v = sdbm_power(Exponent);

        inline size_t signed_byte(const char* data, size_t i)
        {
            return static_cast<size_t>(static_cast<int64_t>(static_cast<signed char>(data[i])));
        }
    }

    // The rule for N bytes written out: each byte times 65599 to the power of the bytes after
    // it. Same value, without one long chain of dependent multiplications.
    template<size_t N>
    inline size_t hash_fixed(const char* data)
    {
        using hash_detail::signed_byte;
        return [data]<size_t... I>(std::index_sequence<I...>) {
            return ((signed_byte(data, I) * hash_detail::sdbm_power_v<N - 1 - I>) + ... + 0);
        }(std::make_index_sequence<N>());
    }

    inline size_t hash_string(const char* data, size_t length)
    {
        size_t h = 0;
        size_t i = 0;
        for (; i + 8 <= length; i += 8)
            h = h * hash_detail::sdbm_power_v<8> + hash_fixed<8>(data + i);
        for (; i < length; ++i)
            h = h * 65599 + hash_detail::signed_byte(data, i);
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
        if constexpr (sizeof(T) <= 16)
            return hash_fixed<sizeof(T)>(reinterpret_cast<const char*>(&value));
        else
            return hash_string(reinterpret_cast<const char*>(&value), sizeof(T));
    }
}
