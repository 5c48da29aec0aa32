/*
 * Checks the conversion between values and scalar texts, and the test for texts that other readers
 * would not take as strings. Format gives the text of a value, and RoundTrips sends that text
 * through ParseScalar and compares the bytes, which ties the two directions together. The tables
 * pair a text with the expected result. Output variables are usually preset to a value the parse
 * should not give, so a missing or unwanted write shows up.
 */
#include "TestSupport.h"

#include "kyaml/Scalar.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace kyaml;

namespace
{
    template <class T>
    std::string Format(T value)
    {
        ScalarBuffer buf;
        // buf ends with this function, so the text is copied into a string before returning.
        return std::string(FormatScalar(buf, value));
    }

    template <class T>
    bool RoundTrips(T value)
    {
        T back{};
        if (!ParseScalar(Format(value), back))
            return false;
        // Compares bytes because == would accept 0.0 for -0.0. NaNs don't belong here: they share
        // the text .nan, which can't carry their sign or payload.
        return std::memcmp(&back, &value, sizeof(T)) == 0;
    }
}

TEST_CASE("Floats and doubles are written in their shortest round-trip text", "[kyaml][scalar]")
{
    struct Case
    {
        double value;
        const char* text;
    };
    // The text has just enough digits to read back to the same double: 0.1 needs one, while 0.1 +
    // 0.2 needs 17 to stay apart from 0.3. Zero keeps its sign, NaN loses it.
    const Case doubles[] = {
        {0.1, "0.1"},
        {1e-7, "1e-07"},
        {123456789.0, "123456789"},
        {1234567.0, "1234567"},
        {123456.789, "123456.789"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-65.875, "-65.875"},
        {1.0, "1"},
        {0.0, "0"},
        {-0.0, "-0"},
        {1e300, "1e+300"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::numeric_limits<double>::quiet_NaN(), ".nan"},
        {-std::numeric_limits<double>::quiet_NaN(), ".nan"},
        {std::numeric_limits<double>::infinity(), ".inf"},
        {-std::numeric_limits<double>::infinity(), "-.inf"},
    };
    for (const Case& c : doubles)
    {
        CAPTURE(c.text);
        CHECK(Format(c.value) == c.text);
    }

    // The float overload must count digits by float precision; widened to double first, 0.1f would
    // come out as 0.10000000149011612.
    CHECK(Format(0.1f) == "0.1");
    CHECK(Format(0.70710677f) == "0.70710677");
    CHECK(Format(12345.67f) == "12345.67");
    CHECK(Format(16777216.0f) == "16777216");
    CHECK(Format(std::numeric_limits<float>::infinity()) == ".inf");
}

TEST_CASE("Every finite float and double text reads back to the same bits", "[kyaml][scalar]")
{
    const double doubles[] = {0.1, 1.0 / 3.0, -1e-310, 6.02214076e23, std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::min(), -0.0, 123456.789};
    for (double d : doubles)
    {
        CAPTURE(d);
        CHECK(RoundTrips(d));
    }
    // A sweep over float bit patterns (every 65521st one, a prime stride).
    size_t failures = 0;
    // The counter has 64 bits because a 32-bit one would wrap before reaching 2^32 and the loop
    // would not end. The stride leaves about 65,550 patterns to try.
    for (uint64_t bits = 0; bits < (uint64_t(1) << 32); bits += 65521)
    {
        uint32_t b = uint32_t(bits);
        float f;
        std::memcpy(&f, &b, sizeof f);
        // Infinities and NaNs are passed over, and failures are counted so that the sweep ends in
        // one check.
        if (std::isfinite(f) && !RoundTrips(f))
            ++failures;
    }
    CHECK(failures == 0);
}

TEST_CASE("Integers and bools have decimal and word texts", "[kyaml][scalar]")
{
    // Written as a subtraction because 2147483648 doesn't fit a 32-bit int and the minus sign is
    // not part of the literal.
    CHECK(Format(int32_t(-2147483647 - 1)) == "-2147483648");
    CHECK(Format(uint32_t(4294967295u)) == "4294967295");
    CHECK(Format(int64_t(-1)) == "-1");
    CHECK(Format(uint64_t(18446744073709551615ull)) == "18446744073709551615");
    // long long is a type of its own where int64_t is long, so it needs its own check.
    CHECK(Format(12345LL) == "12345");
    CHECK(Format(true) == "true");
    CHECK(Format(false) == "false");
}

