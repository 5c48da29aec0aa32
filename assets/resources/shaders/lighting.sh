#pragma once
// Physically based shading: a GGX specular lobe with Smith visibility and Schlick Fresnel over a
// Lambert diffuse, lit by the directional light, the point and spot lights of the pixel's screen
// cluster, the spherical-harmonic ambient (probe grid or fallback), the lightmap and the
// environment cube map weighted by the BRDF lookup table; ambient terms are darkened by the
// screen-space ambient occlusion.
//
// SIMPLE_LIGHTING leaves out what a draw may not need: the cluster's lights and decals, the probe
// grid (the fallback coefficients are used), the lightmap and the emissive term. The engine picks
// that variant only where the left-out paths would add nothing, so both draw the same picture; it
// exists because a software rasteriser runs both sides of a branch.
//
// PLAIN_AMBIENT, likewise, reads neither the screen-space occlusion nor the environment cube: for
// frames that draw no occlusion (its texture is white) in scenes whose cube is the black default.

#include "shadow.sh"

uniform usampler2D s_texClusterAndItems;
uniform sampler2D s_texSH;
uniform sampler2D s_texLightParams;
uniform sampler2D s_texSceneAO;
uniform sampler2D s_lightmap;
uniform samplerCube s_cubemap;
uniform sampler2D s_brdfLut;
uniform vec4 u_lightDir;
uniform vec4 u_lightColor;
uniform vec4 u_shParams;
uniform vec4 u_shParams2;
uniform vec4 u_shParams3;
uniform vec4 u_shFallbackC[7];
uniform vec4 u_lightmapOffset;
uniform vec4 u_objectMask;
uniform vec4 u_cameraSettings;
uniform mat4 u_invView;
uniform vec4 u_viewRect;

const float PI = 3.14159265;
const int CLUSTERS_X = 16;
const int CLUSTERS_Y = 8;
const int ITEMS_ROW = 1024;

struct Surface
{
    vec3 albedo;
    float metallic;
    float roughness;
    vec3 normal;
    vec3 toEye;
};

// What the lights' shading needs of a surface besides its fields: the same for every light.
struct SurfaceTerms
{
    vec3 f0;
    // Lambert albedo of the non-metallic part.
    vec3 diffuse;
    float alpha;
    float nDotV;
    // Smith's view term over 4 nDotV.
    float viewVisibility;
};

SurfaceTerms surfaceTerms(Surface s)
{
    SurfaceTerms t;
    t.f0 = mix(vec3(0.04), s.albedo, s.metallic);
    t.diffuse = (1.0 - s.metallic) * s.albedo / PI;
    t.alpha = max(s.roughness * s.roughness, 0.002);
    t.nDotV = max(dot(s.normal, s.toEye), 1e-4);
    float k = t.alpha * 0.5;
    t.viewVisibility = t.nDotV / (t.nDotV * (1.0 - k) + k);
    return t;
}

float distributionGgx(float nDotH, float alpha)
{
    float a2 = alpha * alpha;
    float d = nDotH * nDotH * (a2 - 1.0) + 1.0;
    return a2 / (PI * d * d);
}

float visibilitySmith(SurfaceTerms t, float nDotL)
{
    float k = t.alpha * 0.5;
    float l = nDotL / (nDotL * (1.0 - k) + k);
    return t.viewVisibility * l / max(4.0 * t.nDotV * nDotL, 1e-4);
}

vec3 fresnelSchlick(float cosTheta, vec3 f0)
{
    // Clamped: rounding can put cosTheta just above 1.
    float m = clamp(1.0 - cosTheta, 0.0, 1.0);
    float m2 = m * m;
    return f0 + (1.0 - f0) * (m2 * m2 * m);
}

// Outgoing radiance of one light arriving from direction l with the given radiance.
vec3 shadeLight(Surface s, SurfaceTerms t, vec3 l, vec3 radiance)
{
    vec3 n = s.normal;
    vec3 halfway = l + s.toEye;
    vec3 h = dot(halfway, halfway) > 1e-8 ? normalize(halfway) : n;
    float nDotL = max(dot(n, l), 0.0);
    if (nDotL <= 0.0)
        return vec3(0.0);
    vec3 f = fresnelSchlick(max(dot(h, s.toEye), 0.0), t.f0);
    vec3 specular = distributionGgx(max(dot(n, h), 0.0), t.alpha) * visibilitySmith(t, nDotL) * f;
    return ((1.0 - f) * t.diffuse + specular) * radiance * nDotL;
}

vec3 shadeLight(Surface s, vec3 l, vec3 radiance)
{
    return shadeLight(s, surfaceTerms(s), l, radiance);
}

// Smooth window: full at the centre, zero at the radius.
float rangeAttenuation(float distance, float radius)
{
    float ratio = distance / radius;
    float window = clamp(1.0 - ratio * ratio * ratio * ratio, 0.0, 1.0);
    return window * window / (distance * distance + 1.0);
}

