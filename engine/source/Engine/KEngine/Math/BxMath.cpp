/*
 * Fills caller-owned arrays of 16 floats with projection, inverse, product and rotation matrices,
 * and applies such matrices to points and to frustum planes. Elements 0..3 hold the image of the X
 * axis, 4..7 of Y, 8..11 of Z and 12..15 the translation, so row r is made of elements r, 4 + r, 8
 * + r and 12 + r. No state is kept between calls; the perspective builder and the plane builder
 * each lean on a small helper at the top.
 */
#include "KEngine/Math/BxMath.h"

#include <cmath>
#include <cstring>

namespace ke::bx
{
    namespace
    {
        void mtxProjXYWH(float* result, float width, float height, float nearPlane, float farPlane,
                         bool homogeneousNdc, Handedness handedness)
        {
            const float diff = farPlane - nearPlane;
            // Chosen so that near and far land on the ends of the depth range after the divide by
            // w. For 0..1 depth with near 1 and far 101, aa and bb are both 1.01: z = 1 gives 0,
            // and z = 101 gives (102.01 - 1.01) / 101 = 1.
            const float aa = homogeneousNdc ? (farPlane + nearPlane) / diff : farPlane / diff;
            const float bb = homogeneousNdc ? (2.0f * farPlane * nearPlane) / diff : nearPlane * aa;
            const bool right = handedness == Handedness::Right;

            std::memset(result, 0, sizeof(float) * 16);
            result[0] = width;
            result[5] = height;
            result[10] = right ? -aa : aa;
            // Puts the view depth into w for the perspective divide. Right-handed views look along
            // -Z, so both this and element 10 change sign and w stays positive in front of the
            // eye. Element 15 must stay 0.
            result[11] = right ? -1.0f : 1.0f;
            result[14] = -bb;
        }

        // Row `row` of the matrix times the point (v, 1), in the 12..14-translation layout.
        float transformRow(const Vector3& v, const float* mat, int row)
        {
            return v.x * mat[row] + v.y * mat[4 + row] + v.z * mat[8 + row] + mat[12 + row];
        }

        // Adds or subtracts one matrix row and the w row, which gives the plane w + sign * axis >=
        // 0 in the space the matrix transforms from. Dividing by the length of the normal turns n
        // . p + w into a true distance that can be compared with a radius.
        Vector4 clipPlane(const float* m, int axis, float sign)
        {
            const Vector4 plane{m[3] + sign * m[axis], m[7] + sign * m[4 + axis], m[11] + sign * m[8 + axis],
                                m[15] + sign * m[12 + axis]};
            const float invLength = 1.0f / plane.xyz().Length();
            return plane * invLength;
        }
    } // namespace

    void mtxProj(float* result, float fovy, float aspect, float nearPlane, float farPlane, bool homogeneousNdc,
                 Handedness handedness)
    {
        // The cotangent of half the angle: 90 degrees gives 1, and an aspect of 2 then makes the
        // width 0.5.
        const float height = 1.0f / std::tan(fovy * (3.14159265f / 180.0f) * 0.5f);
        const float width = height * 1.0f / aspect;
        mtxProjXYWH(result, width, height, nearPlane, farPlane, homogeneousNdc, handedness);
    }

    void mtxOrtho(float* result, float left, float right, float bottom, float top, float nearPlane, float farPlane,
                  float offset, bool homogeneousNdc, Handedness handedness)
    {
        const float aa = 2.0f / (right - left);
        const float bb = 2.0f / (top - bottom);
        const float cc = (homogeneousNdc ? 2.0f : 1.0f) / (farPlane - nearPlane);
        // Moves the middle of the range to 0. With left 0 and right 200, aa is 0.01 and dd is -1,
        // so x = 0 gives -1 and x = 200 gives 1.
        const float dd = (left + right) / (left - right);
        const float ee = (top + bottom) / (bottom - top);
        const float ff =
            homogeneousNdc ? (nearPlane + farPlane) / (nearPlane - farPlane) : nearPlane / (nearPlane - farPlane);

        std::memset(result, 0, sizeof(float) * 16);
        result[0] = aa;
        result[5] = bb;
        result[10] = handedness == Handedness::Right ? -cc : cc;
        // The offset is added after scaling, so it is in clip units, where the whole width is 2.
        result[12] = dd + offset;
        result[13] = ee;
        result[14] = ff;
        result[15] = 1.0f;
    }

