// Depth-only pass of instanced meshes: each instance's affine transform arrives as three rows.
in vec4 a_position;
in vec4 i_data0;
in vec4 i_data1;
in vec4 i_data2;
uniform mat4 u_viewProj;

void main()
{
    vec4 local = vec4(a_position.xyz, 1.0);
    vec4 world = vec4(dot(i_data0, local), dot(i_data1, local), dot(i_data2, local), 1.0);
    gl_Position = u_viewProj * world;
}