#ifndef SIMPLE_LIGHTING
vec3 shadeClusterLights(Surface s, SurfaceTerms t, vec3 worldPos, vec2 screenUv)
{
    ivec2 cell = clamp(ivec2(screenUv * vec2(CLUSTERS_X, CLUSTERS_Y)), ivec2(0), ivec2(CLUSTERS_X - 1, CLUSTERS_Y - 1));
    int headerIndex = cell.x * CLUSTERS_Y + cell.y;
    uvec2 header = texelFetch(s_texClusterAndItems, ivec2(headerIndex % ITEMS_ROW, headerIndex / ITEMS_ROW), 0).xy;
    int first = int(header.x);
    int count = int(header.y & 0xffu);
    vec3 result = vec3(0.0);
    for (int i = 0; i < count; ++i)
    {
        int itemIndex = first + i;
        uvec2 item = texelFetch(s_texClusterAndItems, ivec2(itemIndex % ITEMS_ROW, itemIndex / ITEMS_ROW), 0).xy;
        int record = int(item.x) * 4;
        vec4 posRadius = texelFetch(s_texLightParams, ivec2(record, 0), 0);
        vec4 colorAngle = texelFetch(s_texLightParams, ivec2(record + 1, 0), 0);
        vec4 dirAngle = texelFetch(s_texLightParams, ivec2(record + 2, 0), 0);
        vec3 toLight = posRadius.xyz - worldPos;
        float distance = length(toLight);
        if (distance >= posRadius.w)
            continue;
        vec3 l = toLight / max(distance, 1e-4);
        float attenuation = rangeAttenuation(distance, posRadius.w);
        if (item.y == 2u)
        {
            float angle = acos(clamp(dot(-l, normalize(dirAngle.xyz)), -1.0, 1.0));
            attenuation *= clamp(1.0 - (angle - dirAngle.w) * colorAngle.w, 0.0, 1.0);
        }
        result += shadeLight(s, t, l, colorAngle.rgb * attenuation);
    }
    return result;
}

vec3 shadeClusterLights(Surface s, vec3 worldPos, vec2 screenUv)
{
    return shadeClusterLights(s, surfaceTerms(s), worldPos, screenUv);
}
#endif

// The seven packed coefficient vectors evaluated for a normal.
vec3 evaluateSh(vec4 c[7], vec3 n)
{
    vec4 n1 = vec4(n, 1.0);
    vec3 l1 = vec3(dot(c[0], n1), dot(c[1], n1), dot(c[2], n1));
    vec4 b = n.xyzz * n.yzzx;
    vec3 l2 = vec3(dot(c[3], b), dot(c[4], b), dot(c[5], b));
    return max(l1 + l2 + c[6].rgb * (n.x * n.x - n.y * n.y), vec3(0.0));
}

vec3 ambientIrradiance(vec3 worldPos, vec3 n)
{
    vec4 c[7];
#ifdef SIMPLE_LIGHTING
    for (int i = 0; i < 7; ++i)
        c[i] = u_shFallbackC[i];
#else
    if (u_shParams3.y > 0.5)
    {
        for (int i = 0; i < 7; ++i)
            c[i] = u_shFallbackC[i];
    }
    else
    {
        ivec3 grid = ivec3(u_shParams2.xyz);
        ivec3 cell = clamp(ivec3(floor((worldPos - u_shParams.xyz) / u_shParams.w)), ivec3(0), max(grid - 1, ivec3(0)));
        int width = max(int(u_shParams2.w), 1);
        int t = ((cell.x * grid.y + cell.y) * grid.z + cell.z) * 7;
        for (int i = 0; i < 7; ++i)
            c[i] = texelFetch(s_texSH, ivec2(t % width + i, t / width), 0);
    }
#endif
    return evaluateSh(c, n) * u_shParams3.x;
}

// shadowCoord0 and shadowCoord1: the fragment's shadowCoord in atlas regions 0 and 1.
vec3 shadeSurface(Surface s, vec3 worldPos, vec2 lightmapUv, vec3 shadowCoord0, vec3 shadowCoord1)
{
    vec2 screenUv = (gl_FragCoord.xy - u_viewRect.xy) / max(u_viewRect.zw, vec2(1.0));
    SurfaceTerms terms = surfaceTerms(s);
    vec3 color = shadeLight(s, terms, normalize(-u_lightDir.xyz), u_lightColor.rgb * directionalShadow(shadowCoord0, shadowCoord1));
#ifndef SIMPLE_LIGHTING
    color += shadeClusterLights(s, terms, worldPos, screenUv);
#endif

#ifdef PLAIN_AMBIENT
    float occlusion = 1.0;
#else
    float occlusion = texture(s_texSceneAO, screenUv).r;
#endif
    vec3 irradiance = ambientIrradiance(worldPos, s.normal);
#ifndef SIMPLE_LIGHTING
    if (u_objectMask.y > 0.5)
        irradiance += texture(s_lightmap, lightmapUv * u_lightmapOffset.xy + u_lightmapOffset.zw).rgb;
#endif
    vec2 brdf = texture(s_brdfLut, vec2(terms.nDotV, s.roughness)).rg;
    vec3 specularColor = terms.f0 * brdf.x + brdf.y;
#ifdef PLAIN_AMBIENT
    vec3 environment = vec3(0.0);
#else
    vec3 reflected = reflect(-s.toEye, s.normal);
    vec3 environment = textureLod(s_cubemap, reflected, s.roughness * 6.0).rgb;
#endif
    vec3 diffuseColor = s.albedo * (1.0 - s.metallic) * (1.0 - specularColor);
    color += (diffuseColor * irradiance + specularColor * environment) * occlusion;
    return color;
}
