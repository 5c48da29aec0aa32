#pragma once
// Directional shadows from the shadow-map atlas: every enabled region (the dynamic and the static
// map) is looked up through its matrix and the darker result wins. Depth comparison runs in the
// sampler; four taps around the position, pcfOffset texels apart, soften the edge unless
// HARD_SHADOWS is set.

uniform sampler2DShadow s_shadowMap;
uniform vec4 u_shadowmapOffsetSizes[2];
uniform mat4 u_shadowmapMatrices[2];
// x shadowBias (scaled by y), z 1 / region side.
uniform vec4 u_params1;
// y normal offset in texels, z 1 / region side.
uniform vec4 u_params2;
// zw filter offset in texels.
uniform vec4 u_smSamplingParams;

float shadowRegion(int region, vec3 worldPos, vec3 normal)
{
    vec4 offsetSize = u_shadowmapOffsetSizes[region];
    if (offsetSize.z <= 0.0)
        return 1.0;
    float texel = u_params2.z;
    vec3 pos = worldPos + normal * (u_params2.y * texel * 8.0);
    // Directional shadow matrices are affine: w is 1.
    vec3 coord = (u_shadowmapMatrices[region] * vec4(pos, 1.0)).xyz;
    // Outside the region's map nothing is known: lit.
    if (any(lessThan(coord.xyz, vec3(0.0))) || any(greaterThan(coord.xyz, vec3(1.0))))
        return 1.0;
    float depth = coord.z - u_params1.x * u_params1.y;
    vec2 uv = offsetSize.xy + coord.xy * offsetSize.zw;
    vec2 lo = offsetSize.xy;
    vec2 hi = offsetSize.xy + offsetSize.zw - vec2(texel) * offsetSize.zw;
#ifdef HARD_SHADOWS
    return texture(s_shadowMap, vec3(clamp(uv, lo, hi), depth));
#else
    vec2 tap = u_smSamplingParams.zw * texel * offsetSize.zw + 0.5 * texel * offsetSize.zw;
    float lit = 0.0;
    lit += texture(s_shadowMap, vec3(clamp(uv + vec2(-tap.x, -tap.y), lo, hi), depth));
    lit += texture(s_shadowMap, vec3(clamp(uv + vec2(tap.x, -tap.y), lo, hi), depth));
    lit += texture(s_shadowMap, vec3(clamp(uv + vec2(-tap.x, tap.y), lo, hi), depth));
    lit += texture(s_shadowMap, vec3(clamp(uv + vec2(tap.x, tap.y), lo, hi), depth));
    return lit * 0.25;
#endif
}

// 1 where the directional light reaches the position, 0 in full shadow.
float directionalShadow(vec3 worldPos, vec3 normal)
{
    return min(shadowRegion(0, worldPos, normal), shadowRegion(1, worldPos, normal));
}
