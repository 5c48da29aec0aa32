// Curve evaluation over any key order and any t, and the draws each distribution consumes.
#include "TestSupport.h"

#include <cmath>
#include <limits>
#include "KEngine/KMath.h"
#include "KEngine/Render/ParticleCurves.h"

using Catch::Matchers::WithinAbs;

namespace
{
    // Keeps the keys in the order given, without sorting, which the unsorted cases rely on.
    FloatCurve CurveOf(std::initializer_list<FloatCurveKeyValue> keys)
    {
        FloatCurve curve;
        for (const FloatCurveKeyValue& key : keys)
            curve.keyValues.push_back(key);
        return curve;
    }

    // How many generator outputs a call consumed.
    template <class F>
    int DrawsOf(F&& sample)
    {
        // Runs the sample from a known seed and notes the generator state it leaves. It then
        // replays from the same seed, counting single steps until that state comes up again. The
        // cap of 1000 ends the loop if the state is never met, and the count then fails the
        // caller's check. The shared generator is reseeded, so earlier random state is lost.
        Random::SetSeed(1234);
        sample();
        const uint64_t after = Random::GetSeed();
        int draws = 0;
        for (Random::SetSeed(1234); Random::GetSeed() != after && draws < 1000; ++draws)
            Random::generator.next();
        return draws;
    }
}

TEST_CASE("Float curves follow their keys in stored order for any t")
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        FloatCurve curve;
        float t;
        float expected;
    };
    // The first stored key greater than t ends the span. For keys 0.5 and 0.2 at t = 0.3, the very
    // first key is greater, so its value 2 is returned; at 0.6 none is, so the last stored value 8
    // is. With three keys, 0.75 lies halfway between 0.5 and 1, giving 5 between 10 and 0. Equal
    // keys at t = 0.5 are not greater, so the last one wins and no zero-length span is divided.
    const Case cases[] = {
        {"empty at 0.5", FloatCurve(), 0.5f, 0.0f},
        {"empty at -inf", FloatCurve(), -inf, 0.0f},
        {"one key before it", CurveOf({{0.4f, 7.0f}}), 0.1f, 7.0f},
        {"one key after it", CurveOf({{0.4f, 7.0f}}), 0.9f, 7.0f},
        {"two keys below 0", FloatCurve(2.0f, 6.0f), -3.0f, 2.0f},
        {"two keys at 0", FloatCurve(2.0f, 6.0f), 0.0f, 2.0f},
        {"two keys at half", FloatCurve(2.0f, 6.0f), 0.5f, 4.0f},
        {"two keys at 1", FloatCurve(2.0f, 6.0f), 1.0f, 6.0f},
        {"two keys above 1", FloatCurve(2.0f, 6.0f), 5.0f, 6.0f},
        {"two keys at +inf", FloatCurve(2.0f, 6.0f), inf, 6.0f},
        {"three keys, second span", CurveOf({{0.0f, 0.0f}, {0.5f, 10.0f}, {1.0f, 0.0f}}), 0.75f, 5.0f},
        {"unsorted, first key greater", CurveOf({{0.5f, 2.0f}, {0.2f, 8.0f}}), 0.3f, 2.0f},
        {"unsorted, none greater", CurveOf({{0.5f, 2.0f}, {0.2f, 8.0f}}), 0.6f, 8.0f},
        {"equal keys", CurveOf({{0.5f, 1.0f}, {0.5f, 3.0f}}), 0.5f, 3.0f},
    };
    for (const Case& c : cases)
    {
        INFO(c.name);
        CHECK_THAT(c.curve.Evaluate(c.t), WithinAbs(c.expected, 1e-6));
    }
}

TEST_CASE("A NaN in a curve never reaches past its keys")
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so no key counts as greater and the last value is returned.
    CHECK(FloatCurve(2.0f, 6.0f).Evaluate(nan) == 6.0f);
    // A NaN key before a greater key interpolates with factor 0.
    CHECK(CurveOf({{nan, 3.0f}, {1.0f, 9.0f}}).Evaluate(0.5f) == 3.0f);
}

