#pragma once
// Piecewise-linear curves over a particle's life fraction (0 at birth, 1 at death) and random
// distributions that draw from the engine-wide Random generator. Plain reflected records: their
// YAML keys are the field names. Their types are registered by the particle emitter's source.
//
// Evaluation takes the first key whose `key` is strictly greater than t: before the first key
// the curve is that key's value, past the last key (or when no key is greater) it is the last
// key's value, between two keys it interpolates with a factor clamped to [0, 1]. Keys are used
// in stored order; nothing sorts them. An empty curve gives its default.

#include <stdint.h>
#include "KEngine/Color.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Reflect.h"
#include "KEngine/Types/Vector.h"

// Stored as its unsigned value; Count is the number of choices.
enum class RandomDistributionType : uint32_t
{
    FixedValue = 0,
    Uniform = 1,
    Count = 2,
};

template <>
ReflectedTypeBase* GetReflectedType<RandomDistributionType>();

struct FloatCurveKeyValue
{
    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() const { return TypeOf(); }

    float key = 0.0f;
    float value = 0.0f;
};

struct ColorCurveKeyValue
{
    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() const { return TypeOf(); }

    float key = 0.0f;
    Color value{1.0f, 1.0f, 1.0f, 1.0f};
};

struct FloatCurve
{
    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() const { return TypeOf(); }

    ke::vector<FloatCurveKeyValue> keyValues;

    FloatCurve() = default;
    // Two keys: atStart at 0, atEnd at 1.
    FloatCurve(float atStart, float atEnd);

    // 0 without keys.
    float Evaluate(float t) const;
};

struct ColorCurve
{
    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() const { return TypeOf(); }

    ke::vector<ColorCurveKeyValue> keyValues;

    // White without keys.
    Color Evaluate(float t) const;
};

// Uniform: mean + Range(-1, 1) * randomness (one draw). Any other type: mean, no draw.
struct RandomDistribution
{
    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() const { return TypeOf(); }

    float mean = 0.0f;
    float randomness = 0.0f;
    RandomDistributionType type = RandomDistributionType::Uniform;

    float Sample() const;
};

// Uniform: mean + InsideUnitSphere() * randomness (three draws per attempt). Otherwise mean.
struct RandomDistributionVector3
{
    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() const { return TypeOf(); }

    ke::Vector3 mean{0.0f, 0.0f, 0.0f};
    float randomness = 0.0f;
    RandomDistributionType type = RandomDistributionType::Uniform;

    ke::Vector3 Sample() const;
};
