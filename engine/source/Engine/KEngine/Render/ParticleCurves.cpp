/*
 * Evaluates particle curves, draws random start values and describes these records to the
 * reflection system. Both curve types share EvaluateKeys, which picks the pair of keys around t
 * and leaves the blending to the float or Color overload of Interpolate. Curves keep no state
 * between calls, so the same keys and t give the same answer, while a Uniform Sample moves the
 * shared Random generator on.
 */
#include "KEngine/Render/ParticleCurves.h"

#include "KEngine/KMath.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/ReflectEnum.h"

template <>
ReflectedTypeBase* GetReflectedType<RandomDistributionType>()
{
    return GetEnumDescription<RandomDistributionType, false>("RandomDistributionType");
}

namespace
{
    float Interpolate(float a, float b, float f) { return a + (b - a) * f; }

    Color Interpolate(const Color& a, const Color& b, float f)
    {
        return Color(Interpolate(a.r, b.r, f), Interpolate(a.g, b.g, f), Interpolate(a.b, b.b, f),
                     Interpolate(a.a, b.a, f));
    }

    // Scans from the front and stops at the first key above t. Keys (0, 2) and (1, 6) at t 0.25
    // give factor 0.25 and value 3; at t 1 no key is greater and the last value, 6, is returned.
    // Two keys at the same position make a step: at exactly that t both are passed over, and the
    // later one starts the next segment.
    template <class Key, class Value>
    Value EvaluateKeys(float t, const ke::vector<Key>& keys, const Value& defaultValue)
    {
        for (size_t i = 0; i < keys.size(); ++i)
        {
            // The negated comparison also passes over a NaN key; a NaN t passes over all keys and
            // ends at the last value.
            if (!(keys[i].key > t))
                continue;
            if (i == 0)
                return keys[i].value;
            const Key& previous = keys[i - 1];
            const float span = keys[i].key - previous.key;
            float f = (t - previous.key) / span;
            // Every earlier key is <= t, so the span is positive; only a NaN key gives a NaN factor.
            if (f != f)
                f = 0.0f;
            f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
            return Interpolate(previous.value, keys[i].value, f);
        }
        return keys.empty() ? defaultValue : keys.back().value;
    }
}

// The strings are the keys used in stored YAML, so renaming one cuts the field off from data
// already saved.
ReflectedTypeBase* FloatCurveKeyValue::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<FloatCurveKeyValue>(staticType, "FloatCurveKeyValue", [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "key", &FloatCurveKeyValue::key);
        ReflectUtils::AddVar(t, "value", &FloatCurveKeyValue::value);
    });
}

ReflectedTypeBase* ColorCurveKeyValue::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<ColorCurveKeyValue>(staticType, "ColorCurveKeyValue", [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "key", &ColorCurveKeyValue::key);
        ReflectUtils::AddVar(t, "value", &ColorCurveKeyValue::value);
    });
}

ReflectedTypeBase* FloatCurve::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<FloatCurve>(staticType, "FloatCurve", [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "keyValues", &FloatCurve::keyValues);
    });
}

ReflectedTypeBase* ColorCurve::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<ColorCurve>(staticType, "ColorCurve", [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "keyValues", &ColorCurve::keyValues);
    });
}

ReflectedTypeBase* RandomDistribution::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<RandomDistribution>(staticType, "RandomDistribution", [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "mean", &RandomDistribution::mean);
        ReflectUtils::AddVar(t, "randomness", &RandomDistribution::randomness);
        ReflectUtils::AddVar(t, "type", &RandomDistribution::type);
    });
}

ReflectedTypeBase* RandomDistributionVector3::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<RandomDistributionVector3>(
        staticType, "RandomDistributionVector3", [](ReflectedTypeBase* t) {
            ReflectUtils::AddVar(t, "mean", &RandomDistributionVector3::mean);
            ReflectUtils::AddVar(t, "randomness", &RandomDistributionVector3::randomness);
            ReflectUtils::AddVar(t, "type", &RandomDistributionVector3::type);
        });
}

FloatCurve::FloatCurve(float atStart, float atEnd)
{
    keyValues.push_back(FloatCurveKeyValue{0.0f, atStart});
    keyValues.push_back(FloatCurveKeyValue{1.0f, atEnd});
}

float FloatCurve::Evaluate(float t) const { return EvaluateKeys(t, keyValues, 0.0f); }

Color ColorCurve::Evaluate(float t) const { return EvaluateKeys(t, keyValues, Colors::white); }

float RandomDistribution::Sample() const
{
    // Mean 5 and randomness 2 give values from 3 to 7. FixedValue draws nothing, so switching the
    // type shifts the random numbers that later callers get.
    if (type != RandomDistributionType::Uniform)
        return mean;
    return mean + Random::Range(-1.0f, 1.0f) * randomness;
}

ke::Vector3 RandomDistributionVector3::Sample() const
{
    if (type != RandomDistributionType::Uniform)
        return mean;
    // The offset lies in a ball of radius randomness, so no axis strays further than that from
    // mean; ParticleEmitter::ComputeMaximumLocalAABB builds on this range.
    return mean + Random::InsideUnitSphere() * randomness;
}
