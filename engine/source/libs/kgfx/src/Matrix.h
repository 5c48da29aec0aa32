#pragma once
// 4x4 matrix helpers with the layer's convention: 16 floats, translation in
// elements 12..14, and mul(a, b) meaning "a, then b".

namespace kgfx
{
    void mtxIdentity(float* out);
    void mtxMul(float* out, const float* a, const float* b);
    // Returns false (out = identity) for a singular matrix.
    bool mtxInverse(float* out, const float* in);
}