    void mtxInverse(float* result, const float* source)
    {
        // A copy of the input, so result may be the input itself (as with mtxMul).
        float a[16];
        std::memcpy(a, source, sizeof(a));

        // 2x2 minors of the first two and the last two columns, shared by all cofactors.
        const float a0 = a[0] * a[5] - a[1] * a[4];
        const float a1 = a[0] * a[6] - a[2] * a[4];
        const float a2 = a[0] * a[7] - a[3] * a[4];
        const float a3 = a[1] * a[6] - a[2] * a[5];
        const float a4 = a[1] * a[7] - a[3] * a[5];
        const float a5 = a[2] * a[7] - a[3] * a[6];
        const float b0 = a[8] * a[13] - a[9] * a[12];
        const float b1 = a[8] * a[14] - a[10] * a[12];
        const float b2 = a[8] * a[15] - a[11] * a[12];
        const float b3 = a[9] * a[14] - a[10] * a[13];
        const float b4 = a[9] * a[15] - a[11] * a[13];
        const float b5 = a[10] * a[15] - a[11] * a[14];

        // Expansion along pairs of rows: each a minor is multiplied by the b minor that uses the
        // other two indices, with alternating signs.
        const float det = a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
        const float invDet = 1.0f / det;

        result[0] = (a[5] * b5 - a[6] * b4 + a[7] * b3) * invDet;
        result[1] = (-a[1] * b5 + a[2] * b4 - a[3] * b3) * invDet;
        result[2] = (a[13] * a5 - a[14] * a4 + a[15] * a3) * invDet;
        result[3] = (-a[9] * a5 + a[10] * a4 - a[11] * a3) * invDet;
        result[4] = (-a[4] * b5 + a[6] * b2 - a[7] * b1) * invDet;
        result[5] = (a[0] * b5 - a[2] * b2 + a[3] * b1) * invDet;
        result[6] = (-a[12] * a5 + a[14] * a2 - a[15] * a1) * invDet;
        result[7] = (a[8] * a5 - a[10] * a2 + a[11] * a1) * invDet;
        result[8] = (a[4] * b4 - a[5] * b2 + a[7] * b0) * invDet;
        result[9] = (-a[0] * b4 + a[1] * b2 - a[3] * b0) * invDet;
        result[10] = (a[12] * a4 - a[13] * a2 + a[15] * a0) * invDet;
        result[11] = (-a[8] * a4 + a[9] * a2 - a[11] * a0) * invDet;
        result[12] = (-a[4] * b3 + a[5] * b1 - a[6] * b0) * invDet;
        result[13] = (a[0] * b3 - a[1] * b1 + a[2] * b0) * invDet;
        result[14] = (-a[12] * a3 + a[13] * a1 - a[14] * a0) * invDet;
        result[15] = (a[8] * a3 - a[9] * a1 + a[10] * a0) * invDet;
    }

    void mtxMul(float* result, const float* a, const float* b)
    {
        float out[16];
        for (int col = 0; col < 4; ++col)
        {
            for (int row = 0; row < 4; ++row)
            {
                // Column col of a is multiplied by the whole of b, which makes a the transform
                // applied first. Results gather in out because writing them straight to result
                // would overwrite inputs still to be read.
                out[row + 4 * col] = a[4 * col + 0] * b[row + 0] + a[4 * col + 1] * b[row + 4] +
                                     a[4 * col + 2] * b[row + 8] + a[4 * col + 3] * b[row + 12];
            }
        }
        std::memcpy(result, out, sizeof(out));
    }

    // Roll is applied first, then pitch, then yaw. A yaw of 90 degrees alone turns +Z to +X, and a
    // positive pitch alone tilts +Z towards -Y.
    void mtxYawPitchRoll(float* result, float yaw, float pitch, float roll)
    {
        const float sy = std::sin(yaw), cy = std::cos(yaw);
        const float sp = std::sin(pitch), cp = std::cos(pitch);
        const float sr = std::sin(roll), cr = std::cos(roll);

        std::memset(result, 0, sizeof(float) * 16);
        result[0] = sr * sp * sy + cr * cy;
        result[1] = sr * cp;
        result[2] = sr * sp * cy - cr * sy;
        result[4] = cr * sp * sy - sr * cy;
        result[5] = cr * cp;
        result[6] = cr * sp * cy + sr * sy;
        result[8] = cp * sy;
        result[9] = -sp;
        result[10] = cp * cy;
        result[15] = 1.0f;
    }

    Vector3 mulH(const Vector3& v, const float* mat)
    {
        const float w = transformRow(v, mat, 3);
        // Makes invW equal 1 / |w|, so a point with negative w keeps the signs of its x and y
        // instead of being mirrored: w = -2 gives -1 / -2 = 0.5. A w of exactly 0 gives 0 / 0, not
        // a number.
        const float sign = float(w > 0.0f) - float(w < 0.0f);
        const float invW = sign / w;
        return {transformRow(v, mat, 0) * invW, transformRow(v, mat, 1) * invW, transformRow(v, mat, 2) * invW};
    }

    void buildFrustumPlanes(Vector4* result, const float* viewProj)
    {
        // Sign -1 gives the upper bound of an axis (axis <= w) and +1 the lower one.
        result[0] = clipPlane(viewProj, 2, -1.0f);
        result[1] = clipPlane(viewProj, 2, 1.0f);
        result[2] = clipPlane(viewProj, 0, -1.0f);
        result[3] = clipPlane(viewProj, 0, 1.0f);
        result[4] = clipPlane(viewProj, 1, 1.0f);
        result[5] = clipPlane(viewProj, 1, -1.0f);
    }
} // namespace ke::bx
