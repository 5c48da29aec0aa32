// Screen-space ambient occlusion from the scene depth: view-space positions are rebuilt from the
// depth, a hemisphere of samples around the normal (rotated per pixel by the blue noise) is
// compared with the depth found at each sample, and the occluded share darkens the red channel.
in vec2 v_texcoord0;
out vec4 o_color;
uniform sampler2D s_texSceneDepth;
uniform sampler2D s_texBlueNoise;
uniform mat4 u_gameProjInv;
uniform mat4 u_gameProj;
// x downsampling factor, y power.
uniform vec4 u_ssaoParams;

const int SAMPLES = 8;
const float RADIUS = 1.0;
// Occluded share that turns the ambient fully dark.
const float FULL_OCCLUSION = 0.5;

vec3 viewPositionAt(vec2 uv)
{
    float depth = texture(s_texSceneDepth, uv).r;
    vec4 clip = vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    vec4 view = u_gameProjInv * clip;
    return view.xyz / view.w;
}

void main()
{
    float depth = texture(s_texSceneDepth, v_texcoord0).r;
    if (depth >= 1.0)
    {
        o_color = vec4(1.0);
        return;
    }
    vec3 center = viewPositionAt(v_texcoord0);
    vec3 normal = cross(dFdx(center), dFdy(center));
    normal = dot(normal, normal) > 1e-12 ? normalize(normal) : vec3(0.0, 0.0, -1.0);
    if (dot(normal, center) > 0.0)
        normal = -normal;
    vec2 noiseUv = gl_FragCoord.xy / vec2(textureSize(s_texBlueNoise, 0));
    vec3 noise = texture(s_texBlueNoise, noiseUv).rgb;
    vec3 tangent = vec3(noise.x * 2.0 - 1.0, noise.y * 2.0 - 1.0, 0.3);
    tangent -= normal * dot(tangent, normal);
    // A rotation vector along the normal leaves no tangent: any perpendicular one does.
    tangent = dot(tangent, tangent) > 1e-6 ? normalize(tangent) : normalize(cross(normal, vec3(0.0, 1.0, 0.1)));
    vec3 bitangent = cross(normal, tangent);

    float occlusion = 0.0;
    for (int i = 0; i < SAMPLES; ++i)
    {
        float k = (float(i) + noise.z) / float(SAMPLES);
        float angle = float(i) * 2.39996;
        float r = sqrt(k);
        vec3 hemisphere = vec3(cos(angle) * r, sin(angle) * r, sqrt(max(1.0 - k, 0.0)));
        float scale = mix(0.15, 1.0, k * k);
        vec3 samplePos = center + (tangent * hemisphere.x + bitangent * hemisphere.y + normal * hemisphere.z) * RADIUS * scale;
        vec4 clip = u_gameProj * vec4(samplePos, 1.0);
        vec2 uv = clip.xy / clip.w * 0.5 + 0.5;
        if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))))
            continue;
        vec3 found = viewPositionAt(uv);
        // Left-handed view space: larger z is farther.
        float inRange = smoothstep(0.0, 1.0, RADIUS / max(abs(center.z - found.z), 1e-4));
        occlusion += (found.z < samplePos.z - 0.02 ? 1.0 : 0.0) * inRange;
    }
    float visibility = pow(clamp(1.0 - occlusion / (float(SAMPLES) * FULL_OCCLUSION), 0.0, 1.0), max(u_ssaoParams.y, 0.01));
    o_color = vec4(visibility, 0.0, 0.0, 1.0);
}
