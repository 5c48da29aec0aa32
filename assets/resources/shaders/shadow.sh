#pragma once
// Directional shadows from the shadow-map atlas: every enabled region (the dynamic and the static
// map) is looked up at the fragment's coordinates in it (shadowCoords.sh, from the vertex stage)
// and the darker result wins. Depth comparison runs in the sampler; four taps around the position,
// pcfOffset texels apart, soften the edge unless HARD_SHADOWS is set.
#include "shadowCoords.sh"

uniform sampler2DShadow s_shadowMap;
uniform vec4 u_shadowmapOffsetSizes[2];
// x shadowBias (scaled by y), z 1 / region side.
uniform vec4 u_params1;
// zw filter offset in texels.
uniform vec4 u_smSamplingParams;

float shadowRegion(int region, vec3 coord)
{
    vec4 offsetSize = u_shadowmapOffsetSizes[region];
    // A disabled region, or a position outside the region's map: nothing is known, lit. A select
    // rather than an early return: a software rasteriser runs both sides of a branch.
    bool unknown = offsetSize.z <= 0.0 || any(lessThan(coord, vec3(0.0))) || any(greaterThan(coord, vec3(1.0)));
    float texel = u_params2.z;
    float depth = coord.z - u_params1.x * u_params1.y;
    vec2 uv = offsetSize.xy + coord.xy * offsetSize.zw;
    vec2 lo = offsetSize.xy;
    vec2 hi = offsetSize.xy + offsetSize.zw - vec2(texel) * offsetSize.zw;
#ifdef HARD_SHADOWS
    float lit = texture(s_shadowMap, vec3(clamp(uv, lo, hi), depth));
#else
    vec2 tap = u_smSamplingParams.zw * texel * offsetSize.zw + 0.5 * texel * offsetSize.zw;
    float lit = 0.0;
    lit += texture(s_shadowMap, vec3(clamp(uv + vec2(-tap.x, -tap.y), lo, hi), depth));
    lit += texture(s_shadowMap, vec3(clamp(uv + vec2(tap.x, -tap.y), lo, hi), depth));
    lit += texture(s_shadowMap, vec3(clamp(uv + vec2(-tap.x, tap.y), lo, hi), depth));
    lit += texture(s_shadowMap, vec3(clamp(uv + vec2(tap.x, tap.y), lo, hi), depth));
    lit *= 0.25;
#endif
    return unknown ? 1.0 : lit;
}

// 1 where the directional light reaches the fragment, 0 in full shadow; coord0 and coord1 are its
// shadowCoord in regions 0 and 1.
float directionalShadow(vec3 coord0, vec3 coord1)
{
    return min(shadowRegion(0, coord0), shadowRegion(1, coord1));
}
