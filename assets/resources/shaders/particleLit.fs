// Lit particles (smoke, dust): a rough dielectric surface facing the camera, shaded by the scene's
// lights and ambient; the emissive colour is added unlit.
#include "lighting.sh"

in vec3 v_worldPos;
in vec2 v_texcoord0;
in vec4 v_color;
in vec4 v_emissive;
out vec4 o_color;
uniform sampler2D sparam_albedoTexture;
uniform sampler2D sparam_emissiveTexture;
uniform vec4 uparam_emissiveColor;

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
    vec3 lit = shadeSurface(s, v_worldPos, vec2(0.0));
    lit += texel.rgb * v_emissive.rgb * uparam_emissiveColor.rgb;
    o_color = vec4(lit, color.a);
}
