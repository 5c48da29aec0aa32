// What both particle fragment shaders read: the billboard's varyings and the material's textures.
in vec3 v_worldPos;
in vec2 v_texcoord0;
in vec4 v_color;
in vec4 v_emissive;
out vec4 o_color;
uniform sampler2D sparam_albedoTexture;
uniform sampler2D sparam_emissiveTexture;
uniform vec4 uparam_emissiveColor;
