/*
 * Checks the rotation conventions that quaternions, matrices and vectors share: angles in radians,
 * vectors multiplied on the right, and products whose right operand acts first. Expected values
 * are either rebuilt from simpler calls, such as three angle-axis turns for a set of Euler angles,
 * or worked out by hand for quarter turns between axes. Round trips go from quaternion to matrix,
 * Euler angles and angle-axis and back, with inputs picked to reach the separate numeric branches.
 */
#include "MathTestSupport.h"

using ke::Matrix3;
using ke::Quaternion;
using ke::Vector3;
using mathtest::IsNear;
using mathtest::IsRotation;

namespace
{
    constexpr float kHalfPi = Mathf::pi / 2.0f;
}

TEST_CASE("Euler angles compose as qz * qy * qx and rotate X first", "[math][rotation]")
{
    // Each y stays inside a quarter turn either way (at most 1.0 against about 1.571) and x and z
    // stay within pi, so the angles read back at the end of the loop are these same ones and not
    // an equivalent set.
    const Vector3 angles[] = {{0.3f, -0.5f, 1.2f}, {-1.0f, 0.2f, -2.5f}, {2.0f, 1.0f, 0.5f}, {0.0f, 0.0f, 0.0f}};
    for (const Vector3& e : angles)
    {
        CAPTURE(e);
        const Quaternion qx = Quaternion::FromAngleAxis(e.x, ke::Vector3_right);
        const Quaternion qy = Quaternion::FromAngleAxis(e.y, ke::Vector3_up);
        const Quaternion qz = Quaternion::FromAngleAxis(e.z, ke::Vector3_forward);
        const Quaternion q = Quaternion::FromEulerAngles(e);
        CHECK_THAT(q, IsNear(qz * qy * qx));

        const Vector3 v{0.25f, -2.0f, 3.0f};
        CHECK_THAT(q * v, IsNear(qz * (qy * (qx * v)), 1e-4f));
        CHECK_THAT(q * v, IsNear(q.ToMatrix() * v, 1e-4f));
        // Away from gimbal lock the angles come back.
        CHECK_THAT(q.ToEulerAngles(), IsNear(e, 1e-4f));
    }

    CHECK_THAT(Quaternion::FromEulerAngles({0.0f, kHalfPi, 0.0f}) * ke::Vector3_forward, IsNear(ke::Vector3_right));
}

TEST_CASE("ToEulerAngles takes the gimbal branch at a quarter turn about Y", "[math][rotation]")
{
    const Matrix3 r = Quaternion::FromEulerAngles({0.0f, kHalfPi, 0.0f}).ToMatrix();
    // With the qz * qy * qx order these entries are cos y cos z and cos y sin z, so the sum is cos
    // y squared. REQUIRE stops the case if the input is not really in the lock, because the checks
    // below would then test the ordinary branch.
    REQUIRE(r(0, 0) * r(0, 0) + r(1, 0) * r(1, 0) < 1e-6f);
    CHECK_THAT(Quaternion::FromEulerAngles({0.0f, kHalfPi, 0.0f}).ToEulerAngles(), IsNear({0.0f, kHalfPi, 0.0f}));
    CHECK_THAT(Quaternion::FromEulerAngles({0.0f, -kHalfPi, 0.0f}).ToEulerAngles(), IsNear({0.0f, -kHalfPi, 0.0f}));
    // In the lock the X rotation is folded into Z, and x is reported as 0.
    const Vector3 folded = Quaternion::FromEulerAngles({0.4f, kHalfPi, 0.0f}).ToEulerAngles();
    CHECK(folded.x == 0.0f);
    // At y = +90 degrees only z - x matters, so an x of 0.4 should fold into z = -0.4. The angles
    // then differ from the input, hence the comparison of rotations.
    CHECK_THAT(Quaternion::FromEulerAngles(folded), IsRotation(Quaternion::FromEulerAngles({0.4f, kHalfPi, 0.0f}), 1e-4f));
}

