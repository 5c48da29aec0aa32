// The sky: a cube around the camera whose directions sample the environment cube map.
in vec3 a_position;
out vec3 v_direction;
uniform mat4 u_modelViewProj;

void main()
{
    v_direction = a_position.xyz;
    gl_Position = u_modelViewProj * vec4(a_position.xyz, 1.0);
}
