// Unlit particles: the atlas texel times the particle colour, plus its emissive colour.
#include "particle.sh"

void main()
{
    vec4 texel = texture(sparam_albedoTexture, v_texcoord0);
    vec4 color = texel * v_color;
    color.rgb += texel.rgb * v_emissive.rgb * uparam_emissiveColor.rgb * texel.a;
    o_color = color;
}
