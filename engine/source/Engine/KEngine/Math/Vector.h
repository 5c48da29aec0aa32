/*
 * Provides the small value types on which the matrix and quaternion code is built. Arithmetic
 * returns new values, while the compound operators and Normalize change the object in place.
 * Matrix3 and Matrix4 store these vectors as columns and walk them as one run of floats, so member
 * order and the absence of extra members are part of the contract. The constants at the end supply
 * the frame's axes and common fill values.
 */
#pragma once
// Float and integer vectors. Frame: +X right, +Y up, +Z forward (left-handed).
// Column vectors: a matrix transforms a vector as M * v.
// Plain values: nothing allocates, nothing checks. Directions shorter than
// kNormalizeEpsilon are left unnormalised.

#include <cstdint>

namespace ke
{
    // Compared with the length itself, not its square; a length exactly equal to it is still
    // normalised.
    inline constexpr float kNormalizeEpsilon = 1e-6f;

    struct Vector2Int
    {
        int32_t x, y;

        Vector2Int() = default;
        constexpr Vector2Int(int32_t inX, int32_t inY) : x(inX), y(inY) {}

        // Components add as signed 32-bit integers, so the caller must keep sums in range; signed
        // overflow is undefined in C++.
        Vector2Int operator+(const Vector2Int& o) const { return {x + o.x, y + o.y}; }
        Vector2Int operator-(const Vector2Int& o) const { return {x - o.x, y - o.y}; }
        bool operator==(const Vector2Int& o) const { return x == o.x && y == o.y; }
        bool operator!=(const Vector2Int& o) const { return !(*this == o); }
    };

    struct Vector3Int
    {
        int32_t x, y, z;

        Vector3Int() = default;
        constexpr Vector3Int(int32_t inX, int32_t inY, int32_t inZ) : x(inX), y(inY), z(inZ) {}

        bool operator==(const Vector3Int& o) const { return x == o.x && y == o.y && z == o.z; }
        bool operator!=(const Vector3Int& o) const { return !(*this == o); }
    };

    struct Vector2
    {
        float x, y;

        // A plain local declaration leaves x and y indeterminate, whereas Vector2{} zeroes them.
        // Vector3 differs: its member initialisers zero it in both cases.
        Vector2() = default;
        constexpr Vector2(float inX, float inY) : x(inX), y(inY) {}
        // Explicit because large values lose precision: a float holds integers exactly only up to
        // 16777216 in magnitude, so 16777217 becomes 16777216.
        constexpr explicit Vector2(const Vector2Int& v) : x(float(v.x)), y(float(v.y)) {}

        Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
        Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
        Vector2 operator*(const Vector2& o) const { return {x * o.x, y * o.y}; }
        Vector2 operator*(float f) const { return {x * f, y * f}; }
        // Exact comparison without tolerance, so results reached by different arithmetic may
        // differ in the last bit. A NaN component makes a vector unequal to itself.
        bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
        bool operator!=(const Vector2& o) const { return !(*this == o); }

        float Length() const;
        static float Distance(const Vector2& a, const Vector2& b) { return (a - b).Length(); }
        static float DistanceSquared(const Vector2& a, const Vector2& b)
        {
            const Vector2 d = a - b;
            return d.x * d.x + d.y * d.y;
        }
    };

    // Must stay exactly three consecutive floats, because Matrix3::Data() indexes nine floats
    // starting at the first column's x.
    struct Vector3
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;