TEST_CASE("Colour curves interpolate channel by channel and are white without keys")
{
    ColorCurve curve;
    // Without keys the colour is white, whereas a float curve without keys gives 0.
    CHECK(curve.Evaluate(0.3f) == Colors::white);
    curve.keyValues.push_back(ColorCurveKeyValue{0.0f, Color(0.0f, 1.0f, 0.0f, 1.0f)});
    curve.keyValues.push_back(ColorCurveKeyValue{1.0f, Color(1.0f, 0.0f, 0.5f, 0.0f)});
    // A quarter of the way, green falls from 1 to 0.75, blue rises to 0.25 * 0.5 = 0.125 and alpha
    // falls to 0.75. The channels move differently, so a mix-up between them shows.
    const Color mid = curve.Evaluate(0.25f);
    CHECK_THAT(mid.r, WithinAbs(0.25, 1e-6));
    CHECK_THAT(mid.g, WithinAbs(0.75, 1e-6));
    CHECK_THAT(mid.b, WithinAbs(0.125, 1e-6));
    CHECK_THAT(mid.a, WithinAbs(0.75, 1e-6));
    CHECK(curve.Evaluate(2.0f) == Color(1.0f, 0.0f, 0.5f, 0.0f));
}

TEST_CASE("Distributions consume one draw per uniform sample and none when fixed")
{
    RandomDistribution uniform;
    uniform.mean = 3.0f;
    // Zero randomness still costs one draw, so changing the amount does not shift the random
    // sequence for later samples.
    uniform.randomness = 0.0f;
    CHECK(DrawsOf([&] { CHECK(uniform.Sample() == 3.0f); }) == 1);

    RandomDistribution fixed = uniform;
    fixed.type = RandomDistributionType::FixedValue;
    // A large randomness would show in the result if the fixed type still used it.
    fixed.randomness = 10.0f;
    CHECK(DrawsOf([&] { CHECK(fixed.Sample() == 3.0f); }) == 0);

    // A stored number that is no choice behaves as fixed.
    RandomDistribution unknown = uniform;
    unknown.type = RandomDistributionType(7);
    CHECK(DrawsOf([&] { unknown.Sample(); }) == 0);

    RandomDistributionVector3 ball;
    ball.mean = ke::Vector3{1.0f, 2.0f, 3.0f};
    ball.randomness = 0.5f;
    const int draws = DrawsOf([&] { ball.Sample(); });
    // The exact count is left open: any positive multiple of three passes, which allows a sampler
    // that draws whole points again until one fits.
    CHECK(draws >= 3);
    CHECK(draws % 3 == 0);
    ball.type = RandomDistributionType::FixedValue;
    CHECK(DrawsOf([&] { ball.Sample(); }) == 0);
}

TEST_CASE("Uniform samples stay within mean plus or minus the randomness, also when it is negative")
{
    // The fixed seed makes the samples, and so the range checks below, repeatable.
    Random::SetSeed(99);
    for (float randomness : {2.0f, -2.0f})
    {
        RandomDistribution d;
        d.mean = 10.0f;
        d.randomness = randomness;
        RandomDistributionVector3 v;
        v.mean = ke::Vector3{1.0f, 1.0f, 1.0f};
        v.randomness = randomness;
        // Both start outside the possible range of 8 to 12, so the first sample replaces them.
        float lowest = 100.0f, highest = -100.0f;
        for (int i = 0; i < 2000; ++i)
        {
            const float s = d.Sample();
            lowest = std::min(lowest, s);
            highest = std::max(highest, s);
            const ke::Vector3 p = v.Sample() - v.mean;
            // The offset from the mean must lie in a ball of radius 2, hence the squared limit of
            // 4; the small extra allows for float rounding.
            REQUIRE(p.x * p.x + p.y * p.y + p.z * p.z <= 4.0f + 1e-4f);
        }
        CHECK(lowest >= 8.0f);
        CHECK(highest <= 12.0f);
        // Samples must also come close to both ends, so a range that is too narrow fails. Each
        // outer band is 0.2 of a width of 4, or 5 percent, which 2000 uniform samples practically
        // cannot miss.
        CHECK(lowest < 8.2f);
        CHECK(highest > 11.8f);
    }
}
