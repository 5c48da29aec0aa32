#include "common.sh"
#include <lib/lighting.sh>
#include "common.sh"

in vec2 v_texcoord0;
out vec4 o_color;

uniform sampler2D sparam_albedo;
uniform mat4 u_model[4];
uniform mat3 u_normalBasis;
#ifdef USE_EMISSIVE
uniform sampler2D sparam_emissive;
uniform vec4 uparam_emissiveColor;
#else
uniform vec4 u_unlitOnly;
#endif

void main()
{
    vec4 color = texture(sparam_albedo, v_texcoord0);
#if defined(USE_EMISSIVE) && EMISSIVE_BOOST >= 2
    color += texture(sparam_emissive, v_texcoord0) * uparam_emissiveColor * 2.0;
#elif defined(USE_EMISSIVE)
    color += texture(sparam_emissive, v_texcoord0) * uparam_emissiveColor;
#endif
    o_color = applyTint(color) * shadow(v_texcoord0) + vec4(u_normalBasis[0], 0.0) * 0.0;
}