        constexpr Vector3() = default;
        constexpr Vector3(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
        // The pointer must refer to at least three readable floats.
        constexpr explicit Vector3(const float* xyz) : x(xyz[0]), y(xyz[1]), z(xyz[2]) {}

        Vector3& operator*=(float f)
        {
            x *= f;
            y *= f;
            z *= f;
            return *this;
        }
        Vector3& operator+=(const Vector3& o)
        {
            x += o.x;
            y += o.y;
            z += o.z;
            return *this;
        }
        Vector3 operator*(float f) const { return {x * f, y * f, z * f}; }
        Vector3 operator/(float f) const { return {x / f, y / f, z / f}; }
        Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
        Vector3 operator-() const { return {-x, -y, -z}; }
        Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
        // Multiplies component by component, as for applying a scale; DotProduct gives the scalar
        // product.
        Vector3 operator*(const Vector3& o) const { return {x * o.x, y * o.y, z * o.z}; }
        // Each divisor component is used as it is, so a zero yields an infinity or NaN in that
        // component only.
        Vector3 operator/(const Vector3& o) const { return {x / o.x, y / o.y, z / o.z}; }
        bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
        bool operator!=(const Vector3& o) const { return !(*this == o); }

        // Avoids the square root, which is enough for comparing distances as long as the limit is
        // squared too: within 5 units means at most 25.
        float LengthSquared() const { return x * x + y * y + z * z; }
        float Length() const;
        // Divides by the length unless it is below kNormalizeEpsilon; returns the old length.
        float Normalize();
        Vector3 Normalized() const;

        Vector2 xy() const { return {x, y}; }
        // Projects onto the ground plane, since +Y is up. The result's y member holds this
        // vector's z.
        Vector2 xz() const { return {x, z}; }

        static float Distance(const Vector3& a, const Vector3& b) { return (a - b).Length(); }
        static float DistanceSquared(const Vector3& a, const Vector3& b) { return (a - b).LengthSquared(); }
        static float DotProduct(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
        // Order matters, as swapping a and b negates the result. Up (0, 1, 0) crossed with forward
        // (0, 0, 1) gives right (1, 0, 0), the order Matrix3::LookAt relies on.
        static Vector3 CrossProduct(const Vector3& a, const Vector3& b)
        {
            return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        }
        // t is clamped to [0, 1].
        static Vector3 Lerp(const Vector3& a, const Vector3& b, float t);
    };

    // Must stay four consecutive floats: Matrix4 indexes sixteen across its columns, and the SSE
    // product loads and stores four at a time from x.
    struct Vector4
    {
        float x, y, z, w;

        Vector4() = default;
        constexpr Vector4(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
        // An inW of 1 makes v a point that a matrix translates, and 0 makes it a direction that
        // ignores translation.
        constexpr Vector4(const Vector3& v, float inW) : x(v.x), y(v.y), z(v.z), w(inW) {}

        Vector4& operator*=(float f)
        {
            x *= f;
            y *= f;
            z *= f;
            w *= f;
            return *this;
        }
        Vector4& operator+=(const Vector4& o)
        {
            x += o.x;
            y += o.y;
            z += o.z;
            w += o.w;
            return *this;
        }
        Vector4 operator*(float f) const { return {x * f, y * f, z * f, w * f}; }
        Vector4 operator+(const Vector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
        bool operator==(const Vector4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
        bool operator!=(const Vector4& o) const { return !(*this == o); }

        // Drops w without dividing by it, so a projected point must be divided by w separately.
        Vector3 xyz() const { return {x, y, z}; }
        static float DotProduct(const Vector4& a, const Vector4& b)
        {
            return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
        }
    };

    inline constexpr Vector3 Vector3_zero{0.0f, 0.0f, 0.0f};
    inline constexpr Vector3 Vector3_one{1.0f, 1.0f, 1.0f};
    inline constexpr Vector3 Vector3_forward{0.0f, 0.0f, 1.0f};
    inline constexpr Vector3 Vector3_up{0.0f, 1.0f, 0.0f};
    inline constexpr Vector3 Vector3_right{1.0f, 0.0f, 0.0f};
    // The largest finite float in each component, usable as a starting minimum in a search.
    // Squaring it overflows to infinity, so its Length is infinite.
    inline constexpr Vector3 Vector3_max{3.402823466e+38f, 3.402823466e+38f, 3.402823466e+38f};
    inline constexpr Vector4 Vector4_zero{0.0f, 0.0f, 0.0f, 0.0f};
} // namespace ke
