in vec3 v_direction;
out vec4 o_color;
uniform samplerCube s_cubemap;

void main()
{
    o_color = vec4(texture(s_cubemap, normalize(v_direction)).rgb, 1.0);
}
