// Projectiles are unlit: the instance colour scaled by the material's emissive colour, so that
// tracers can glow above 1 and particles keep their own colour.
in vec4 v_color;
out vec4 o_color;
uniform vec4 uparam_emissiveColor;

void main()
{
    o_color = vec4(v_color.rgb * uparam_emissiveColor.rgb, 1.0);
}
