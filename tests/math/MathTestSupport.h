/*
 * Lets the math tests compare values within a tolerance and print them readably. IsNear and
 * IsRotation build a NearMatcher for CHECK_THAT, which decides through Near or SameRotation. When
 * a check fails, Catch prints values through the StringMaker specialisations, and the matcher's
 * description goes through them as well. Those must be visible before a check first prints such a
 * type.
 */
#pragma once
// Tolerant comparisons and printing of math values for the math tests.

#include <cmath>
#include <sstream>
#include <type_traits>

#include "TestSupport.h"

#include "KEngine/KMath.h"

namespace Catch
{
    template <> struct StringMaker<ke::Vector3>
    {
        static std::string convert(const ke::Vector3& v)
        {
            std::ostringstream s;
            s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
            return s.str();
        }
    };
    template <> struct StringMaker<ke::Vector4>
    {
        static std::string convert(const ke::Vector4& v)
        {
            std::ostringstream s;
            s << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
            return s.str();
        }
    };
    template <> struct StringMaker<ke::Quaternion>
    {
        static std::string convert(const ke::Quaternion& q)
        {
            std::ostringstream s;
            s << "q(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
            return s.str();
        }
    };
    template <> struct StringMaker<ke::Matrix4>
    {
        static std::string convert(const ke::Matrix4& m)
        {
            std::ostringstream s;
            s << "[";
            for (int i = 0; i < ke::Matrix4::kElements; ++i)
            {
                // Elements come in storage order, column by column, so the first four printed are
                // column 0 and not row 0.
                s << (i ? ", " : "") << m(i);
            }
            s << "]";
            return s.str();
        }
    };
} // namespace Catch

namespace mathtest
{
    inline bool Near(float a, float b, float eps = 1e-5f)
    {
        // The tolerance is absolute and inclusive. Around 1000 neighbouring floats are some 6e-5
        // apart, so the default accepts only equal values there and larger inputs need a larger
        // eps. Not-a-number is near nothing, and equal infinities fail too, as their difference is
        // not-a-number.
        return std::fabs(a - b) <= eps;
    }
    inline bool Near(const ke::Vector3& a, const ke::Vector3& b, float eps = 1e-5f)
    {
        // Each component gets the full eps, so the distance between the vectors may be somewhat
        // larger than eps.
        return Near(a.x, b.x, eps) && Near(a.y, b.y, eps) && Near(a.z, b.z, eps);
    }
    inline bool Near(const ke::Vector4& a, const ke::Vector4& b, float eps = 1e-5f)
    {
        return Near(a.xyz(), b.xyz(), eps) && Near(a.w, b.w, eps);
    }
    inline bool Near(const ke::Quaternion& a, const ke::Quaternion& b, float eps = 1e-5f)
    {
        // The sign counts here: q and -q are not near each other.
        return Near(a.vector(), b.vector(), eps) && Near(a.w, b.w, eps);
    }
    // q and -q are the same rotation.
    inline bool SameRotation(const ke::Quaternion& a, const ke::Quaternion& b, float eps = 1e-5f)
    {
        return Near(a, b, eps) || Near(a, ke::Quaternion(-b.x, -b.y, -b.z, -b.w), eps);
    }
    inline bool Near(const ke::Matrix4& a, const ke::Matrix4& b, float eps = 1e-5f)
    {
        for (int i = 0; i < ke::Matrix4::kElements; ++i)
        {
            if (!Near(a(i), b(i), eps))
            {
                return false;
            }
        }
        return true;
    }
    template <typename T> class NearMatcher : public Catch::MatcherBase<T>
    {
    public:
        NearMatcher(const T& expected, float eps, bool eitherSign) : m_expected(expected), m_eps(eps), m_eitherSign(eitherSign) {}
        bool match(const T& actual) const override
        {
            // Only quaternions have a SameRotation, so the branch must vanish at compile time for
            // other types. For those the eitherSign flag changes the description but not the
            // comparison.
            if constexpr (std::is_same_v<T, ke::Quaternion>)
            {
                if (m_eitherSign)
                {
                    return SameRotation(actual, m_expected, m_eps);
                }
            }
            return Near(actual, m_expected, m_eps);
        }
        std::string describe() const override
        {
            return (m_eitherSign ? "is the rotation of " : "is near ") + Catch::Detail::stringify(m_expected);
        }

    private:
        // A copy, because the expected value is often a temporary built inside the check.
        T m_expected;
        float m_eps;
        bool m_eitherSign;
    };

    template <typename T> NearMatcher<T> IsNear(const T& expected, float eps = 1e-5f)
    {
        return {expected, eps, false};
    }
    // Lets a braced (x, y, z) stand for the expected vector.
    inline NearMatcher<ke::Vector3> IsNear(const ke::Vector3& expected, float eps = 1e-5f)
    {
        return {expected, eps, false};
    }
    inline NearMatcher<ke::Quaternion> IsRotation(const ke::Quaternion& expected, float eps = 1e-5f)
    {
        return {expected, eps, true};
    }
} // namespace mathtest
