#pragma once
// The geometry of the debug-draw shapes, as plain point lists.

#include <cstdint>
#include <vector>

#include "kgfx/DebugDraw.h"

namespace kgfx::extras
{
    using Point3 = DdVertex;

    // Segments of a circle or cone at a level of detail: 64 at 0, halved per step, at least 8.
    uint32_t circleSegments(uint8_t lod);

    // Replaces out with the points of a circle around center in the plane normal to normal, in
    // counter-clockwise order about normal (right-handed). weight 0..1 moves
    // each point towards the square that encloses the circle.
    void circlePoints(const Point3& normal, const Point3& center, float radius, float weight, uint32_t segments,
                      std::vector<Point3>& out);

    // Corners of the unit cube -1..1 transformed by a column-major matrix:
    // bit 0 of the index is x, bit 1 y, bit 2 z (set: +1).
    void boxCorners(const float mtx[16], Point3 corners[8]);
    // Corners of the volume seen through viewProj, numbered as boxCorners; near at nearDepth.
    // False when viewProj cannot be inverted.
    bool frustumCorners(const float viewProj[16], float nearDepth, Point3 corners[8]);
    // The 12 edges of a box numbered as boxCorners, as 24 indices.
    extern const uint8_t kBoxEdges[24];
}
