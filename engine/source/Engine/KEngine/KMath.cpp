/*
 * Implements rounding, interpolation, matrix decomposition and random draws. The rounding
 * functions rest on two helpers that check the range before converting a float to an integer,
 * since an out-of-range conversion is undefined in C++. SetRot and SetScale rebuild the whole
 * matrix from its position, rotation and scale. Random draws advance one shared generator, so
 * adding or dropping a draw shifts the results of later ones.
 */
#include "KEngine/KMath.h"

#include <cmath>

using ke::Matrix4;
using ke::Quaternion;
using ke::Vector3;

SplitMix64RandGenerator Random::generator;

namespace
{
    // The next output times 2^-64, in single precision.
    float NextUnitFloat()
    {
        constexpr double kTwoToMinus64 = 5.42101086242752217e-20;
        return float(double(Random::generator.next()) * kTwoToMinus64);
    }

    // From 2^23 up every float is a whole number, so only smaller magnitudes
    // go through int32 (which keeps the conversion defined); not-a-number and
    // the largest values come back unchanged.
    float TruncateTowardZero(float x)
    {
        constexpr float kSmallestWholeOnly = 8388608.0f;
        return std::fabs(x) < kSmallestWholeOnly ? float(int32_t(x)) : x;
    }

    // Saturates outside the int32 range; not-a-number gives 0.
    int32_t ToInt32Saturated(float x)
    {
        constexpr float kTwoTo31 = 2147483648.0f;
        // True only for not-a-number, which would also slip past both range tests below and reach
        // the conversion.
        if (!(x == x))
        {
            return 0;
        }
        if (x >= kTwoTo31)
        {
            return INT32_MAX;
        }
        // Strict, unlike the upper test, because -2^31 itself fits in int32_t.
        if (x < -kTwoTo31)
        {
            return INT32_MIN;
        }
        return int32_t(x);
    }
} // namespace

float Mathf::Lerp(const float& a, const float& b, float t)
{
    if (t < 0.0f)
    {
        return a;
    }
    if (t < 1.0f)
    {
        return a + (b - a) * t;
    }
    return b;
}

Vector3 Mathf::Lerp(const Vector3& a, const Vector3& b, float t)
{
    return Vector3::Lerp(a, b, Clamp01(t));
}

Color Mathf::Lerp(const Color& a, const Color& b, float t)
{
    // Here t is handed on unclamped, unlike in the Vector3 overload.
    return Color::Lerp(a, b, t);
}

Quaternion Mathf::Slerp(const Quaternion& a, const Quaternion& b, float t)
{
    return Quaternion::Slerp(a, b, Clamp01(t));
}

Quaternion Mathf::GetRot(const Matrix4& m)
{
    const Vector3 s = m.ScaleVector3D();
    ke::Matrix3 r = Matrix4::ToRotationMatrix(m);
    // Undoes the scale per axis, so a scale of 2 on x halves the first column.
    r.GetColumn(0) *= 1.0f / s.x;
    r.GetColumn(1) *= 1.0f / s.y;
    r.GetColumn(2) *= 1.0f / s.z;
    Quaternion q = Quaternion::FromMatrix(r);
    q.Normalize();
    return q;
}

void Mathf::SetRot(Matrix4& m, const Quaternion& q)
{
    m = Matrix4::Transform(GetPos(m), q.ToMatrix(), m.ScaleVector3D());
}

void Mathf::SetScale(Matrix4& m, const Vector3& s)
{
    m = Matrix4::Transform(GetPos(m), GetRot(m).ToMatrix(), s);
}

float Mathf::Fract(float x)
{
    // The result keeps the sign of x: -1.25 gives -0.25.
    return x - TruncateTowardZero(x);
}

float Mathf::Floor(float x)
{
    const float whole = TruncateTowardZero(x);
    // Truncation moves negative fractions up, so -1.25 becomes -1 and needs one more step down to
    // -2, while -3 stays.
    return x < 0.0f && whole != x ? whole - 1.0f : whole;
}

int32_t Mathf::RoundToInt(float x)
{
    // The negative branch mirrors the positive one: 2.5 becomes 3.0 and gives 3, -2.5 becomes -3.0
    // and gives -3.
    return x >= 0.0f ? ToInt32Saturated(x + 0.5f) : ToInt32Saturated((x + 0.5f) - 1.0f);
}

float Mathf::Repeat(float t, float length)
{
    const float r = t - TruncateTowardZero(t / length) * length;
    // The remainder takes the sign of t: for t = -1 and length 3 it is -1, which is lifted to 2.
    return r < 0.0f ? r + length : r;
}

uint32_t Mathf::CeilToPow2(uint32_t n)
{
    constexpr uint32_t kLargest = 0x80000000u;
    uint32_t p = 1;
    // The second test ends the loop at 2^31; one more doubling would wrap p to 0 and never finish.
    while (p < n && p < kLargest)
    {
        p *= 2;
    }
    return p;
}

uint32_t Mathf::FloorToPow2(uint32_t n)
{
    uint32_t p = 1;
    // Halving n instead of doubling p in the test avoids overflow; n = 20 stops at 16, since 16 >
    // 10.
    while (p <= n / 2)
    {
        p *= 2;
    }
    return p;
}

Vector3 Mathf::ClampLength(const Vector3& v, float maxLength)
{
    const float length = v.Length();
    return length > maxLength ? v * (maxLength / length) : v;
}

float Mathf::Sqrt(float x)
{
    return std::sqrt(x);
}

float Mathf::Pow(float x, float y)
{
    return std::pow(x, y);
}

float Mathf::Sin(float x)
{
    return std::sin(x);
}

float Mathf::Cos(float x)
{
    return std::cos(x);
}

float Mathf::Tan(float x)
{
    return std::tan(x);
}

float Random::Range(float minInclusive, float maxExclusive)
{
    return minInclusive + (maxExclusive - minInclusive) * NextUnitFloat();
}

int32_t Random::Range(int32_t minInclusive, int32_t maxExclusive)
{
    const uint64_t draw = generator.next();
    // Computed in 64 bits because a span can reach 2^32 - 1. For the range 5 to 15 a draw of 17
    // gives 5 + 17 % 10 = 12.
    const int64_t span = int64_t(maxExclusive) - int64_t(minInclusive);
    if (span <= 0)
    {
        return minInclusive;
    }
    return int32_t(int64_t(minInclusive) + int64_t(draw % uint64_t(span)));
}

Vector3 Random::InsideUnitSphere()
{
    for (;;)
    {
        // Separate statements fix the draw order as x, y, z; rejected points make the number of
        // draws per call vary.
        const float x = NextUnitFloat() * 2.0f - 1.0f;
        const float y = NextUnitFloat() * 2.0f - 1.0f;
        const float z = NextUnitFloat() * 2.0f - 1.0f;
        if (x * x + y * y + z * z <= 1.0f)
        {
            return {x, y, z};
        }
    }
}
