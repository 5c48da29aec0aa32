// u_imguiClip: the command's clip rectangle (min x, min y, max x, max y) in
// display space; fragments outside it are dropped, as a scissor would.
in vec2 v_position;
in vec2 v_texcoord0;
in vec4 v_color0;
out vec4 o_color;

uniform sampler2D s_tex;
uniform vec4 u_imguiClip;

void main()
{
    if (any(lessThan(v_position, u_imguiClip.xy)) || any(greaterThanEqual(v_position, u_imguiClip.zw)))
        discard;
    o_color = v_color0 * texture(s_tex, v_texcoord0);
}
