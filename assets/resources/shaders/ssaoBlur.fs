// One axis of the occlusion blur (BLUR_X horizontal, else vertical); taps across a depth edge
// count less, so the occlusion of a near object does not bleed onto the background.
in vec2 v_texcoord0;
out vec4 o_color;
uniform sampler2D s_texColor;
uniform sampler2D s_texSceneDepth;
uniform vec4 u_viewTexel;

void main()
{
#ifdef BLUR_X
    vec2 step = vec2(u_viewTexel.x, 0.0);
#else
    vec2 step = vec2(0.0, u_viewTexel.y);
#endif
    float centerDepth = texture(s_texSceneDepth, v_texcoord0).r;
    float sum = 0.0;
    float weights = 0.0;
    for (int i = -2; i <= 2; ++i)
    {
        vec2 uv = v_texcoord0 + step * float(i);
        float depthDelta = abs(texture(s_texSceneDepth, uv).r - centerDepth);
        float weight = (3.0 - abs(float(i))) / (1.0 + depthDelta * 2000.0);
        sum += texture(s_texColor, uv).r * weight;
        weights += weight;
    }
    o_color = vec4(sum / max(weights, 1e-4), 0.0, 0.0, 1.0);
}
