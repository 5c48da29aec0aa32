/*
 * Checks the scalar helpers, the random generator and colour packing, mostly against hand-worked
 * values. The random cases rest on one fact: each draw adds a fixed odd constant to a single
 * 64-bit state, so reading the state back tells how many draws a call used. The Random calls share
 * that state, so each case that uses them seeds it first.
 */
#include "MathTestSupport.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

using ke::Vector3;
using mathtest::IsNear;

namespace
{
    constexpr uint64_t kGamma = 0x9e3779b97f4a7c15ull;

    // Outputs drawn between two generator states: each draw adds kGamma (mod 2^64).
    uint64_t DrawsBetween(uint64_t before, uint64_t after)
    {
        // An odd number times itself is 1 mod 8, so kGamma is its own inverse to 3 bits. Each
        // round doubles that to 6, 12, 24, 48 and 96, so five rounds cover 64 bits and the sixth
        // is spare.
        uint64_t inverse = kGamma; // Newton's iteration for the inverse of an odd number mod 2^64
        for (int i = 0; i < 6; ++i)
        {
            inverse *= 2 - kGamma * inverse;
        }
        // The state moved by n * kGamma mod 2^64, so multiplying by the inverse leaves n, even
        // when the state wrapped.
        return (after - before) * inverse;
    }
} // namespace

TEST_CASE("Mathf rounding goes through 32-bit truncation", "[math][scalar]")
{
    struct Row
    {
        float x;
        float floor, ceil, round;
        int32_t roundToInt, floorToInt, ceilToInt;
        float fract;
    };
    // Round and RoundToInt part only on negative halves: Round takes -1.5 up to -1 and -0.5 to 0,
    // while RoundToInt goes away from zero, to -2 and -1. Fract is x minus its truncation and
    // keeps the sign, so -1.2 gives -0.2 and not 0.8.
    const Row rows[] = {
        {-1.5f, -2, -1, -1, -2, -2, -1, -0.5f},
        {-1.2f, -2, -1, -1, -1, -2, -1, -0.2f},
        {-0.5f, -1, 0, 0, -1, -1, 0, -0.5f},
        {-0.2f, -1, 0, 0, 0, -1, 0, -0.2f},
        {0.5f, 0, 1, 1, 1, 0, 1, 0.5f},
        {1.5f, 1, 2, 2, 2, 1, 2, 0.5f},
        {2.0f, 2, 2, 2, 2, 2, 2, 0.0f},
        {-3.0f, -3, -3, -3, -3, -3, -3, 0.0f},
    };
    for (const Row& row : rows)
    {
        CAPTURE(row.x);
        CHECK(Mathf::Floor(row.x) == row.floor);
        CHECK(Mathf::Ceil(row.x) == row.ceil);
        CHECK(Mathf::Round(row.x) == row.round);
        CHECK(Mathf::RoundToInt(row.x) == row.roundToInt);
        CHECK(Mathf::FloorToInt(row.x) == row.floorToInt);
        CHECK(Mathf::CeilToInt(row.x) == row.ceilToInt);
        CHECK(Mathf::Fract(row.x) == Approx(row.fract));
        CHECK(Mathf::Trunc(row.x) == float(int32_t(row.x)));
    }

    // Beyond the int32 range the values are whole already; the Int forms saturate.
    CHECK(Mathf::Floor(3e9f) == 3e9f);
    CHECK(Mathf::Ceil(-3e9f) == -3e9f);
    CHECK(Mathf::Round(1e10f) == 1e10f);
    CHECK(Mathf::Trunc(-1e10f) == -1e10f);
    CHECK(Mathf::Fract(1e10f) == 0.0f);
    // This is -(2^23 + 1), inside int32 but where floats are spaced 1 apart, so adding an offset
    // before truncating could land on a neighbour.
    CHECK(Mathf::Floor(-8388609.0f) == -8388609.0f);
    CHECK(Mathf::RoundToInt(3e9f) == INT32_MAX);
    CHECK(Mathf::FloorToInt(-3e9f) == INT32_MIN);
    // 2^31 - 128 is the largest float below 2^31, so it has to convert exactly instead of
    // saturating.
    CHECK(Mathf::CeilToInt(2147483520.0f) == 2147483520);
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    CHECK(std::isnan(Mathf::Floor(notANumber)));
    CHECK(std::isnan(Mathf::Fract(notANumber)));
    CHECK(Mathf::RoundToInt(notANumber) == 0);
    // The quotient, about 3.3e9, does not fit in an int32, yet the result must still lie in the
    // range.
    const float wrapped = Mathf::Repeat(1e10f, 3.0f);
    CHECK((wrapped >= 0.0f && wrapped < 3.0f));
}

