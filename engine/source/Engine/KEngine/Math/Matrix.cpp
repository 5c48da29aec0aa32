/*
 * Builds transforms, takes them apart, inverts them and converts them to and from the three-row
 * affine form. Elements are reached either as whole columns through data_ or as (row, col), and
 * both address the same storage. A local Matrix4 starts uninitialised, so a function that fills
 * one must write all sixteen floats before returning it. The functions share no state.
 */
#include "KEngine/Math/Matrix.h"

#include <cmath>
#include <cstring>

#include "KEngine/Math/BxMath.h"

namespace ke
{
    bool Matrix4::IsFinite() const
    {
        for (int i = 0; i < kElements; ++i)
        {
            if (!std::isfinite(Data()[i]))
                return false;
        }
        return true;
    }

    // The points at and eye must differ and up must not be parallel to the view direction,
    // otherwise a zero vector reaches the normalisation. u needs no normalising because f and s
    // are already perpendicular unit vectors. With f = (0, 0, 1) and up = (0, 1, 0), s is (1, 0,
    // 0) and u is (0, 1, 0), which gives the identity.
    Matrix3 Matrix3::LookAt(const Vector3& at, const Vector3& eye, const Vector3& up)
    {
        const Vector3 f = (at - eye).Normalized();
        const Vector3 s = Vector3::CrossProduct(up, f).Normalized();
        const Vector3 u = Vector3::CrossProduct(f, s);
        return {s.x, u.x, f.x, s.y, u.y, f.y, s.z, u.z, f.z};
    }

    Matrix3 Matrix3::Transpose() const
    {
        Matrix3 r;
        for (int row = 0; row < 3; ++row)
        {
            for (int col = 0; col < 3; ++col)
            {
                r(row, col) = (*this)(col, row);
            }
        }
        return r;
    }

    Vector3 Matrix3::operator*(const Vector3& v) const
    {
        return data_[0] * v.x + data_[1] * v.y + data_[2] * v.z;
    }

    Matrix4::Matrix4(const float* elements)
    {
        std::memcpy(Data(), elements, sizeof(float) * kElements);
    }

    Matrix4 Matrix4::Transform(const Vector3& position, const Matrix3& rotation, const Vector3& scale)
    {
        Matrix4 m;
        // Scaling whole columns applies the scale along the object's own axes, before the
        // rotation. The zero w values and the final 1 form the bottom row that FromAffineTransform
        // also writes.
        m.data_[0] = Vector4(rotation.GetColumn(0) * scale.x, 0.0f);
        m.data_[1] = Vector4(rotation.GetColumn(1) * scale.y, 0.0f);
        m.data_[2] = Vector4(rotation.GetColumn(2) * scale.z, 0.0f);
        m.data_[3] = Vector4(position, 1.0f);
        return m;
    }

    Matrix3 Matrix4::ToRotationMatrix(const Matrix4& m)
    {
        Matrix3 r;
        for (int col = 0; col < 3; ++col)
        {
            r.GetColumn(col) = m.data_[col].xyz();
        }
        return r;
    }

    // Lengths carry no sign, so a mirrored axis scaled by -2 is reported as 2.
    Vector3 Matrix4::ScaleVector3D() const
    {
        return {data_[0].xyz().Length(), data_[1].xyz().Length(), data_[2].xyz().Length()};
    }

    Matrix4 Matrix4::Inverse() const
    {
        Matrix4 r;
        bx::mtxInverse(r.Data(), Data());
        return r;
    }

    Matrix4 Matrix4::Transpose() const
    {
        Matrix4 r;
        for (int row = 0; row < 4; ++row)
        {
            for (int col = 0; col < 4; ++col)
            {
                r(row, col) = (*this)(col, row);
            }
        }
        return r;
    }

    AffineTransform Matrix4::ToAffineTransform(const Matrix4& m)
    {
        AffineTransform a;
        for (int row = 0; row < 3; ++row)
        {
            a.data_[row] = {m(row, 0), m(row, 1), m(row, 2), m(row, 3)};
        }
        return a;
    }

    Matrix4 Matrix4::FromAffineTransform(const AffineTransform& a)
    {
        Matrix4 m;
        for (int row = 0; row < 3; ++row)
        {
            const Vector4& r = a.data_[row];
            m(row, 0) = r.x;
            m(row, 1) = r.y;
            m(row, 2) = r.z;
            m(row, 3) = r.w;
        }
        // The affine form holds no bottom row and the loop fills only rows 0 to 2, so these writes
        // complete m.
        m.data_[0].w = 0.0f;
        m.data_[1].w = 0.0f;
        m.data_[2].w = 0.0f;
        m.data_[3].w = 1.0f;
        return m;
    }

    // A NaN element makes a matrix unequal even to itself, while 0 and -0 compare equal.
    bool Matrix4::operator==(const Matrix4& o) const
    {
        for (int i = 0; i < kElements; ++i)
        {
            if (!((*this)(i) == o(i)))
            {
                return false;
            }
        }
        return true;
    }

    AffineTransform::AffineTransform(const Matrix3& rot, const Vector3& pos)
    {
        SetRot(rot);
        SetPos(pos);
    }

    AffineTransform AffineTransform::Identity()
    {
        return {Matrix3::Identity(), Vector3_zero};
    }

    void AffineTransform::SetRot(const Matrix3& rot)
    {
        for (int row = 0; row < 3; ++row)
        {
            data_[row].x = rot(row, 0);
            data_[row].y = rot(row, 1);
            data_[row].z = rot(row, 2);
        }
    }

    void AffineTransform::SetPos(const Vector3& pos)
    {
        data_[0].w = pos.x;
        data_[1].w = pos.y;
        data_[2].w = pos.z;
    }

    Vector3 operator*(const Matrix4& m, const Vector3& v)
    {
        // The w of 1 makes the fourth column add its translation. With a bottom row of (0, 0, 0,
        // 1), p.w is 1 and the division changes nothing.
        const Vector4 p = m * Vector4(v, 1.0f);
        const float invW = 1.0f / p.w;
        return {p.x * invW, p.y * invW, p.z * invW};
    }
} // namespace ke
