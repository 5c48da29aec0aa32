// Lit particles (smoke, dust): a rough dielectric surface facing the camera, shaded by the scene's
// lights and its ambient; the emissive colour is added unlit.
#include "lighting.sh"
#include "particle.sh"

void main()
{
    vec4 texel = texture(sparam_albedoTexture, v_texcoord0);
    vec4 color = texel * v_color;
    Surface s;
    s.albedo = color.rgb;
    s.metallic = 0.0;
    s.roughness = 1.0;
    s.toEye = normalize(u_invView[3].xyz - v_worldPos);
    s.normal = s.toEye;
    // Smoke is rough and thin: the direct lights and the ambient, without occlusion, lightmap or
    // reflections, which overlapping blended quads would pay for many times per pixel.
    vec2 screenUv = (gl_FragCoord.xy - u_viewRect.xy) / max(u_viewRect.zw, vec2(1.0));
    vec3 lit = shadeLight(s, normalize(-u_lightDir.xyz), u_lightColor.rgb);
    lit += shadeClusterLights(s, v_worldPos, screenUv);
    lit += s.albedo * ambientIrradiance(v_worldPos, s.normal);
    lit += texel.rgb * v_emissive.rgb * uparam_emissiveColor.rgb;
    o_color = vec4(lit, color.a);
}
