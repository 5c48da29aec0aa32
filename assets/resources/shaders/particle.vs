// Camera-facing particle billboards: the vertices arrive in world space (identity transform).
in vec4 a_position;
in vec2 a_texcoord0;
in vec4 a_color0;
in vec4 a_color1;
out vec3 v_worldPos;
out vec2 v_texcoord0;
out vec4 v_color;
out vec4 v_emissive;
uniform mat4 u_viewProj;

void main()
{
    v_worldPos = a_position.xyz;
    v_texcoord0 = a_texcoord0;
    v_color = a_color0;
    v_emissive = a_color1;
    gl_Position = u_viewProj * vec4(a_position.xyz, 1.0);
}