TEST_CASE("Mathf interpolation, clamping and wrapping", "[math][scalar]")
{
    CHECK(Mathf::Lerp(0.0f, 10.0f, 1.5f) == 10.0f);
    CHECK(Mathf::Lerp(0.0f, 10.0f, -0.5f) == 0.0f);
    CHECK(Mathf::Lerp(0.0f, 10.0f, 0.25f) == 2.5f);
    CHECK(Mathf::Lerp(0.0f, 10.0f, std::nanf("")) == 10.0f);
    CHECK(Mathf::LerpUnclamped(0.0f, 10.0f, 1.5f) == 15.0f);
    CHECK(Mathf::InverseLerp(0.0f, 10.0f, 15.0f) == 1.5f);
    CHECK(Mathf::Lerp(Vector3(0, 0, 0), Vector3(2, 4, 6), 2.0f) == Vector3(2, 4, 6));
    CHECK(Mathf::Lerp(Colors::black, Colors::white, 0.5f) == Color(0.5f, 0.5f, 0.5f, 1.0f));

    CHECK(Mathf::Clamp(5.0f, 0.0f, 2.0f) == 2.0f);
    CHECK(Mathf::Clamp(-5, 0, 2) == 0);
    CHECK(Mathf::Clamp01(0.3f) == 0.3f);
    CHECK(Mathf::Max(1.0f, 7.0f, 3.0f) == 7.0f);
    CHECK(Mathf::Min(Vector3(1, 5, -2), Vector3(3, 4, 0)) == Vector3(1, 4, -2));
    CHECK(Mathf::Max(Vector3(1, 5, -2), Vector3(3, 4, 0)) == Vector3(3, 5, 0));
    CHECK(Mathf::Abs(-2.5f) == 2.5f);

    struct RepeatRow
    {
        float t, length, expected;
    };
    // Negative t wraps upwards: -6.5 + 3 * 3 = 2.5. A whole multiple of the length gives 0, not
    // the length.
    const RepeatRow repeats[] = {{5.5f, 2.0f, 1.5f}, {-0.5f, 2.0f, 1.5f}, {4.0f, 2.0f, 0.0f}, {1.0f, 3.0f, 1.0f}, {-6.5f, 3.0f, 2.5f}};
    for (const RepeatRow& row : repeats)
    {
        CAPTURE(row.t, row.length);
        CHECK(Mathf::Repeat(row.t, row.length) == Approx(row.expected));
    }

    // Columns are the input, the ceiling and the floor. Zero maps to 1 both ways. Above 2^31 the
    // next power does not fit in 32 bits, so the ceiling stays at 2^31, below its input.
    const uint32_t pow2[][3] = {{0, 1, 1}, {1, 1, 1}, {2, 2, 2}, {3, 4, 2}, {17, 32, 16}, {1024, 1024, 1024},
                                {0x80000001u, 0x80000000u, 0x80000000u}, {0xffffffffu, 0x80000000u, 0x80000000u}};
    for (const auto& row : pow2)
    {
        CAPTURE(row[0]);
        CHECK(Mathf::CeilToPow2(row[0]) == row[1]);
        CHECK(Mathf::FloorToPow2(row[0]) == row[2]);
    }

    CHECK(Mathf::ClampLength(Vector3(0, 6, 8), 5.0f) == Vector3(0, 3, 4));
    CHECK(Mathf::ClampLength(Vector3(0, 3, 0), 5.0f) == Vector3(0, 3, 0));
    CHECK(Mathf::RadToDeg(Mathf::pi) == Approx(180.0f));
    CHECK(Mathf::DegToRad(Vector3(90, 180, 0)) == Vector3(90 * 0.0174532924f, 180 * 0.0174532924f, 0));
}

TEST_CASE("SplitMix64 from state zero", "[math][random]")
{
    SplitMix64RandGenerator gen;
    CHECK(gen.next() == 0xe220a8397b1dcdafull);
    CHECK(gen.next() == 0x6e789e6aa1b965f4ull);
    CHECK(gen.next() == 0x06c45d188009454full);
    gen.seed(0);
    CHECK(gen.next() == 0xe220a8397b1dcdafull);
    CHECK(SplitMix64RandGenerator::max() == UINT64_MAX);
}

