#pragma once
// Meshes built from boxes and spheres that take their colours from the cells
// of a texture atlas: each face of a box shows one whole cell, upright on the
// sides. Parts may be bound rigidly to one joint of a skin.

#include "GlbScene.h"

namespace contentgen
{
    // A square atlas of atlasCells x atlasCells cells; cell c is in row c / atlasCells.
    constexpr int atlasCells = 4;

    // Faces of a box, in the order of their cells in a BlockPart.
    enum BlockFace { FaceLeft, FaceRight, FaceTop, FaceBottom, FaceFront, FaceBack, blockFaceCount };

    struct BlockPart
    {
        int joint;                   // -1: not skinned
        float center[3];
        float size[3];
        int cells[blockFaceCount];   // +X, -X, +Y, -Y, +Z, -Z
    };

    // The texture rectangle of a cell, inset from its edges against bleeding of the neighbours.
    void AtlasCellRect(int cell, float& u0, float& v0, float& u1, float& v1);

    // Appends a box; u runs to the viewer's right on every face, v down the sides.
    void AppendBlock(MeshData& mesh, const BlockPart& part);
    // Appends a UV sphere scaled per axis about center, its whole surface on one cell.
    void AppendEllipsoid(MeshData& mesh, const float center[3], const float radii[3], int cell, int joint);

    MeshData MakeBlockMesh(const BlockPart* parts, size_t count);
}