TEST_CASE("FromMatrix inverts ToMatrix on every branch of the trace method", "[math][rotation]")
{
    struct Row
    {
        const char* branch;
        float angle;
        Vector3 axis;
    };
    // The trace is 1 + 2 cos(angle): about 2.53 at 0.7 rad, about -0.98 at 3 rad and -1 at a half
    // turn, where w is nearly 0 and no use as a divisor. Below zero, the largest axis component
    // decides which diagonal entry is largest.
    const Row rows[] = {
        {"positive trace", 0.7f, {1.0f, 2.0f, -0.5f}},
        {"x dominant", 3.0f, {1.0f, 0.2f, 0.1f}},
        {"y dominant", 3.0f, {0.1f, 1.0f, -0.2f}},
        {"z dominant", 3.0f, {-0.2f, 0.1f, 1.0f}},
        {"half turn about x", Mathf::pi, {1.0f, 0.0f, 0.0f}},
        {"half turn about z", Mathf::pi, {0.0f, 0.0f, 1.0f}},
    };
    for (const Row& row : rows)
    {
        CAPTURE(row.branch);
        const Quaternion q = Quaternion::FromAngleAxis(row.angle, row.axis);
        // q and -q give the same matrix, so the sign cannot be recovered and only the rotation is
        // compared.
        CHECK_THAT(Quaternion::FromMatrix(q.ToMatrix()), IsRotation(q));
    }
}

TEST_CASE("Quaternion products apply the right operand first", "[math][rotation]")
{
    const Quaternion a = Quaternion::FromAngleAxis(kHalfPi, ke::Vector3_right);
    const Quaternion b = Quaternion::FromAngleAxis(kHalfPi, ke::Vector3_up);
    // b turns +Z to +X, and a, being about X, leaves it there. In the swapped product a turns +Z
    // to -Y first and b leaves that alone.
    CHECK_THAT((a * b) * ke::Vector3_forward, IsNear(ke::Vector3_right));
    CHECK_THAT((b * a) * ke::Vector3_forward, IsNear({0.0f, -1.0f, 0.0f}));
    CHECK_THAT(a.Inverse() * (a * Vector3{1.0f, 2.0f, 3.0f}), IsNear({1.0f, 2.0f, 3.0f}));
}

TEST_CASE("Angle-axis conversions", "[math][rotation]")
{
    float angle = -1.0f;
    Vector3 axis;
    // The identity has no axis of its own, so +X is the value to expect. The angle starts at -1 so
    // that an output left unwritten fails.
    ke::Quaternion_identity.ToAngleAxis(&angle, &axis);
    CHECK(angle == 0.0f);
    CHECK(axis == ke::Vector3_right);

    // The axis is normalised on the way in and comes back as a unit vector.
    Quaternion::FromAngleAxis(1.0f, {0.0f, 2.0f, 0.0f}).ToAngleAxis(&angle, &axis);
    CHECK(angle == Approx(1.0f));
    CHECK_THAT(axis, IsNear(ke::Vector3_up));

    // Scaling a quaternion scales its angle.
    const Quaternion q = Quaternion::FromAngleAxis(1.2f, {1.0f, 1.0f, 0.0f});
    CHECK_THAT(q * 0.5f, IsNear(Quaternion::FromAngleAxis(0.6f, {1.0f, 1.0f, 0.0f})));
    CHECK_THAT(q * 0.0f, IsNear(ke::Quaternion_identity));
}

TEST_CASE("Slerp takes the short way and switches to linear weights for close rotations", "[math][rotation]")
{
    const Quaternion a = ke::Quaternion_identity;
    const Quaternion b = Quaternion::FromAngleAxis(kHalfPi, ke::Vector3_forward);
    const Quaternion eighth = Quaternion::FromAngleAxis(kHalfPi / 2.0f, ke::Vector3_forward);
    CHECK_THAT(Quaternion::Slerp(a, b, 0.0f), IsNear(a));
    CHECK_THAT(Quaternion::Slerp(a, b, 1.0f), IsNear(b));
    CHECK_THAT(Quaternion::Slerp(a, b, 0.5f), IsNear(eighth));
    // -b is the same rotation with a . b < 0: still the 45 degree midpoint, not 135.
    const Quaternion minusB{-b.x, -b.y, -b.z, -b.w};
    // a . minusB is about -0.707. Without negating one operand the path would take the remaining
    // 270 degrees the other way round.
    CHECK_THAT(Quaternion::Slerp(a, minusB, 0.5f), IsRotation(eighth));

    // t is not clamped, which tells the two weightings apart: extrapolating far
    // past b, spherical weights keep turning while linear ones head towards b.
    auto aboutZWithCos = [](float c) { return Quaternion(0.0f, 0.0f, std::sqrt(1.0f - c * c), c); };
    const float t = 1000.0f;
    {
        const Quaternion close = aboutZWithCos(0.99995f); // 1 - cos below 1e-4
        // Linear weights on a = (0, 0, 0, 1): z is about 1000 * 0.01 = 10 and w about 0.95, which
        // normalise to roughly 0.995 and 0.095. Spherical weights would give sin and cos of 10
        // rad, about -0.54 and -0.84.
        Quaternion linear{0.0f, 0.0f, t * close.z, (1.0f - t) + t * close.w};
        linear.Normalize();
        CHECK_THAT(Quaternion::Slerp(a, close, t), IsNear(linear, 1e-4f));
    }
    {
        const Quaternion apart = aboutZWithCos(0.9998f); // 1 - cos above 1e-4
        const float omega = std::acos(0.9998f);
        // omega is about 0.02, so the turn reaches 20 rad. The tolerance is wider because t
        // multiplies any rounding error in omega by 1000.
        CHECK_THAT(Quaternion::Slerp(a, apart, t), IsNear(Quaternion(0.0f, 0.0f, std::sin(t * omega), std::cos(t * omega)), 2e-3f));
    }
    // Mathf's Slerp clamps t.
    CHECK_THAT(Mathf::Slerp(a, b, 3.0f), IsNear(b));
}

