/*
 * Computes lengths, normalises with a threshold and interpolates with clamping.
 */
#include "KEngine/Math/Vector.h"

#include <cmath>

namespace ke
{
    float Vector2::Length() const
    {
        return std::sqrt(x * x + y * y);
    }

    float Vector3::Length() const
    {
        return std::sqrt(LengthSquared());
    }

    float Vector3::Normalize()
    {
        const float length = Length();
        // Below the threshold the components stay as they were, so callers can compare the
        // returned length with kNormalizeEpsilon to learn whether the vector is now unit length.
        if (length >= kNormalizeEpsilon)
        {
            x /= length;
            y /= length;
            z /= length;
        }
        return length;
    }

    Vector3 Vector3::Normalized() const
    {
        Vector3 v = *this;
        v.Normalize();
        return v;
    }

    Vector3 Vector3::Lerp(const Vector3& a, const Vector3& b, float t)
    {
        // Returning the endpoints directly keeps them exact, since a + (b - a) can differ from b
        // by rounding.
        if (t <= 0.0f)
        {
            return a;
        }
        if (t >= 1.0f)
        {
            return b;
        }
        return a + (b - a) * t;
    }
} // namespace ke
