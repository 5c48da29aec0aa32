/* Found through the include folder. */
uniform sampler2D s_texShadow;
#if SHADOW_TAPS > 1
uniform vec4 u_shadowOffsets[SHADOW_TAPS];
#endif
float shadow(vec2 uv) { return texture(s_texShadow, uv).r; }
