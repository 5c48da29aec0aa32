/*
 * Converts rotations between quaternion, matrix, Euler and angle-axis forms, and blends or scales
 * them. Some conversions are chained: ToEulerAngles reads its angles from ToMatrix, LookAt passes
 * a matrix to FromMatrix, and scaling by a float starts from ToAngleAxis. The matrix formulas
 * assume unit quaternions and pure rotations, so scale has to be taken out of a matrix before
 * FromMatrix.
 */
#include "KEngine/Math/Quaternion.h"

#include <cmath>

#include "KEngine/Math/Matrix.h"

namespace ke
{
    // Each branch gets one component from a square root, with s twice that component, and divides
    // the others by four times it. Using w for a positive trace, and otherwise the component of
    // the largest diagonal element, keeps the divisor well away from zero. A half turn about X has
    // the diagonal (1, -1, -1) and trace -1, so s = 2 and the result is (1, 0, 0, 0).
    Quaternion Quaternion::FromMatrix(const Matrix3& m)
    {
        const float trace = m(0, 0) + m(1, 1) + m(2, 2);
        if (trace > 0.0f)
        {
            const float s = std::sqrt(trace + 1.0f);
            const float d = 2.0f * s;
            return {(m(2, 1) - m(1, 2)) / d, (m(0, 2) - m(2, 0)) / d, (m(1, 0) - m(0, 1)) / d, s / 2.0f};
        }
        if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2))
        {
            const float s = std::sqrt(m(0, 0) - m(1, 1) - m(2, 2) + 1.0f);
            const float d = 2.0f * s;
            return {s / 2.0f, (m(0, 1) + m(1, 0)) / d, (m(0, 2) + m(2, 0)) / d, (m(2, 1) - m(1, 2)) / d};
        }
        if (m(1, 1) > m(2, 2))
        {
            const float s = std::sqrt(m(1, 1) - m(0, 0) - m(2, 2) + 1.0f);
            const float d = 2.0f * s;
            return {(m(0, 1) + m(1, 0)) / d, s / 2.0f, (m(2, 1) + m(1, 2)) / d, (m(0, 2) - m(2, 0)) / d};
        }
        const float s = std::sqrt(m(2, 2) - m(0, 0) - m(1, 1) + 1.0f);
        const float d = 2.0f * s;
        return {(m(0, 2) + m(2, 0)) / d, (m(2, 1) + m(1, 2)) / d, s / 2.0f, (m(1, 0) - m(0, 1)) / d};
    }

    Matrix3 Quaternion::ToMatrix() const
    {
        Matrix3 r;
        r(0, 0) = 1.0f - 2.0f * (y * y + z * z);
        r(0, 1) = 2.0f * (x * y - w * z);
        r(0, 2) = 2.0f * (x * z + w * y);
        r(1, 0) = 2.0f * (x * y + w * z);
        r(1, 1) = 1.0f - 2.0f * (x * x + z * z);
        r(1, 2) = 2.0f * (y * z - w * x);
        r(2, 0) = 2.0f * (x * z - w * y);
        r(2, 1) = 2.0f * (y * z + w * x);
        r(2, 2) = 1.0f - 2.0f * (x * x + y * y);
        return r;
    }

    Quaternion Quaternion::FromEulerAngles(const Vector3& radians)
    {
        const float sx = std::sin(radians.x * 0.5f), cx = std::cos(radians.x * 0.5f);
        const float sy = std::sin(radians.y * 0.5f), cy = std::cos(radians.y * 0.5f);
        const float sz = std::sin(radians.z * 0.5f), cz = std::cos(radians.z * 0.5f);
        return {sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
                cx * cy * cz + sx * sy * sz};
    }

    Vector3 Quaternion::ToEulerAngles() const
    {
        constexpr float halfPi = 1.57079637f;
        const Matrix3 r = ToMatrix();
        // This is the squared cosine of the Y angle. Near zero, the elements that normally give
        // the X and Z angles all vanish, so the two can no longer be separated.
        const float e = r(0, 0) * r(0, 0) + r(1, 0) * r(1, 0);
        if (e < 1e-6f)
        {
            // Gimbal lock: the rotation about Z absorbs the one about X.
            return {0.0f, r(2, 0) < 0.0f ? halfPi : -halfPi, -std::atan2(r(0, 1), r(1, 1))};
        }
        // The square root is not negative, so the Y angle stays within -90 to 90 degrees.
        return {std::atan2(r(2, 1), r(2, 2)), std::atan2(-r(2, 0), std::sqrt(e)), std::atan2(r(1, 0), r(0, 0))};
    }

    Quaternion Quaternion::FromAngleAxis(float angleRad, const Vector3& axis)
    {
        const float half = angleRad * 0.5f;
        const Vector3 n = axis.Normalized();
        const float s = float(std::sin(double(half)));
        const float c = float(std::cos(double(half)));
        return {n.x * s, n.y * s, n.z * s, c};
    }

    // atan2 depends only on the ratio of len to w, so the angle is right even for a quaternion
    // that is not unit length. It runs from 0 to 2 pi and exceeds pi when w is negative.
    void Quaternion::ToAngleAxis(float* outAngle, Vector3* outAxis) const
    {
        const Vector3 v = vector();
        const float len = v.Length();
        *outAxis = len == 0.0f ? Vector3_right : v.Normalized();
        *outAngle = float(2.0 * std::atan2(double(len), double(w)));
    }

    Quaternion Quaternion::LookAt(const Vector3& forward, const Vector3& up)
    {
        // With the eye at zero, forward itself is the view direction. Matrix3::LookAt returns the
        // axes as rows; transposing turns them into columns, so the rotation carries +X, +Y and +Z
        // onto them.
        return FromMatrix(Matrix3::LookAt(forward, Vector3_zero, up).Transpose());
    }

    Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float inFraction)
    {
        float cosOmega = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
        float signB = 1.0f;
        // q and -q are the same rotation, so negating b's weight selects the shorter arc.
        if (cosOmega < 0.0f)
        {
            cosOmega = -cosOmega;
            signB = -1.0f;
        }
        float weightA = 1.0f - inFraction;
        float weightB = signB * inFraction;
        // For nearly equal inputs sinOmega approaches zero, so the linear weights are kept. The
        // test also keeps a cosine rounded above 1 away from acos. Halfway through a 90 degree
        // turn, omega is 45 degrees and both weights are about 0.541.
        if (1.0f - cosOmega > 1e-4f)
        {
            const float omega = float(std::acos(double(cosOmega)));
            const float sinOmega = std::sin(omega);
            weightA = std::sin((1.0f - inFraction) * omega) / sinOmega;
            weightB = signB * std::sin(inFraction * omega) / sinOmega;
        }
        Quaternion r{weightA * a.x + weightB * b.x, weightA * a.y + weightB * b.y, weightA * a.z + weightB * b.z,
                     weightA * a.w + weightB * b.w};
        // Linear weights cut across the arc and give a slightly short quaternion, which this
        // restores to unit length.
        r.Normalize();
        return r;
    }

    float Quaternion::Normalize()
    {
        const float sumOfSquares = x * x + y * y + z * z + w * w;
        const float length = float(std::sqrt(double(sumOfSquares)));
        const float inv = 1.0f / length;
        x *= inv;
        y *= inv;
        z *= inv;
        w *= inv;
        return length;
    }

    // A quarter turn times 0.5 gives an eighth turn about the same axis. The angle is not reduced
    // to the shorter way round, so q and -q can scale to different rotations.
    Quaternion Quaternion::operator*(float f) const
    {
        float angle;
        Vector3 axis;
        ToAngleAxis(&angle, &axis);
        const float half = angle * f * 0.5f;
        const Vector3 n = axis.Normalized();
        const float s = std::sin(half);
        return {n.x * s, n.y * s, n.z * s, std::cos(half)};
    }
} // namespace ke
