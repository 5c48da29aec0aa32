// The game view's post-processing: exposure, a mix of a plain clamp and the ACES filmic curve
// (u_cameraSettings.y), and the conversion of the linear image to sRGB.
in vec2 v_texcoord0;
out vec4 o_color;
uniform sampler2D s_texColor;
uniform vec4 u_tint;
uniform vec4 u_cameraSettings;

vec3 acesFilm(vec3 x)
{
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

vec3 linearToSrgb(vec3 c)
{
    vec3 low = c * 12.92;
    vec3 high = 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055;
    return mix(low, high, step(vec3(0.0031308), c));
}

void main()
{
    vec3 color = texture(s_texColor, v_texcoord0).rgb * u_cameraSettings.x;
    color = mix(clamp(color, 0.0, 1.0), acesFilm(color), clamp(u_cameraSettings.y, 0.0, 1.0));
    o_color = vec4(linearToSrgb(clamp(color, 0.0, 1.0)), 1.0) * u_tint;
}
