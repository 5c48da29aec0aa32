// Depth-only pass of plain and skinned meshes.
#include "skinning.sh"

in vec4 a_position;
in uvec4 a_indices;
in vec4 a_weight;
uniform mat4 u_viewProj;

void main()
{
    gl_Position = u_viewProj * (vertexModelMatrix(a_indices, a_weight) * vec4(a_position.xyz, 1.0));
}
