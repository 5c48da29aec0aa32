/*
 * Pins the conventions that matrix code depends on: storage by column, products that apply the
 * right operand first, division of points by w, and the two depth ranges of a projection.
 * SampleTransform and Projection supply typical inputs. The ke::bx functions write raw floats into
 * the same storage Matrix4 uses, so they are checked both against expected elements and against
 * the Matrix4 operators.
 */
#include "MathTestSupport.h"

#include <cstring>
#include "KEngine/Math/BxMath.h"

using ke::Matrix3;
using ke::Matrix4;
using ke::Quaternion;
using ke::Vector3;
using ke::Vector4;
using mathtest::IsNear;
using mathtest::IsRotation;

namespace
{
    // Rotation about all three axes with unequal scales, so a swapped order or axis changes the
    // result instead of cancelling out.
    Matrix4 SampleTransform()
    {
        const Quaternion r = Quaternion::FromEulerAngles({0.4f, -1.1f, 2.3f});
        return Matrix4::Transform({1.0f, -2.0f, 3.5f}, r.ToMatrix(), {2.0f, 0.5f, 3.0f});
    }

    Matrix4 Projection(bool homogeneous)
    {
        Matrix4 m;
        ke::bx::mtxProj(m.Data(), 60.0f, 1.5f, 0.1f, 100.0f, homogeneous);
        return m;
    }
} // namespace

TEST_CASE("Transform builds TRS and Mathf takes it apart", "[math][matrix]")
{
    const Vector3 p{1.0f, -2.0f, 3.5f};
    const Quaternion r = Quaternion::FromEulerAngles({0.4f, -1.1f, 2.3f});
    const Vector3 s{2.0f, 0.5f, 3.0f};
    Matrix4 m = Matrix4::Transform(p, r.ToMatrix(), s);

    CHECK_THAT(m.ScaleVector3D(), IsNear(s));
    CHECK(Mathf::GetPos(m) == p);
    // The rotation must come back although the columns carry scales 2, 0.5 and 3. It may come back
    // with its sign flipped, hence IsRotation.
    CHECK_THAT(Mathf::GetRot(m), IsRotation(r));
    CHECK(std::fabs(Mathf::GetRot(m).Normalize() - 1.0f) < 1e-6f);
    // A point goes through scale, then rotation, then translation.
    const Vector3 local{1.0f, 1.0f, -1.0f};
    CHECK_THAT(m * local, IsNear(r * (local * s) + p, 1e-4f));

    // SetScale replaces the scale rather than multiplying it: (2, 0.5, 3) becomes ones, while
    // position and rotation stay.
    Mathf::SetScale(m, {1.0f, 1.0f, 1.0f});
    CHECK_THAT(m.ScaleVector3D(), IsNear(ke::Vector3_one));
    CHECK(Mathf::GetPos(m) == p);
    CHECK_THAT(Mathf::GetRot(m), IsRotation(r));

    const Quaternion other = Quaternion::FromAngleAxis(0.5f, ke::Vector3_up);
    Mathf::SetRot(m, other);
    CHECK_THAT(Mathf::GetRot(m), IsRotation(other));
    CHECK_THAT(m.ScaleVector3D(), IsNear(ke::Vector3_one));

    Mathf::SetPos(m, {7.0f, 8.0f, 9.0f});
    // Column 3 holds the translation, and its last element stays 1.
    CHECK(m.GetColumn(3) == Vector4(7.0f, 8.0f, 9.0f, 1.0f));
}

