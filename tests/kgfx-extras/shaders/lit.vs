in vec3 a_position;
in vec2 a_texcoord0;
layout(location = 7) in vec4 i_data0;
in vec4 a_color0, a_normal;
out vec2 v_texcoord0;
uniform mat4 u_modelViewProj;
uniform vec4 u_wind;

void main()
{
    v_texcoord0 = a_texcoord0 + a_color0.xy * 0.0 + a_normal.xy * 0.0;
    gl_Position = u_modelViewProj * vec4(a_position + i_data0.xyz + u_wind.xyz, 1.0);
}
