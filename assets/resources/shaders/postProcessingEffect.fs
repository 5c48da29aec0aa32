// The game's screen effect over the finished game view. uparam_effect.x (missing health, plus half
// of the hit flash) darkens and reddens the edges, leaving the middle of the view untouched;
// uparam_effect.z fades the whole view to the dawn colour of the win screen.
in vec2 v_texcoord0;
out vec4 o_color;
uniform sampler2D s_texColor;
uniform vec4 uparam_effect;

const vec3 dawnColor = vec3(1.0, 0.8, 0.6);

void main()
{
    vec3 color = texture(s_texColor, v_texcoord0).rgb;
    float edge = smoothstep(0.3, 0.7, distance(v_texcoord0, vec2(0.5)));
    vec3 hurt = color * vec3(0.5, 0.1, 0.1) + vec3(0.4, 0.0, 0.0);
    color = mix(color, hurt, clamp(uparam_effect.x, 0.0, 1.0) * edge);
    color = mix(color, dawnColor, clamp(uparam_effect.z, 0.0, 1.0));
    o_color = vec4(color, 1.0);
}
