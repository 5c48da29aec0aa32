// Projectiles: instanced meshes, each instance with its affine transform in three rows and its
// own colour.
in vec4 a_position;
in vec4 i_data0;
in vec4 i_data1;
in vec4 i_data2;
in vec4 i_data3;
out vec4 v_color;
uniform mat4 u_viewProj;

void main()
{
    vec4 local = vec4(a_position.xyz, 1.0);
    vec4 world = vec4(dot(i_data0, local), dot(i_data1, local), dot(i_data2, local), 1.0);
    v_color = i_data3;
    gl_Position = u_viewProj * world;
}
