// Copies the source texture, multiplied by the blit's tint. The source's red channel also goes
// to the depth, so that a blit of a depth texture into a depth target copies the depth (where the
// renderer has no texture blits).
in vec2 v_texcoord0;
out vec4 o_color;
uniform sampler2D s_texColor;
uniform vec4 u_tint;

void main()
{
    vec4 source = texture(s_texColor, v_texcoord0);
    o_color = source * u_tint;
    gl_FragDepth = source.r;
}