TEST_CASE("Random draws follow the one shared state", "[math][random]")
{
    Random::SetSeed(0);
    // Outputs 0xe220..., 0x6e78..., 0x06c4... modulo 10 are 5, 0, 9.
    CHECK(Random::Range(0, 10) == 5);
    CHECK(Random::Range(100, 110) == 100);
    CHECK(Random::Range(-10, 0) == -1);
    // GetSeed returns the current state, not the value passed to SetSeed, so after three draws it
    // reads 3 * kGamma, wrapped to 64 bits.
    CHECK(Random::GetSeed() == 3 * kGamma);

    Random::SetSeed(0);
    // This is the output divided by 2^64: 0xe220... gives about 0.8833 and 0x6e78... about 0.4315.
    CHECK(Random::Range(0.0f, 1.0f) == 0.8833107948303223f);
    CHECK(Random::Range(10.0f, 20.0f) == 10.0f + 10.0f * 0.4315280020236969f);

    // The whole int range does not overflow.
    Random::SetSeed(0);
    // INT32_MAX - INT32_MIN is 2^32 - 1, so the span does not fit in a signed 32-bit int.
    const int32_t wide = Random::Range(INT32_MIN, INT32_MAX);
    CHECK(wide >= INT32_MIN);
    CHECK(wide < INT32_MAX);

    SECTION("an empty or inverted range returns the minimum and still consumes a draw")
    {
        Random::SetSeed(0);
        CHECK(Random::Range(7, 7) == 7);
        CHECK(Random::Range(9, 3) == 9);
        CHECK(Random::GetSeed() == 2 * kGamma);
        // The two calls above used the first two outputs, so this is the third, 0x06c4..., whose
        // remainder by 10 is 9.
        CHECK(Random::Range(0, 10) == 9);
    }
}

TEST_CASE("InsideUnitSphere consumes three draws per attempt", "[math][random]")
{
    Random::SetSeed(12345);
    for (int i = 0; i < 200; ++i)
    {
        const uint64_t before = Random::GetSeed();
        const Vector3 p = Random::InsideUnitSphere();
        const uint64_t draws = DrawsBetween(before, Random::GetSeed());
        CHECK(draws % 3 == 0);
        // Zero draws would pass the check above. The limit of 300 below allows at most 99 attempts
        // for a point.
        CHECK(draws >= 3);
        CHECK(draws < 300);
        CHECK(p.LengthSquared() <= 1.0f);
    }
}

TEST_CASE("Colour packing, conversion and interpolation", "[math][color]")
{
    const Color c{1.0f, 0.5f, 0.0f, 1.0f};
    // 0.5 * 255 is 127.5, packed as 128 = 0x80. The first letter in each name is the highest byte.
    CHECK(c.ToIntRGBA() == 0xFF8000FFu);
    CHECK(c.ToIntARGB() == 0xFFFF8000u);
    CHECK(c.ToIntABGR() == 0xFF0080FFu);
    // Out-of-range and not-a-number channels clamp.
    CHECK(Color(2.0f, -1.0f, std::nanf(""), 0.2f).ToIntRGBA() == 0xFF000033u);

    const Color unpacked = Color::FromIntRGBA(0x11223344u);
    CHECK(unpacked.r == float(0x11) / 255.0f);
    CHECK(unpacked.g == float(0x22) / 255.0f);
    CHECK(unpacked.b == float(0x33) / 255.0f);
    CHECK(unpacked.a == float(0x44) / 255.0f);
    CHECK(Color::FromIntRGBA(4278190335u) == Colors::red);
    CHECK(Color::FromIntRGBA(0x11223344u).ToIntRGBA() == 0x11223344u);

    const Color linear = Color::ToLinear({0.5f, 1.0f, 0.0f, 0.3f});
    CHECK(linear.r == Approx(std::pow(0.5f, 2.2f)));
    CHECK(linear.g == 1.0f);
    CHECK(linear.b == 0.0f);
    CHECK(linear.a == 0.3f);

    CHECK(Color::Lerp(Colors::clear, Colors::blue, 2.0f) == Colors::blue);
    CHECK(Color::Lerp(Colors::clear, Colors::blue, -1.0f) == Colors::clear);
    CHECK(Color::Lerp(Colors::clear, Colors::white, 0.25f) == Color(0.25f, 0.25f, 0.25f, 0.25f));
    CHECK(Color() == Colors::clear);
    CHECK(unpacked[0] == unpacked.r);
    CHECK(unpacked[3] == unpacked.a);
}