TEST_CASE("LookAt builds the rotation from +Z and +Y", "[math][rotation]")
{
    CHECK_THAT(Quaternion::LookAt(ke::Vector3_forward, ke::Vector3_up), IsNear(ke::Quaternion_identity));
    const Quaternion toRight = Quaternion::LookAt(ke::Vector3_right, ke::Vector3_up);
    CHECK_THAT(toRight * ke::Vector3_forward, IsNear(ke::Vector3_right));
    CHECK_THAT(toRight * ke::Vector3_up, IsNear(ke::Vector3_up));

    // The view rotation's rows are right, up and forward.
    const Matrix3 view = Matrix3::LookAt({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 2.0f}, {0.0f, 3.0f, 0.0f});
    for (int i = 0; i < 9; ++i)
    {
        CHECK(view[i] == Matrix3::Identity()[i]);
    }
    // A view looking down -X: its right axis (up x forward) is +Z.
    const Matrix3 side = Matrix3::LookAt({-1.0f, 0.0f, 0.0f}, ke::Vector3_zero, ke::Vector3_up);
    CHECK_THAT(side * Vector3(-1.0f, 0.0f, 0.0f), IsNear(ke::Vector3_forward));
    CHECK_THAT(side * ke::Vector3_forward, IsNear(ke::Vector3_right));
}

TEST_CASE("Quaternion normalisation", "[math][rotation]")
{
    Quaternion q{0.0f, 3.0f, 0.0f, 4.0f};
    CHECK(q.Normalize() == 5.0f);
    CHECK_THAT(q, IsNear(Quaternion(0.0f, 0.6f, 0.0f, 0.8f)));
    Quaternion zero{0.0f, 0.0f, 0.0f, 0.0f};
    CHECK(zero.Normalize() == 0.0f);
    // 0 / 0 leaves NaN here, and the returned length of 0 is how a caller can tell.
    CHECK(std::isnan(zero.w));
}

TEST_CASE("Vector3 interpolation, normalisation and products", "[math][vector]")
{
    const Vector3 a{1.0f, 2.0f, 3.0f};
    const Vector3 b{3.0f, 6.0f, -1.0f};
    CHECK(Vector3::Lerp(a, b, 1.5f) == b);
    CHECK(Vector3::Lerp(a, b, -1.0f) == a);
    CHECK(Vector3::Lerp(a, b, 0.25f) == Vector3(1.5f, 3.0f, 2.0f));

    Vector3 tiny{1e-7f, 0.0f, 0.0f};
    CHECK(tiny.Normalize() == 1e-7f);
    // Unlike the quaternion above, a vector this short keeps its components, though its length is
    // still returned.
    CHECK(tiny == Vector3(1e-7f, 0.0f, 0.0f));
    Vector3 v{0.0f, 3.0f, 4.0f};
    CHECK(v.Normalize() == 5.0f);
    CHECK_THAT(v, IsNear({0.0f, 0.6f, 0.8f}));

    CHECK(Vector3::CrossProduct(ke::Vector3_right, ke::Vector3_up) == ke::Vector3_forward);
    CHECK(Vector3::DistanceSquared(a, b) == 36.0f);
    CHECK(ke::Vector2::Distance({0.0f, 0.0f}, {3.0f, 4.0f}) == 5.0f);
    CHECK(ke::Vector2(ke::Vector2Int(2, -3)) == ke::Vector2(2.0f, -3.0f));
    CHECK(Vector3().LengthSquared() == 0.0f);
}
