#pragma once
// The stored vertex layout of converted meshes: position (4 halves), normal
// and tangent (4 x Uint8, normalized, as integers), UV set 0 (2 halves),
// UV set 1 (2 halves, only with lightmap UVs), then bone indices (4 x Uint8,
// as integers) and bone weights (4 x Uint8, normalized), only with bones.
// Strides: 20 bytes, +4 with lightmap UVs, +8 with bones. Normals and
// tangents are packed from -1..1 the way kgfx::vertexPack does it.

#include <kgfx/VertexLayout.h>

#include <cstdint>
#include <vector>

namespace kconvert
{
    struct SourceVertex
    {
        float position[3] = {0, 0, 0};
        float normal[3] = {0, 0, 1};
        float tangent[4] = {1, 0, 0, 1};  // xyz and the bitangent sign in w
        float uv0[2] = {0, 0};
        float uv1[2] = {0, 0};
        uint8_t joints[4] = {0, 0, 0, 0};
        float weights[4] = {0, 0, 0, 0};
    };

    kgfx::VertexLayout CreateStoredLayout(bool hasBones, bool hasLightmapUvs);

    // Packs the vertices into the layout. Bone weights are normalised so that
    // the stored bytes sum to 255 (a vertex without weights gets bone 0 fully).
    std::vector<uint8_t> PackVertices(const std::vector<SourceVertex>& vertices, const kgfx::VertexLayout& layout);
}
