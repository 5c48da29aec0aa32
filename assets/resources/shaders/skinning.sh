#pragma once
// The model matrix of a vertex: u_model[0], or with bones (u_objectMask.z, always with SKINNED)
// the palette blended by the vertex's four bone weights. RIGID_SKIN, for meshes whose every vertex
// follows its first bone fully: that bone's matrix alone.
uniform mat4 u_model[64];
uniform vec4 u_objectMask;

mat4 vertexModelMatrix(uvec4 indices, vec4 weights)
{
#ifndef SKINNED
    if (u_objectMask.z < 0.5)
        return u_model[0];
#endif
    uvec4 i = min(indices, uvec4(63u));
#ifdef RIGID_SKIN
    return u_model[i.x];
#else
    return u_model[i.x] * weights.x + u_model[i.y] * weights.y + u_model[i.z] * weights.z + u_model[i.w] * weights.w;
#endif
}
