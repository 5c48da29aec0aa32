#pragma once
// Matrix helpers with the conventions of the renderer's math library: 16
// floats with the translation in elements 12..14 (the storage of ke::Matrix4),
// so mtxMul(result, a, b) applies a first, then b (result = b * a in
// ke::Matrix4 terms). Projections are left-handed (+Z forward) by default;
// homogeneousNdc selects clip depth -1..1 instead of 0..1.

#include "KEngine/Math/Vector.h"

namespace ke::bx
{
    enum class Handedness
    {
        Left,
        Right,
    };

    // fovy in degrees.
    void mtxProj(float* result, float fovy, float aspect, float nearPlane, float farPlane, bool homogeneousNdc,
                 Handedness handedness = Handedness::Left);
    void mtxOrtho(float* result, float left, float right, float bottom, float top, float nearPlane, float farPlane,
                  float offset, bool homogeneousNdc, Handedness handedness = Handedness::Left);
    // General inverse by cofactors; a singular matrix gives non-finite elements.
    // result may be the input.
    void mtxInverse(float* result, const float* a);
    // result may be either input.
    void mtxMul(float* result, const float* a, const float* b);
    // Rotation from yaw (about Y), pitch (about X) and roll (about Z), radians.
    void mtxYawPitchRoll(float* result, float yaw, float pitch, float roll);
    // Transforms the point v and divides x, y, z by |w|.
    Vector3 mulH(const Vector3& v, const float* mat);
    // Six planes (normal xyz, distance w), normalised, normals pointing inwards,
    // in the order: z <= w, z >= -w, x <= w, x >= -w, y >= -w, y <= w of clip space.
    void buildFrustumPlanes(Vector4* result, const float* viewProj);
} // namespace ke::bx
