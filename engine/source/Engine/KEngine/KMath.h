#pragma once
// The engine's math: vectors, quaternions, matrices, geometry, scalar helpers
// (Mathf) and the process-wide random generator (Random).

#include <cstdint>

#include "KEngine/Color.h"
#include "KEngine/Math/Geometry.h"
#include "KEngine/Math/Matrix.h"
#include "KEngine/Math/Quaternion.h"
#include "KEngine/Math/Vector.h"

class ReflectedTypeBase;

class Mathf
{
public:
    // The description of the script methods, defined with the math reflection.
    static ReflectedTypeBase* TypeOf();

    static constexpr float pi = 3.14159274f;
    static constexpr float pi2 = 6.28318548f;
    static constexpr float epsilon = 1e-5f;
    static constexpr float phi = 1.61803401f;
    static constexpr float sqrt2 = 1.41421354f;

    // t < 0 gives a, t >= 1 (or not-a-number) gives b.
    static float Lerp(const float& a, const float& b, float t);
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    static ke::Vector3 Lerp(const ke::Vector3& a, const ke::Vector3& b, float t);
    static Color Lerp(const Color& a, const Color& b, float t);
    static ke::Quaternion Slerp(const ke::Quaternion& a, const ke::Quaternion& b, float t);
    // Not clamped, not guarded for a == b.
    static float InverseLerp(const float& a, const float& b, float t) { return (t - a) / (b - a); }

    static float Abs(float v) { return v < 0.0f ? -v : v; }

    // Decomposition of a transform matrix.
    static ke::Vector3 GetPos(const ke::Matrix4& m) { return m.GetColumn(3).xyz(); }
    static void SetPos(ke::Matrix4& m, const ke::Vector3& p) { m.GetColumn(3) = ke::Vector4(p, 1.0f); }
    static ke::Vector3 GetScale(const ke::Matrix4& m) { return m.ScaleVector3D(); }
    // Scale divided out of the rotation block, then normalised (a zero scale gives infinities).
    static ke::Quaternion GetRot(const ke::Matrix4& m);
    // Keeps position and scale; q is not normalised first.
    static void SetRot(ke::Matrix4& m, const ke::Quaternion& q);
    // Keeps position and rotation.
    static void SetScale(ke::Matrix4& m, const ke::Vector3& s);

    // Rounding through 32-bit truncation. Larger magnitudes are already whole
    // and pass through unchanged; the Int forms saturate (not-a-number gives 0).
    static float Fract(float x);
    static float Trunc(float x) { return x - Fract(x); }
    static float Floor(float x);
    static float Ceil(float x) { return -Floor(-x); }
    // Halves round up.
    static float Round(float x) { return Floor(x + 0.5f); }
    // Halves round away from zero.
    static int32_t RoundToInt(float x);
    static int32_t FloorToInt(float x) { return RoundToInt(Floor(x)); }
    static int32_t CeilToInt(float x) { return RoundToInt(Ceil(x)); }

    static float Clamp(float value, float min, float max) { return value > max ? max : (value < min ? min : value); }
    static int32_t Clamp(int32_t value, int32_t min, int32_t max)
    {
        return value > max ? max : (value < min ? min : value);
    }
    static float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static float Max(float a, float b, float c) { return Max(Max(a, b), c); }
    static ke::Vector3 Min(const ke::Vector3& a, const ke::Vector3& b)
    {
        return {Min(a.x, b.x), Min(a.y, b.y), Min(a.z, b.z)};
    }
    static ke::Vector3 Max(const ke::Vector3& a, const ke::Vector3& b)
    {
        return {Max(a.x, b.x), Max(a.y, b.y), Max(a.z, b.z)};
    }

    // t wrapped into [0, length) for a positive length.
    static float Repeat(float t, float length);
    // 1 for n <= 1, else the smallest power of two not below n (at most 2^31).
    static uint32_t CeilToPow2(uint32_t n);
    // The largest power of two not above n, 1 for n < 2.
    static uint32_t FloorToPow2(uint32_t n);
    static ke::Vector3 ClampLength(const ke::Vector3& v, float maxLength);

    static float DegToRad(float deg) { return deg * 0.0174532924f; }
    static float RadToDeg(float rad) { return rad * 57.2957764f; }
    static ke::Vector3 DegToRad(const ke::Vector3& deg) { return deg * 0.0174532924f; }
    static ke::Vector3 RadToDeg(const ke::Vector3& rad) { return rad * 57.2957764f; }

    static float Sqrt(float x);
    static float Pow(float x, float y);
    static float Sin(float x);
    static float Cos(float x);
    static float Tan(float x);
};

// SplitMix64: the state advances by 0x9e3779b97f4a7c15 per output.
class SplitMix64RandGenerator
{
public:
    uint64_t x = 0;

    uint64_t next()
    {
        uint64_t z = (x += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    void seed(uint64_t s) { x = s; }
    static constexpr uint64_t max() { return ~uint64_t(0); }
};

// The one process-wide generator. Every random choice draws from it in program
// order, so the same seed and inputs replay the same draws. Main thread only.
class Random
{
public:
    // The description of the script methods, defined with the math reflection.
    static ReflectedTypeBase* TypeOf();

    static SplitMix64RandGenerator generator;

    // minInclusive + (maxExclusive - minInclusive) * u, u = next * 2^-64 in
    // single precision; u can round up to 1, so the maximum can be returned.
    static float Range(float minInclusive, float maxExclusive);
    // An empty or inverted range returns minInclusive and still consumes one draw.
    static int32_t Range(int32_t minInclusive, int32_t maxExclusive);
    // Uniform inside the unit ball by rejection; three draws per attempt.
    static ke::Vector3 InsideUnitSphere();
    static void SetSeed(uint64_t seed) { generator.seed(seed); }
    // The current state.
    static uint64_t GetSeed() { return generator.x; }
};