TEST_CASE("Matrix storage is column by column", "[math][matrix]")
{
    // Each element holds its own storage index, so a lookup shows where it reads: row 1, column 2
    // is 2*4 + 1 = 9. In a 3x3 matrix row 0, column 2 is 2*3 + 0 = 6.
    const Matrix4 m{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    CHECK(m(1, 2) == 9.0f);
    CHECK(m(9) == 9.0f);
    CHECK(m.GetColumn(3) == Vector4(12, 13, 14, 15));
    CHECK(m.Transpose()(2, 1) == 9.0f);
    const Matrix3 r = Matrix4::ToRotationMatrix(m);
    CHECK(r(1, 2) == 9.0f);
    CHECK(r(2, 0) == 2.0f);
    CHECK(Matrix3(0, 1, 2, 3, 4, 5, 6, 7, 8)(0, 2) == 6.0f);
    const float raw[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    CHECK(Matrix4(raw) == m);
}

TEST_CASE("Matrix products apply the right operand first", "[math][matrix]")
{
    const Matrix4 a = SampleTransform();
    const Matrix4 b = Matrix4::Transform({0.0f, 5.0f, 0.0f}, Quaternion::FromAngleAxis(1.0f, ke::Vector3_right).ToMatrix(),
                                         ke::Vector3_one);
    const Vector3 p{0.5f, -1.5f, 2.0f};
    CHECK_THAT((a * b) * p, IsNear(a * (b * p), 1e-4f));

    // The renderer's mtxMul(result, x, y) means x first, then y.
    Matrix4 mul;
    ke::bx::mtxMul(mul.Data(), a.Data(), b.Data());
    CHECK_THAT(mul, IsNear(b * a, 1e-5f));

    // Each column is the matrix times the column as a Vector4, to the bit.
    const Matrix4 product = a * Projection(true);
    for (int col = 0; col < 4; ++col)
    {
        const Vector4 expected = a * Projection(true).GetColumn(col);
        // Comparing bytes is stricter than ==, which treats 0 and -0 as equal.
        CHECK(std::memcmp(&product.GetColumn(col), &expected, sizeof(Vector4)) == 0);
    }

    // A point is divided by w.
    Matrix4 halving = Matrix4::Identity();
    halving(3, 3) = 2.0f;
    // With w = 2 the point (2, 4, 6) becomes (1, 2, 3), whereas a Vector4 keeps its coordinates
    // and carries the 2 in w.
    CHECK(halving * Vector3(2.0f, 4.0f, 6.0f) == Vector3(1.0f, 2.0f, 3.0f));
    CHECK(halving * Vector4(2.0f, 4.0f, 6.0f, 1.0f) == Vector4(2.0f, 4.0f, 6.0f, 2.0f));
}

TEST_CASE("Inverse undoes a matrix", "[math][matrix]")
{
    Matrix4 ortho;
    ke::bx::mtxOrtho(ortho.Data(), -3.0f, 5.0f, -2.0f, 4.0f, 0.5f, 50.0f, 0.0f, true);
    // The last matrix has neither an affine nor a projection layout, so an inverse relying on such
    // a shortcut would fail on it.
    const Matrix4 cases[] = {Matrix4::Identity(), SampleTransform(), Projection(true), Projection(false), ortho,
                             Matrix4{2, 1, 0, 3, -1, 4, 2, 0, 0, 1, 5, 1, 3, 0, -2, 6}};
    for (const Matrix4& m : cases)
    {
        CAPTURE(m);
        CHECK_THAT(m * m.Inverse(), IsNear(Matrix4::Identity(), 1e-4f));
        CHECK_THAT(m.Inverse() * m, IsNear(Matrix4::Identity(), 1e-4f));

        // In place: the result may overwrite the input.
        Matrix4 inPlace = m;
        ke::bx::mtxInverse(inPlace.Data(), inPlace.Data());
        // Exact equality catches an inverse that reads an element after overwriting it.
        CHECK(inPlace == m.Inverse());
    }
    // A singular matrix has no inverse: the result is not finite.
    CHECK_FALSE(std::isfinite(Matrix4::Zero().Inverse()(0)));
}

TEST_CASE("Affine transforms hold the top three rows", "[math][matrix]")
{
    const Matrix4 m = SampleTransform();
    const ke::AffineTransform a = Matrix4::ToAffineTransform(m);
    // An affine transform stores rows, so entry 1 gathers row 1 from four different columns of the
    // matrix.
    CHECK(a.data_[1] == Vector4(m(1, 0), m(1, 1), m(1, 2), m(1, 3)));
    // The bottom row is not stored and returns as 0, 0, 0, 1, so the round trip works only for
    // matrices that had it.
    CHECK(Matrix4::FromAffineTransform(a) == m);

    const Quaternion r = Quaternion::FromAngleAxis(0.8f, {1.0f, 2.0f, 3.0f});
    const Vector3 p{4.0f, 5.0f, 6.0f};
    const ke::AffineTransform built(r.ToMatrix(), p);
    CHECK(Matrix4::FromAffineTransform(built) == Matrix4::Transform(p, r.ToMatrix(), ke::Vector3_one));
    CHECK(Matrix4::FromAffineTransform(ke::AffineTransform::Identity()) == Matrix4::Identity());

    // Equality is exact; not-a-number never equals.
    Matrix4 nan = Matrix4::Identity();
    nan(5) = std::nanf("");
    CHECK(nan != nan);
    CHECK(ke::Matrix4_zero == Matrix4::Zero());
}

TEST_CASE("Perspective projection under both depth conventions", "[math][matrix][projection]")
{
    const float nearPlane = 1.0f, farPlane = 101.0f;
    struct Row
    {
        bool homogeneous;
        float m10, m14, depthAtNear;
    };
    // 90 degrees vertical with aspect 2: x scale 0.5, y scale 1.
    const Row rows[] = {{false, 1.01f, -1.01f, 0.0f}, {true, 1.02f, -2.02f, -1.0f}};
    for (const Row& row : rows)
    {
        CAPTURE(row.homogeneous);
        Matrix4 m;
        ke::bx::mtxProj(m.Data(), 90.0f, 2.0f, nearPlane, farPlane, row.homogeneous);
        const Matrix4 expected{0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, row.m10, 1, 0, 0, row.m14, 0};
        CHECK_THAT(m, IsNear(expected, 1e-6f));
        CHECK(ke::bx::mulH({0.0f, 0.0f, nearPlane}, m.Data()).z == Approx(row.depthAtNear).margin(1e-6));
        CHECK(ke::bx::mulH({0.0f, 0.0f, farPlane}, m.Data()).z == Approx(1.0f));
        // The top edge of the view at depth 10 maps to y = 1.
        CHECK(ke::bx::mulH({0.0f, 10.0f, 10.0f}, m.Data()).y == Approx(1.0f));

        // The camera recovers near and far from elements (2, 2) and (2, 3).
        const float a = m(2, 2), b = m(2, 3);
        // Homogeneous: near = 2.02/2.02 = 1 and far = 2.02/0.02 = 101. Otherwise near = 1.01/1.01
        // = 1 and far = -1.01/-0.01 = 101. Using the formula of the other convention gives wrong
        // planes.
        const float recoveredNear = row.homogeneous ? -b / (a + 1.0f) : -b / a;
        const float recoveredFar = row.homogeneous ? -b / (a - 1.0f) : b / (1.0f - a);
        CHECK(recoveredNear == Approx(nearPlane));
        CHECK(recoveredFar == Approx(farPlane));
    }

    Matrix4 rightHanded;
    ke::bx::mtxProj(rightHanded.Data(), 90.0f, 2.0f, nearPlane, farPlane, false, ke::bx::Handedness::Right);
    CHECK(rightHanded(10) == Approx(-1.01f));
    // The right-handed view looks down -Z, so w is -z, and the depth scale changes sign with it.
    CHECK(rightHanded(11) == -1.0f);
}

TEST_CASE("Orthographic projection of the screen quad", "[math][matrix][projection]")
{
    for (bool homogeneous : {false, true})
    {
        CAPTURE(homogeneous);
        Matrix4 m;
        // Bottom is 1 and top is 0, so y grows downwards: y' = 1 - 2y takes 0 to 1 and 1 to -1.
        ke::bx::mtxOrtho(m.Data(), 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 100.0f, 0.0f, homogeneous);
        const Matrix4 expected{2, 0, 0, 0, 0, -2, 0, 0, 0, 0, homogeneous ? 0.02f : 0.01f, 0, -1, 1,
                               homogeneous ? -1.0f : 0.0f, 1};
        CHECK_THAT(m, IsNear(expected, 1e-6f));
        // Top-left of the unit square goes to the top-left of clip space.
        CHECK_THAT(m * Vector3(0.0f, 0.0f, 0.0f), IsNear({-1.0f, 1.0f, homogeneous ? -1.0f : 0.0f}));
        CHECK_THAT(m * Vector3(1.0f, 1.0f, 100.0f), IsNear({1.0f, -1.0f, 1.0f}));
    }
    Matrix4 shifted;
    ke::bx::mtxOrtho(shifted.Data(), 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 100.0f, 0.25f, false);
    // The offset is added in clip space, after scaling: -1 + 0.25.
    CHECK(shifted(12) == -0.75f);
}

TEST_CASE("Yaw, pitch and roll matrix", "[math][matrix]")
{
    Matrix4 yaw;
    ke::bx::mtxYawPitchRoll(yaw.Data(), Mathf::pi / 2.0f, 0.0f, 0.0f);
    // Positive yaw turns +X to -Z and +Z to +X, as the first and third columns show.
    CHECK_THAT(yaw, IsNear(Matrix4{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}, 1e-6f));

    const float pitch = 0.47765833f;
    Matrix4 face;
    ke::bx::mtxYawPitchRoll(face.Data(), Mathf::pi, pitch, 0.3f);
    // A rotation: orthonormal with determinant 1.
    const Matrix3 r = Matrix4::ToRotationMatrix(face);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            // Columns have length 1 and are perpendicular to each other; a mirrored matrix would
            // pass this too, so the determinant below must be +1 and not -1.
            CHECK(Vector3::DotProduct(r.GetColumn(i), r.GetColumn(j)) == Approx(i == j ? 1.0f : 0.0f).margin(1e-6));
        }
    }
    CHECK(Vector3::DotProduct(Vector3::CrossProduct(r.GetColumn(0), r.GetColumn(1)), r.GetColumn(2)) == Approx(1.0f));
    // Element 9 is the y part of the turned +Z axis; it depends on pitch alone, whatever the yaw
    // and roll.
    CHECK(face(9) == Approx(-std::sin(pitch)));
    CHECK(face(15) == 1.0f);
    CHECK(face(3) == 0.0f);
    CHECK(face(12) == 0.0f);
}

TEST_CASE("mulH divides by the magnitude of w", "[math][matrix]")
{
    Matrix4 flip = Matrix4::Identity();
    flip(3, 3) = -2.0f;
    // Here w is -2: mulH divides by 2 and keeps the signs, while the operator divides by -2 and
    // flips them. The two are interchangeable only while w is positive.
    CHECK(ke::bx::mulH({2.0f, 4.0f, 6.0f}, flip.Data()) == Vector3(1.0f, 2.0f, 3.0f));
    CHECK(flip * Vector3(2.0f, 4.0f, 6.0f) == Vector3(-1.0f, -2.0f, -3.0f));
}
