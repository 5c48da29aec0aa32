// Drawn in place of a material whose shader did not build: flat magenta stripes.
in vec3 v_worldPos;
in vec3 v_normal;
in vec2 v_texcoord0;
in vec2 v_texcoord1;
out vec4 o_color;

void main()
{
    float stripe = step(0.5, fract((gl_FragCoord.x + gl_FragCoord.y) / 16.0));
    o_color = vec4(mix(vec3(1.0, 0.0, 1.0), vec3(0.2, 0.0, 0.2), stripe), 1.0);
}
