// Opaque lit surface; with ALPHA_CUTOUT texels whose alpha is below 0.5 are cut out. SIMPLE_LIGHTING:
// see lighting.sh.
#include "lighting.sh"
#include "decals.sh"

in vec3 v_worldPos;
in vec3 v_normal;
in vec2 v_texcoord0;
in vec2 v_texcoord1;
in vec3 v_shadowCoord0;
in vec3 v_shadowCoord1;
out vec4 o_color;
uniform sampler2D sparam_albedoTexture;
uniform sampler2D sparam_emissiveTexture;
uniform vec4 uparam_albedoColor;
uniform vec4 uparam_emissiveColor;
// x metallic, y roughness.
uniform vec4 uparam_metallicRoughness;

void main()
{
    vec4 albedo = texture(sparam_albedoTexture, v_texcoord0) * uparam_albedoColor;
#ifdef ALPHA_CUTOUT
    if (albedo.a < 0.5)
        discard;
#endif
    Surface s;
    s.albedo = albedo.rgb;
    s.metallic = clamp(uparam_metallicRoughness.x, 0.0, 1.0);
    s.roughness = clamp(uparam_metallicRoughness.y, 0.04, 1.0);
    s.normal = normalize(v_normal);
    s.toEye = normalize(u_invView[3].xyz - v_worldPos);
#ifndef SIMPLE_LIGHTING
    applyDecals(s, v_worldPos);
#endif
    vec3 color = shadeSurface(s, v_worldPos, v_texcoord1, v_shadowCoord0, v_shadowCoord1);
#ifndef SIMPLE_LIGHTING
    // Most materials glow not at all: their emissive texture is not read.
    if (any(greaterThan(uparam_emissiveColor.rgb, vec3(0.0))))
        color += texture(sparam_emissiveTexture, v_texcoord0).rgb * uparam_emissiveColor.rgb;
#endif
    o_color = vec4(color, 1.0);
}
