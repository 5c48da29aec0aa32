// Shared helpers, included beside the source.
#ifndef COMMON_SH
#define COMMON_SH
uniform vec4 u_tint;
vec4 applyTint(vec4 c) { return c * u_tint; }
#endif
