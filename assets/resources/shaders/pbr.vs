// Lit meshes, plain, skinned or instanced: world position, normal, texture coordinates and shadow-map
// coordinates for the fragment stage.
#include "skinning.sh"
#include "shadowCoords.sh"

in vec4 a_position;
in vec4 a_normal;
in vec2 a_texcoord0;
in vec2 a_texcoord1;
in uvec4 a_indices;
in vec4 a_weight;
#ifdef INSTANCED
// The instance's world matrix, three rows.
in vec4 i_data0;
in vec4 i_data1;
in vec4 i_data2;
#endif
out vec3 v_worldPos;
out vec3 v_normal;
out vec2 v_texcoord0;
out vec2 v_texcoord1;
out vec3 v_shadowCoord0;
out vec3 v_shadowCoord1;
uniform mat4 u_viewProj;

void main()
{
#ifdef INSTANCED
    mat4 model = transpose(mat4(i_data0, i_data1, i_data2, vec4(0.0, 0.0, 0.0, 1.0)));
#else
    mat4 model = vertexModelMatrix(a_indices, a_weight);
#endif
    // Model and bone matrices are affine: their last row is not read.
    v_worldPos = (model * vec4(a_position.xyz, 1.0)).xyz;
    // Normals are stored as 0..1; the inverse transpose is left out (uniform scales keep them right).
    v_normal = mat3(model) * (a_normal.xyz * 2.0 - 1.0);
    v_texcoord0 = a_texcoord0;
    v_texcoord1 = a_texcoord1;
    vec3 shadowNormal = normalize(v_normal);
    v_shadowCoord0 = shadowCoord(0, v_worldPos, shadowNormal);
    v_shadowCoord1 = shadowCoord(1, v_worldPos, shadowNormal);
    gl_Position = u_viewProj * vec4(v_worldPos, 1.0);
}
