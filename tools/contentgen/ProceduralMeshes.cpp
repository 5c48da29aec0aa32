/*
 * Builds indexed triangle meshes by appending to the flat position, normal and uv arrays of a
 * MeshData. Boxes are written face by face, while spheres and capsules are first described as rows
 * of a profile and then turned around Y by AddLathe. AddLathe expects rows from top to bottom and
 * a radius of exactly 0 at a pole. Skinning is a separate pass over a finished mesh, because it
 * derives the weights from the stored heights.
 */
#include "ProceduralMeshes.h"

#include <algorithm>
#include <cmath>

namespace contentgen
{
    namespace
    {
        constexpr float kPi = 3.14159265358979f;

        void AddVertex(MeshData& mesh, const float p[3], const float n[3], float u, float v)
        {
            mesh.positions.insert(mesh.positions.end(), p, p + 3);
            mesh.normals.insert(mesh.normals.end(), n, n + 3);
            mesh.uvs.push_back(u);
            mesh.uvs.push_back(v);
        }

        // A lathe around Y: rows of (radius, y, normal radius, normal y)
        // from top to bottom, segments + 1 columns (the seam is doubled).
        struct LatheRow
        {
            // The normal is kept apart from the position, so a pole row with radius 0 still has a
            // direction; v is the texture coordinate shared by the whole row.
            float radius, y, normalRadius, normalY, v;
        };

        void AddLathe(MeshData& mesh, const std::vector<LatheRow>& rows, int segments)
        {
            // Indices start from the vertices already present, so a lathe can be added to a mesh
            // that isn't empty.
            const uint32_t first = uint32_t(mesh.VertexCount());
            for (const LatheRow& row : rows)
                for (int s = 0; s <= segments; ++s)
                {
                    // Column 0 faces +Z and the columns turn towards +X. The last one repeats the
                    // first position with u = 1, so the texture doesn't run backwards across the
                    // final segment.
                    const float angle = 2 * kPi * float(s) / float(segments);
                    const float c = std::cos(angle), sn = std::sin(angle);
                    const float p[3] = {row.radius * sn, row.y, row.radius * c};
                    const float n[3] = {row.normalRadius * sn, row.normalY, row.normalRadius * c};
                    AddVertex(mesh, p, n, float(s) / float(segments), row.v);
                }
            const uint32_t columns = uint32_t(segments + 1);
            for (uint32_t r = 0; r + 1 < rows.size(); ++r)
                for (uint32_t s = 0; s < uint32_t(segments); ++s)
                {
                    // a is a vertex in the upper row and b the one right below it. With 4 segments
                    // there are 5 columns, so r = 1, s = 2 gives a = 7, b = 12 and the triangles
                    // 7, 12, 8 and 8, 12, 13.
                    const uint32_t a = first + r * columns + s, b = a + columns;
                    // Rows at a pole collapse to a point: skip their empty triangles.
                    if (rows[r].radius > 0)
                        mesh.indices.insert(mesh.indices.end(), {a, b, a + 1});
                    if (rows[r + 1].radius > 0)
                        mesh.indices.insert(mesh.indices.end(), {a + 1, b, b + 1});
                }
        }

        // Rows of a hemisphere cap from its pole (side +1 top, -1 bottom).
        void AddCapRows(std::vector<LatheRow>& rows, float radius, float centreY, int rings, float side, float v0, float v1)
        {
            for (int r = 0; r <= rings; ++r)
            {
                const float t = float(r) / float(rings);
                // The bottom cap runs its angle backwards, from the equator at t = 0 to the pole
                // at t = 1, so both caps list their rows from top to bottom.
                const float polar = (side > 0 ? t : 1 - t) * kPi / 2;
                const float nr = std::sin(polar), ny = std::cos(polar) * side;
                rows.push_back({radius * nr, centreY + radius * ny, nr, ny, v0 + (v1 - v0) * t});
            }
        }
    }

