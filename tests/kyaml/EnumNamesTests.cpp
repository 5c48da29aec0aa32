#include "TestSupport.h"

#include "enum_names/enum_names.h"

#include <string_view>
#include <vector>

namespace
{
    enum class GamepadAxis : int32_t
    {
        Invalid = -1,
        LeftX,
        LeftY,
        RightX,
        RightY,
        LeftTrigger,
        RightTrigger,
        Count
    };

    enum class AllowedDOFs : uint8_t
    {
        None = 0,
        TranslationX = 1,
        TranslationY = 2,
        TranslationZ = 4,
        RotationX = 8,
        RotationY = 16,
        RotationZ = 32,
        Plane2D = 35,
        All = 63
    };

    // Gaps, an unscoped enum, and values at both ends of the default range.
    enum Sparse
    {
        Lowest = -128,
        Minus = -5,
        Ten = 10,
        Highest = 127,
        Outside = 128
    };

    enum class WideFlags : uint64_t
    {
        Low = 1,
        Mid = uint64_t(1) << 20,
        High = uint64_t(1) << 63
    };

    enum class Big : int32_t
    {
        Small = 3,
        Large = 1000
    };
}

template <>
struct enum_names::is_flags<WideFlags> : std::true_type
{
};

template <>
struct enum_names::range<Big>
{
    static constexpr int64_t min = 0;
    static constexpr int64_t max = 1000;
};

namespace
{
    template <class E>
    std::vector<std::pair<int64_t, std::string_view>> Table()
    {
        std::vector<std::pair<int64_t, std::string_view>> out;
        for (const auto& e : enum_names::entries<E>())
            out.emplace_back(int64_t(e.value), e.name);
        return out;
    }

    using Rows = std::vector<std::pair<int64_t, std::string_view>>;
}

// The tables are compile-time constants.
static_assert(enum_names::count<GamepadAxis>() == 8);
static_assert(enum_names::entries<GamepadAxis>()[0].value == GamepadAxis::Invalid);
static_assert(enum_names::name(GamepadAxis::Count) == "Count");
static_assert(enum_names::name(static_cast<GamepadAxis>(42)).empty());

TEST_CASE("enum_names lists enumerators in value order with their names", "[enum_names]")
{
    CHECK(Table<GamepadAxis>() == Rows{{-1, "Invalid"}, {0, "LeftX"}, {1, "LeftY"}, {2, "RightX"}, {3, "RightY"},
                                       {4, "LeftTrigger"}, {5, "RightTrigger"}, {6, "Count"}});
    CHECK(Table<Sparse>() == Rows{{-128, "Lowest"}, {-5, "Minus"}, {10, "Ten"}, {127, "Highest"}});
    CHECK(enum_names::name(Outside).empty());  // beyond the default range
    CHECK(Table<Big>() == Rows{{3, "Small"}, {1000, "Large"}});
}

TEST_CASE("enum_names lists every named value of a flag enum", "[enum_names]")
{
    // Zero and named combinations are listed, not only the single bits.
    CHECK(Table<AllowedDOFs>() == Rows{{0, "None"}, {1, "TranslationX"}, {2, "TranslationY"}, {4, "TranslationZ"},
                                       {8, "RotationX"}, {16, "RotationY"}, {32, "RotationZ"}, {35, "Plane2D"},
                                       {63, "All"}});
    CHECK(enum_names::name(static_cast<AllowedDOFs>(17)).empty());
    // Bits above the scanned range are found when the enum is marked as flags.
    const auto& wide = enum_names::entries<WideFlags>();
    REQUIRE(wide.size() == 3);
    CHECK(wide[0].name == "Low");
    CHECK(wide[1].name == "Mid");
    CHECK(wide[2].value == WideFlags::High);
    CHECK(enum_names::name(WideFlags::High) == "High");
}
