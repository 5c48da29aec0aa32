/*
 * Builds triangle meshes by appending boxes and ellipsoids to one growing MeshData. Each part
 * turns an atlas cell into a UV rectangle, takes the current vertex count as the base of its
 * indices, pushes positions, normals and UVs, and binds its new vertices to a joint last. The base
 * has to be read before the part's vertices are pushed, or its triangles would point past them.
 * The joint arrays stay in step with the vertices only if the parts of one mesh are all skinned or
 * all unskinned.
 */
#include "BlockMesh.h"

#include "ProceduralMeshes.h"

#include <cmath>

namespace contentgen
{
    namespace
    {
        // A cell's border left out of its rectangle, in atlas units (2 texels of a 128-texel atlas).
        constexpr float kCellInset = 2.0f / 128.0f;

        struct FaceFrame
        {
            float normal[3];
            float right[3];  // the viewer's right, looking at the face from outside
            float down[3];
        };

        // Rows are in BlockFace order, so kFaces[f] goes with part.cells[f]. In each row the cross
        // product of down and right is the normal, which is what makes AppendBlock's corner order
        // counter-clockwise; a changed row must keep this or its face turns inside out.
        const FaceFrame kFaces[blockFaceCount] = {
            {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
            {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
            {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
            {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
            {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},
            {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
        };

        // Picks the box size along a signed unit axis; the sign is ignored, so (0, 0, -1) gives
        // size[2].
        float Extent(const float size[3], const float axis[3])
        {
            return size[0] * (axis[0] != 0 ? 1.0f : 0.0f) + size[1] * (axis[1] != 0 ? 1.0f : 0.0f) +
                   size[2] * (axis[2] != 0 ? 1.0f : 0.0f);
        }

        void AppendSkinWeights(MeshData& mesh, size_t vertices, int joint)
        {
            if (joint < 0)
                return;
            for (size_t v = 0; v < vertices; ++v)
            {
                // The joint index is stored in one byte, so it must not exceed 255. The first slot
                // carries the full weight.
                mesh.joints.insert(mesh.joints.end(), {uint8_t(joint), 0, 0, 0});
                mesh.weights.insert(mesh.weights.end(), {1.0f, 0.0f, 0.0f, 0.0f});
            }
        }
    }

    // Cell 6 is in column 2 of row 1, so u runs from 0.515625 to 0.734375 and v from 0.265625 to
    // 0.484375.
    void AtlasCellRect(int cell, float& u0, float& v0, float& u1, float& v1)
    {
        const float step = 1.0f / float(atlasCells);
        u0 = float(cell % atlasCells) * step + kCellInset;
        v0 = float(cell / atlasCells) * step + kCellInset;
        u1 = u0 + step - 2 * kCellInset;
        v1 = v0 + step - 2 * kCellInset;
    }

    void AppendBlock(MeshData& mesh, const BlockPart& part)
    {
        for (int f = 0; f < blockFaceCount; ++f)
        {
            const FaceFrame& face = kFaces[f];
            const float halfNormal = Extent(part.size, face.normal) / 2;
            const float halfRight = Extent(part.size, face.right) / 2;
            const float halfDown = Extent(part.size, face.down) / 2;
            float u0, v0, u1, v1;
            AtlasCellRect(part.cells[f], u0, v0, u1, v1);
            const uint32_t first = uint32_t(mesh.VertexCount());
            // Corners: top left, bottom left, bottom right, top right (counter-clockwise from outside).
            const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
            for (const auto& corner : corners)
            {
                for (int i = 0; i < 3; ++i)
                    mesh.positions.push_back(part.center[i] + face.normal[i] * halfNormal +
                                             face.right[i] * corner[0] * halfRight + face.down[i] * corner[1] * halfDown);
                mesh.normals.insert(mesh.normals.end(), face.normal, face.normal + 3);
                mesh.uvs.push_back(corner[0] < 0 ? u0 : u1);
                mesh.uvs.push_back(corner[1] < 0 ? v0 : v1);
            }
            mesh.indices.insert(mesh.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
        }
        // Six faces of four corners each: faces share no vertices, since their normals and UVs
        // differ.
        AppendSkinWeights(mesh, 24, part.joint);
    }

    // Scales a unit sphere, so radii are half extents; none may be zero, because the normals are
    // divided by them.
    void AppendEllipsoid(MeshData& mesh, const float center[3], const float radii[3], int cell, int joint)
    {
        const MeshData sphere = MakeSphere(1.0f, 12, 8);
        float u0, v0, u1, v1;
        AtlasCellRect(cell, u0, v0, u1, v1);
        const uint32_t first = uint32_t(mesh.VertexCount());
        for (size_t v = 0; v < sphere.VertexCount(); ++v)
        {
            float normal[3], length = 0;
            for (int i = 0; i < 3; ++i)
            {
                mesh.positions.push_back(center[i] + sphere.positions[v * 3 + size_t(i)] * radii[i]);
                // Normals of a scaled sphere scale by the inverse radii.
                normal[i] = sphere.normals[v * 3 + size_t(i)] / radii[i];
                length += normal[i] * normal[i];
            }
            length = std::sqrt(length);
            for (int i = 0; i < 3; ++i)
                mesh.normals.push_back(length > 0 ? normal[i] / length : 0.0f);
            mesh.uvs.push_back(u0 + (u1 - u0) * sphere.uvs[v * 2]);
            mesh.uvs.push_back(v0 + (v1 - v0) * sphere.uvs[v * 2 + 1]);
        }
        for (const uint32_t index : sphere.indices)
            mesh.indices.push_back(first + index);
        AppendSkinWeights(mesh, sphere.VertexCount(), joint);
    }

    MeshData MakeBlockMesh(const BlockPart* parts, size_t count)
    {
        MeshData mesh;
        for (size_t p = 0; p < count; ++p)
            AppendBlock(mesh, parts[p]);
        return mesh;
    }
}
