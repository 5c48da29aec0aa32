// Depth-only pass of plain and skinned meshes.
#include "skinning.sh"

in vec4 a_position;
in uvec4 a_indices;
in vec4 a_weight;
uniform mat4 u_viewProj;

void main()
{
    // Model and bone matrices are affine: their last row is not read.
    vec3 world = (vertexModelMatrix(a_indices, a_weight) * vec4(a_position.xyz, 1.0)).xyz;
    gl_Position = u_viewProj * vec4(world, 1.0);
}
