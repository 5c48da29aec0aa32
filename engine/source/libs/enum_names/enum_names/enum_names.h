#pragma once
// enum_names: names and values of an enum's enumerators, at compile time.
//
//   enum class Color { Red = -1, Green = 2 };
//   enum_names::entries<Color>()  -> {{Color::Red, "Red"}, {Color::Green, "Green"}}
//   enum_names::name(Color::Green) -> "Green"
//   enum_names::count<Color>()    -> 2
//
// Enumerators are found by trying every value of a range (default [-128, 127],
// clipped to the underlying type) and reading the compiler's name for it from
// __PRETTY_FUNCTION__ (g++ and clang). Values outside the range are not found;
// to widen it, define enum_names::range<E> for the enum (min, max). For flag
// enums, define enum_names::is_flags<E> as std::true_type: every single bit of
// the underlying type outside the range is tried as well.
// Entries are in ascending value order, one per value (for two enumerators
// with the same value the compiler's choice of name is used). Names are the
// bare enumerator names, without the enum's scope; they are static texts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>
#include <utility>

namespace enum_names
{
    template <class E>
    struct range
    {
        static constexpr int64_t min = -128;
        static constexpr int64_t max = 127;
    };

    template <class E>
    struct is_flags : std::false_type
    {
    };

    template <class E>
    struct entry
    {
        E value;
        std::string_view name;
    };

    namespace detail
    {
        template <auto V>
        constexpr std::string_view pretty_name()
        {
            // g++: "... pretty_name() [with auto V = Color::Red; ...]"
            //      "... pretty_name() [with auto V = (Color)5; ...]" when unnamed
            std::string_view f = __PRETTY_FUNCTION__;
            size_t start = f.find("V = ");
            if (start == std::string_view::npos)
                return {};
            start += 4;
            size_t end = f.find_first_of(";]", start);
            std::string_view v = f.substr(start, end - start);
            if (v.empty() || v[0] == '(' || v[0] == '-' || (v[0] >= '0' && v[0] <= '9'))
                return {};
            size_t scope = v.rfind("::");
            return scope == std::string_view::npos ? v : v.substr(scope + 2);
        }

        template <class E>
        using underlying = std::underlying_type_t<E>;

        template <class E>
        constexpr int64_t scan_min()
        {
            constexpr int64_t lowest = int64_t(std::numeric_limits<underlying<E>>::lowest());
            return range<E>::min < lowest ? lowest : range<E>::min;
        }

        template <class E>
        constexpr int64_t scan_max()
        {
            using U = underlying<E>;
            constexpr int64_t highest = sizeof(U) >= 8 && std::is_unsigned_v<U>
                                            ? std::numeric_limits<int64_t>::max()
                                            : int64_t(std::numeric_limits<U>::max());
            return range<E>::max > highest ? highest : range<E>::max;
        }

        template <class E, int64_t V>
        constexpr E to_enum()
        {
            return static_cast<E>(static_cast<underlying<E>>(V));
        }

        // Every tried value with its name ("" when unnamed).
        template <class E, size_t... I>
        constexpr auto scan_range(std::index_sequence<I...>)
        {
            constexpr int64_t lo = scan_min<E>();
            return std::array<entry<E>, sizeof...(I)>{
                entry<E>{to_enum<E, lo + int64_t(I)>(), pretty_name<to_enum<E, lo + int64_t(I)>()>()}...};
        }

        template <class E, size_t... I>
        constexpr auto scan_bits(std::index_sequence<I...>)
        {
            using U = underlying<E>;
            return std::array<entry<E>, sizeof...(I)>{
                entry<E>{static_cast<E>(static_cast<U>(uint64_t(1) << I)),
                         pretty_name<static_cast<E>(static_cast<U>(uint64_t(1) << I))>()}...};
        }

        template <class E>
        constexpr bool in_range(E value)
        {
            auto v = static_cast<underlying<E>>(value);
            if constexpr (std::is_unsigned_v<underlying<E>>)
                return uint64_t(v) <= uint64_t(scan_max<E>()) && int64_t(uint64_t(v)) >= scan_min<E>();
            else
                return int64_t(v) >= scan_min<E>() && int64_t(v) <= scan_max<E>();
        }

        template <class E>
        constexpr auto candidates()
        {
            constexpr size_t rangeSize = size_t(scan_max<E>() - scan_min<E>() + 1);
            constexpr auto inRange = scan_range<E>(std::make_index_sequence<rangeSize>());
            if constexpr (is_flags<E>::value)
            {
                constexpr auto bits = scan_bits<E>(std::make_index_sequence<sizeof(underlying<E>) * 8>());
                std::array<entry<E>, rangeSize + bits.size()> all{};
                size_t n = 0;
                for (const auto& e : inRange)
                    all[n++] = e;
                for (const auto& e : bits)
                    all[n++] = in_range(e.value) ? entry<E>{e.value, {}} : e;
                return all;
            }
            else
                return inRange;
        }

        template <class E>
        constexpr bool less(E a, E b)
        {
            return static_cast<underlying<E>>(a) < static_cast<underlying<E>>(b);
        }

        template <class Array>
        constexpr size_t count_named(const Array& all)
        {
            size_t n = 0;
            for (const auto& e : all)
                n += e.name.empty() ? 0 : 1;
            return n;
        }

        template <class E>
        constexpr auto make_entries()
        {
            constexpr auto all = candidates<E>();
            constexpr size_t named = count_named(all);
            std::array<entry<E>, named> out{};
            size_t n = 0;
            for (const auto& e : all)
                if (!e.name.empty())
                    out[n++] = e;
            // Insertion sort: high flag bits of signed types sort first.
            for (size_t i = 1; i < out.size(); ++i)
                for (size_t j = i; j > 0 && less(out[j].value, out[j - 1].value); --j)
                    std::swap(out[j], out[j - 1]);
            return out;
        }

        template <class E>
        inline constexpr auto entries_v = make_entries<E>();
    }

    // All named enumerators, in ascending value order.
    template <class E>
    constexpr const auto& entries()
    {
        static_assert(std::is_enum_v<E>, "enum_names works on enums only");
        return detail::entries_v<E>;
    }

    template <class E>
    constexpr size_t count()
    {
        return entries<E>().size();
    }

    // The enumerator's name, or "" when the value has none.
    template <class E>
    constexpr std::string_view name(E value)
    {
        for (const auto& e : entries<E>())
            if (e.value == value)
                return e.name;
        return {};
    }
}
