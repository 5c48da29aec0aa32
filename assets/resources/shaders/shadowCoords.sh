#pragma once
// A surface point's coordinates in the shadow map of an atlas region, moved along the surface
// normal against acne. Affine in the point and the normal (directional shadow matrices are
// affine), so the vertex stage computes them and interpolation gives each fragment its own.
uniform mat4 u_shadowmapMatrices[2];
// y normal offset in texels, z 1 / region side.
uniform vec4 u_params2;

vec3 shadowCoord(int region, vec3 worldPos, vec3 normal)
{
    vec3 pos = worldPos + normal * (u_params2.y * u_params2.z * 8.0);
    return (u_shadowmapMatrices[region] * vec4(pos, 1.0)).xyz;
}
