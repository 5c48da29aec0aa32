#pragma once
// Procedural triangle meshes, counter-clockwise front faces, +Y up.

#include "GlbScene.h"

namespace contentgen
{
    // A box centred on the origin, four own vertices per face.
    MeshData MakeBox(float sizeX, float sizeY, float sizeZ);
    // A UV sphere: segments around Y (>= 3), rings from pole to pole (>= 2).
    MeshData MakeSphere(float radius, int segments, int rings);
    // A capsule along Y: a cylinder of the given height between two
    // hemispheres; the total height is height + 2 * radius. Centred.
    MeshData MakeCapsule(float radius, float height, int segments, int rings);
    // Weights a mesh standing on y = 0 to two bones, the lower one up to
    // jointHeight and the upper one above it, blended over blendHeight.
    void SkinToTwoBones(MeshData& mesh, float jointHeight, float blendHeight);
}
