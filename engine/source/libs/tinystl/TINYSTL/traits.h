#pragma once
// Element traits: plain-data classification, the rvalue cast and the
// move / move_construct pair used to shift and relocate elements.

#include <TINYSTL/new.h>

#include <type_traits>

namespace tinystl
{
    // Plain data: relocation and shifting are element copies and nothing is destroyed.
    template<typename T, bool = std::is_trivial_v<T> && std::is_standard_layout_v<T>>
    struct pod_traits
    {
    };

    template<typename T>
    struct remove_reference
    {
        using type = T;
    };

    template<typename T>
    struct remove_reference<T&>
    {
        using type = T;
    };

    template<typename T>
    struct remove_reference<T&&>
    {
        using type = T;
    };

    template<typename T>
    constexpr typename remove_reference<T>::type&& move(T&& x) noexcept
    {
        return static_cast<typename remove_reference<T>::type&&>(x);
    }

    // A type with a public member void swap(T&) (exactly that signature) moves by swapping.
    template<typename T>
    concept swap_capable = std::is_default_constructible_v<T> && requires {
        static_cast<void (T::*)(T&)>(&T::swap);
    };

    template<typename T>
    inline void move_impl(T& a, T& b)
    {
        if constexpr (swap_capable<T>)
            a.swap(b);
        else
            a = b;
    }

    // Gives a the value of b: a swap for swap-capable types, a copy assignment otherwise.
    template<typename T>
    inline void move(T& a, T& b)
    {
        move_impl(a, b);
    }

    template<typename T>
    inline void move_construct_impl(T* a, T& b)
    {
        if constexpr (swap_capable<T>)
        {
            new (placeholder(), a) T();
            a->swap(b);
        }
        else
        {
            new (placeholder(), a) T(tinystl::move(b));
        }
    }

    // Constructs the raw slot a from b; b still exists afterwards and is destroyed by the caller.
    template<typename T>
    inline void move_construct(T* a, T& b)
    {
        move_construct_impl(a, b);
    }
}
