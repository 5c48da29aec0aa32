#pragma once
// Rotation quaternion (x, y, z, w): vector part (x, y, z), scalar part w.
// A * B rotates by B first, then by A. Euler angles are radians about X, Y, Z,
// composed as qz * qy * qx (X applied first). Only unit quaternions are
// rotations; nothing here normalises unless it says so.

#include "KEngine/Math/Vector.h"

namespace ke
{
    struct Matrix3;

    struct Quaternion
    {
        float x, y, z, w;

        Quaternion() = default;
        constexpr Quaternion(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

        // Trace method; the result is not normalised.
        static Quaternion FromMatrix(const Matrix3& m);
        Matrix3 ToMatrix() const;

        static Quaternion FromEulerAngles(const Vector3& radians);
        Vector3 ToEulerAngles() const;

        static Quaternion FromAngleAxis(float angleRad, const Vector3& axis);
        // A zero vector part gives the axis (1, 0, 0).
        void ToAngleAxis(float* outAngle, Vector3* outAxis) const;

        // Rotation turning +Z to forward and +Y towards up; not normalised.
        static Quaternion LookAt(const Vector3& forward, const Vector3& up);
        // Shortest path; t is not clamped; the result is normalised.
        static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float inFraction);

        // The conjugate: the inverse of a unit quaternion.
        Quaternion Inverse() const { return {-x, -y, -z, w}; }
        // In place; returns the old length. A zero quaternion becomes not-a-number.
        float Normalize();

        // Hamilton product: with this = (a, p) and o = (b, q), (p b + q a + a x b, p q - a . b).
        Quaternion operator*(const Quaternion& o) const
        {
            return {w * o.x + o.w * x + (y * o.z - z * o.y), w * o.y + o.w * y + (z * o.x - x * o.z),
                    w * o.z + o.w * z + (x * o.y - y * o.x), w * o.w - (x * o.x + y * o.y + z * o.z)};
        }
        // (2w^2 - 1) v + 2 (q . v) q + 2w (q x v), with q the vector part.
        Vector3 operator*(const Vector3& v) const
        {
            const Vector3 q{x, y, z};
            return v * (2.0f * w * w - 1.0f) + q * (2.0f * Vector3::DotProduct(q, v)) +
                   Vector3::CrossProduct(q, v) * (2.0f * w);
        }
        // Scales the rotation angle by f.
        Quaternion operator*(float f) const;

        float scalar() const { return w; }
        void set_scalar(float s) { w = s; }
        Vector3 vector() const { return {x, y, z}; }
        void set_vector(const Vector3& v)
        {
            x = v.x;
            y = v.y;
            z = v.z;
        }
    };

    inline constexpr Quaternion Quaternion_identity{0.0f, 0.0f, 0.0f, 1.0f};
} // namespace ke
