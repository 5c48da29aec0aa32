// Dear ImGui vertices: display-space positions, atlas coordinates, colour.
in vec2 a_position;
in vec2 a_texcoord0;
in vec4 a_color0;
out vec2 v_position;
out vec2 v_texcoord0;
out vec4 v_color0;

uniform mat4 u_modelViewProj;

void main()
{
    gl_Position = u_modelViewProj * vec4(a_position, 0.0, 1.0);
    v_position = a_position;
    v_texcoord0 = a_texcoord0;
    v_color0 = a_color0;
}