    MeshData MakeBox(float sizeX, float sizeY, float sizeZ)
    {
        MeshData mesh;
        const float h[3] = {sizeX / 2, sizeY / 2, sizeZ / 2};
        // Each face: normal axis and sign; u and v run along the other two axes.
        for (int axis = 0; axis < 3; ++axis)
            for (const float sign : {1.0f, -1.0f})
            {
                // Taking the axes in cyclic order makes u cross v point along +axis, which the
                // winding below relies on.
                const int uAxis = (axis + 1) % 3, vAxis = (axis + 2) % 3;
                const uint32_t first = uint32_t(mesh.VertexCount());
                for (int corner = 0; corner < 4; ++corner)
                {
                    const float cu = corner == 1 || corner == 2 ? 1.0f : -1.0f;
                    const float cv = corner >= 2 ? 1.0f : -1.0f;
                    float p[3], n[3] = {0, 0, 0};
                    p[axis] = sign * h[axis];
                    // Mirroring u on the negative faces turns their corner order round, so one
                    // index pattern is counter-clockwise from outside on all six faces.
                    p[uAxis] = cu * h[uAxis] * sign;
                    p[vAxis] = cv * h[vAxis];
                    n[axis] = sign;
                    // v is flipped: the corner with cv = -1 gets 1 and the one with cv = 1 gets 0.
                    AddVertex(mesh, p, n, (cu + 1) / 2, 1 - (cv + 1) / 2);
                }
                mesh.indices.insert(mesh.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
            }
        return mesh;
    }

    MeshData MakeSphere(float radius, int segments, int rings)
    {
        // Counts that are too low are raised rather than rejected; fewer than 3 segments would
        // enclose no volume.
        segments = std::max(segments, 3);
        rings = std::max(rings, 2);
        MeshData mesh;
        std::vector<LatheRow> rows;
        for (int r = 0; r <= rings; ++r)
        {
            const float polar = kPi * float(r) / float(rings);
            // The sine of a float pi isn't exactly 0, and AddLathe would then emit slivers at the
            // bottom pole, so both ends are set to 0 outright.
            const float nr = r == 0 || r == rings ? 0.0f : std::sin(polar), ny = std::cos(polar);
            rows.push_back({radius * nr, radius * ny, nr, ny, float(r) / float(rings)});
        }
        AddLathe(mesh, rows, segments);
        return mesh;
    }

    MeshData MakeCapsule(float radius, float height, int segments, int rings)
    {
        segments = std::max(segments, 3);
        rings = std::max(rings, 1);
        MeshData mesh;
        std::vector<LatheRow> rows;
        const float half = height / 2;
        // The caps are centred at +half and -half, and AddLathe joins their two equator rows,
        // which forms the cylinder wall. With radius 0.5 and height 1 the rows run from y = 1 to
        // 0.5, then from -0.5 to -1, and the wall takes v from 0.25 to 0.75.
        AddCapRows(rows, radius, half, rings, 1.0f, 0.0f, 0.25f);
        AddCapRows(rows, radius, -half, rings, -1.0f, 0.75f, 1.0f);
        // Pins the pole radii to the exact 0 that AddLathe tests for.
        rows.front().radius = 0;
        rows.back().radius = 0;
        AddLathe(mesh, rows, segments);
        return mesh;
    }

    void SkinToTwoBones(MeshData& mesh, float jointHeight, float blendHeight)
    {
        // Old skinning is dropped first, so a second call replaces the weights instead of
        // appending to them.
        mesh.joints.clear();
        mesh.weights.clear();
        for (size_t v = 0; v < mesh.VertexCount(); ++v)
        {
            const float y = mesh.positions[v * 3 + 1];
            // The blend is centred on the joint, and blendHeight must be above 0 because it
            // divides. With a joint at 1 and a blend of 0.2, y = 0.9 gives 0, y = 1 gives 0.5 and
            // y = 1.1 gives 1.
            const float upper = std::clamp((y - jointHeight) / blendHeight + 0.5f, 0.0f, 1.0f);
            // Each vertex has four influence slots; the last two carry weight 0 and the first two
            // add up to 1.
            mesh.joints.insert(mesh.joints.end(), {0, 1, 0, 0});
            mesh.weights.insert(mesh.weights.end(), {1 - upper, upper, 0.0f, 0.0f});
        }
    }
}
