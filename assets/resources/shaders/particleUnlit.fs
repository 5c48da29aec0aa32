// Unlit particles: the atlas texel times the particle colour, plus its emissive colour.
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
    color.rgb += texel.rgb * v_emissive.rgb * uparam_emissiveColor.rgb * texel.a;
    o_color = color;
}