TEST_CASE("Scalar reading accepts exactly the documented texts", "[kyaml][scalar]")
{
    SECTION("signed and unsigned integers")
    {
        struct Case
        {
            const char* text;
            bool ok;
            int64_t value;
        };
        // The whole text must be a decimal number: spaces, a plus sign or a hex prefix fail, and
        // 007 is 7, not octal. The two 19-digit rows stand on either side of the int64_t limit.
        const Case cases[] = {
            {"0", true, 0},           {"-12", true, -12},     {"007", true, 7},
            {"9223372036854775807", true, INT64_MAX},         {"9223372036854775808", false, 0},
            {"", false, 0},           {"12x", false, 0},      {"+5", false, 0},
            {" 5", false, 0},         {"5 ", false, 0},       {"1.0", false, 0},
            {"0x10", false, 0},       {"-", false, 0},
        };
        for (const Case& c : cases)
        {
            CAPTURE(c.text);
            int64_t v = 99;
            CHECK(ParseScalar(c.text, v) == c.ok);
            CHECK(v == (c.ok ? c.value : 99));  // unchanged on failure
        }
        int32_t i32 = 5;
        CHECK_FALSE(ParseScalar("2147483648", i32));
        CHECK(i32 == 5);
        uint32_t u32 = 5;
        CHECK_FALSE(ParseScalar("-1", u32));
        CHECK_FALSE(ParseScalar("4294967296", u32));
        CHECK(ParseScalar("4294967295", u32));
        CHECK(u32 == 4294967295u);
        uint64_t u64 = 0;
        CHECK(ParseScalar("18446744073709551615", u64));
        CHECK(u64 == UINT64_MAX);
        // An unsigned target refuses the minus sign itself, even where the value, zero, would fit.
        CHECK_FALSE(ParseScalar("-0", u64));
    }
    SECTION("bools")
    {
        struct Case
        {
            const char* text;
            bool ok;
            bool value;
        };
        // Integers count as bools, with zero false and others true, even -3. Words are accepted in
        // three spellings, so tRUE fails.
        const Case cases[] = {
            {"true", true, true},   {"True", true, true},   {"TRUE", true, true},  {"1", true, true},
            {"-3", true, true},     {"false", true, false}, {"False", true, false}, {"FALSE", true, false},
            {"0", true, false},     {"18446744073709551615", true, true},
            {"yes", false, false},  {"on", false, false},   {"", false, false},    {"tRUE", false, false},
        };
        for (const Case& c : cases)
        {
            CAPTURE(c.text);
            // Starting from the opposite value exposes a parse that returns true without writing.
            bool v = !c.value;
            CHECK(ParseScalar(c.text, v) == c.ok);
            if (c.ok)
                CHECK(v == c.value);
        }
    }
    SECTION("floats and doubles")
    {
        double d = 7;
        CHECK(ParseScalar(".nan", d));
        CHECK(std::isnan(d));
        CHECK(ParseScalar(".inf", d));
        CHECK(d == std::numeric_limits<double>::infinity());
        CHECK(ParseScalar("-.inf", d));
        CHECK(d == -std::numeric_limits<double>::infinity());
        struct Case
        {
            const char* text;
            bool ok;
            double value;
        };
        // 1e999 is beyond the range of double and fails instead of becoming infinity. The dotted
        // forms must be lower case, yet inf without a dot is read.
        const Case cases[] = {
            {"1", true, 1.0},     {"-0.5", true, -0.5},   {".5", true, 0.5},  {"1e-07", true, 1e-7},
            {"1E3", true, 1000},  {"inf", true, INFINITY}, {".NaN", false, 0}, {".INF", false, 0},
            {"+.inf", false, 0},  {"", false, 0},          {"1.5x", false, 0}, {"1e999", false, 0},
            {" 1", false, 0},
        };
        for (const Case& c : cases)
        {
            CAPTURE(c.text);
            double v = 42;
            CHECK(ParseScalar(c.text, v) == c.ok);
            CHECK(v == (c.ok ? c.value : 42));
        }
        float f = 3;
        // 1e39 fits a double but not a float, whose maximum is about 3.4e38, so the range checked
        // must be that of the target type.
        CHECK_FALSE(ParseScalar("1e39", f));
        CHECK(f == 3);
        CHECK(ParseScalar("0.1", f));
        CHECK(f == 0.1f);
    }
}

TEST_CASE("Texts that other YAML readers take for null, bool or number are recognised", "[kyaml][scalar]")
{
    // This test is wider than ParseScalar, which refuses forms such as yes, .NaN, a leading plus
    // and hex.
    const char* nonStrings[] = {"", "~", "null", "NULL", "true", "False", "yes", "NO", "on", "Off", "y", "N",
                                "0", "-12", "+3", "1.5", ".5", "5.", "1e3", "-1E-7", "0x1F", "0o17",
                                ".inf", "-.Inf", ".NaN"};
    for (const char* s : nonStrings)
    {
        CAPTURE(s);
        CHECK(LooksLikeNonString(s));
    }
    // Near misses: 0x and 1e lack the digits they need, and 1.2.3 has a dot too many. inf counts
    // as a string here although ParseScalar reads it as a double.
    const char* strings[] = {"nulls", "truth", "abc", "1.2.3", "0x", "0xZ", "1e", "e5", "-", ".", "inf", "nan",
                             "12x", "Object_1", "materials/mat_1.mat"};
    for (const char* s : strings)
    {
        CAPTURE(s);
        CHECK_FALSE(LooksLikeNonString(s));
    }
}
