#pragma once
// 3x3 and 4x4 matrices stored column by column: element (row, col) is float
// row + N * col of the storage. The translation of a Matrix4 is its fourth
// column. M = A * B applies B first. AffineTransform is the 3x4 form handed to
// the GPU per instance: three rows of (R(i,0), R(i,1), R(i,2), T(i)).

#include "KEngine/Math/Vector.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ke
{
    struct AffineTransform;

    struct Matrix3
    {
        Vector3 data_[3];

        Matrix3() = default;
        // Arguments in storage order: column 0 top to bottom, then columns 1 and 2.
        constexpr Matrix3(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8)
            : data_{{m0, m1, m2}, {m3, m4, m5}, {m6, m7, m8}}
        {
        }

        float& operator()(int row, int col) { return Data()[row + 3 * col]; }
        float operator()(int row, int col) const { return Data()[row + 3 * col]; }
        float& operator[](int i) { return Data()[i]; }
        float operator[](int i) const { return Data()[i]; }
        const Vector3& GetColumn(int i) const { return data_[i]; }
        Vector3& GetColumn(int i) { return data_[i]; }

        float* Data() { return &data_[0].x; }
        const float* Data() const { return &data_[0].x; }

        static Matrix3 Identity() { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }
        // View rotation whose rows are the camera axes (right, up, forward).
        static Matrix3 LookAt(const Vector3& at, const Vector3& eye, const Vector3& up);
        Matrix3 Transpose() const;
        Vector3 operator*(const Vector3& v) const;
    };

    struct Matrix4
    {
        static constexpr int kElements = 16;

        Vector4 data_[4];

        Matrix4() = default;
        // Arguments in storage order (column by column).
        constexpr Matrix4(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8,
                          float m9, float m10, float m11, float m12, float m13, float m14, float m15)
            : data_{{m0, m1, m2, m3}, {m4, m5, m6, m7}, {m8, m9, m10, m11}, {m12, m13, m14, m15}}
        {
        }
        // Sixteen floats in storage order (a matrix of the renderer's helpers unchanged).
        explicit Matrix4(const float* elements);

        float& operator()(int i) { return Data()[i]; }
        float operator()(int i) const { return Data()[i]; }
        float& operator()(int row, int col) { return Data()[row + 4 * col]; }
        float operator()(int row, int col) const { return Data()[row + 4 * col]; }
        Vector4& GetColumn(int idx) { return data_[idx]; }
        const Vector4& GetColumn(int idx) const { return data_[idx]; }

        float* Data() { return &data_[0].x; }
        const float* Data() const { return &data_[0].x; }

        static Matrix4 Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
        static Matrix4 Zero() { return {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }
        // Column i = rotation column i * scale[i]; column 3 = (position, 1).
        static Matrix4 Transform(const Vector3& position, const Matrix3& rotation, const Vector3& scale);
        // The upper-left 3x3 block, not normalised.
        static Matrix3 ToRotationMatrix(const Matrix4& m);
        // Lengths of the first three columns' xyz.
        Vector3 ScaleVector3D() const;
        // No element is NaN or infinite.
        bool IsFinite() const;
        // General inverse; a singular matrix gives non-finite elements.
        Matrix4 Inverse() const;
        Matrix4 Transpose() const;

        static AffineTransform ToAffineTransform(const Matrix4& m);
        static Matrix4 FromAffineTransform(const AffineTransform& a);

        // Exact comparison of all sixteen floats.
        bool operator==(const Matrix4& o) const;
        bool operator!=(const Matrix4& o) const { return !(*this == o); }
    };

    struct AffineTransform
    {
        Vector4 data_[3];

        AffineTransform() = default;
        AffineTransform(const Matrix3& rot, const Vector3& pos);

        static AffineTransform Identity();
        void SetRot(const Matrix3& rot);
        void SetPos(const Vector3& pos);
    };

    // Treats v as the point (v, 1) and divides the product by its w (no guard for w = 0).
    Vector3 operator*(const Matrix4& m, const Vector3& v);
    inline Vector4 operator*(const Matrix4& m, const Vector4& v)
    {
        return m.data_[0] * v.x + m.data_[1] * v.y + m.data_[2] * v.z + m.data_[3] * v.w;
    }
    // Each column of the product is a * b's column, summed left to right as the Vector4 product
    // above; the SSE form keeps that order, so both give the same bits (no fused multiply-add).
    inline Matrix4 operator*(const Matrix4& a, const Matrix4& b)
    {
        Matrix4 r;
#if defined(__SSE2__)
        const float* ad = a.Data();
        const __m128 a0 = _mm_loadu_ps(ad), a1 = _mm_loadu_ps(ad + 4), a2 = _mm_loadu_ps(ad + 8), a3 = _mm_loadu_ps(ad + 12);
        for (int col = 0; col < 4; ++col)
        {
            const Vector4& v = b.data_[col];
            __m128 sum = _mm_add_ps(_mm_mul_ps(a0, _mm_set1_ps(v.x)), _mm_mul_ps(a1, _mm_set1_ps(v.y)));
            sum = _mm_add_ps(sum, _mm_mul_ps(a2, _mm_set1_ps(v.z)));
            sum = _mm_add_ps(sum, _mm_mul_ps(a3, _mm_set1_ps(v.w)));
            _mm_storeu_ps(&r.data_[col].x, sum);
        }
#else
        for (int col = 0; col < 4; ++col)
        {
            r.data_[col] = a * b.data_[col];
        }
#endif
        return r;
    }

    inline constexpr Matrix4 Matrix4_zero{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
} // namespace ke
