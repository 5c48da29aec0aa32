/*
 * Turns tinygltf primitives, nodes and skins into mesh, bone and transform records.
 * ConvertPrimitive opens the vertex accessors, reads the indices, gathers the vertices, fills in
 * missing normals and then missing tangents, and packs the result into a MeshRecord.
 * BuildSkinBones makes the bone list that ConvertPrimitive takes, walking a parent table that must
 * be free of loops. NodeRestPose and NodeLocalMatrix give two views of one node transform, and
 * CheckNodeTransform tests both. Matrices are column-major, and a failed conversion returns false
 * with its reason in a string.
 */
#include "GltfGeometry.h"

#include "GltfAccessor.h"
#include "VertexFormat.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace kconvert
{
    namespace
    {
        // The result is written while a and b are still being read, so out must not be the same
        // array as either input.
        void Cross(const float a[3], const float b[3], float out[3])
        {
            out[0] = a[1] * b[2] - a[2] * b[1];
            out[1] = a[2] * b[0] - a[0] * b[2];
            out[2] = a[0] * b[1] - a[1] * b[0];
        }

        float Dot(const float a[3], const float b[3])
        {
            return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
        }

        // Leaves v untouched and returns false when its length is at most 1e-12, so the caller can
        // choose a direction instead of dividing by almost nothing.
        bool Normalize(float v[3])
        {
            const float length = std::sqrt(Dot(v, v));
            if (length <= 1e-12f)
                return false;
            for (int i = 0; i < 3; ++i)
                v[i] /= length;
            return true;
        }

        // Writes the rotation column by column: r[0..2] is the turned x axis, r[3..5] the y axis,
        // r[6..8] the z axis. The formula holds for unit quaternions, and q is not normalised
        // here. A quarter turn about z, q = (0, 0, 0.7071, 0.7071), gives r[0] = 1 - 2 * 0.5 = 0
        // and r[1] = 2 * 0.5 = 1, so x turns into y.
        void QuaternionToMatrix(const float q[4], float r[9])
        {
            const float x = q[0], y = q[1], z = q[2], w = q[3];
            r[0] = 1 - 2 * (y * y + z * z), r[1] = 2 * (x * y + z * w), r[2] = 2 * (x * z - y * w);
            r[3] = 2 * (x * y - z * w), r[4] = 1 - 2 * (x * x + z * z), r[5] = 2 * (y * z + x * w);
            r[6] = 2 * (x * z + y * w), r[7] = 2 * (y * z - x * w), r[8] = 1 - 2 * (x * x + y * y);
        }

        // r: a rotation as three columns.
        void MatrixToQuaternion(const float r[9], float q[4])
        {
            // For a unit quaternion the trace is 4w² - 1, so s below becomes 4w. The difference
            // r[5] - r[7] is 4xw, and dividing it by s leaves x; y and z follow the same way. The
            // identity has trace 3, giving s = 4 and w = 1.
            const float trace = r[0] + r[4] + r[8];
            if (trace > 0)
            {
                const float s = std::sqrt(trace + 1.0f) * 2;
                q[3] = 0.25f * s, q[0] = (r[5] - r[7]) / s, q[1] = (r[6] - r[2]) / s, q[2] = (r[1] - r[3]) / s;
            }
            else if (r[0] > r[4] && r[0] > r[8])
            {
                // With a trace of zero or less, w can be close to zero and is a poor divisor, so
                // the largest diagonal element selects x, y or z for that part. A half turn about
                // x has the diagonal 1, -1, -1: s = sqrt(4) * 2 = 4, x = 1 and w = 0.
                const float s = std::sqrt(1.0f + r[0] - r[4] - r[8]) * 2;
                q[3] = (r[5] - r[7]) / s, q[0] = 0.25f * s, q[1] = (r[3] + r[1]) / s, q[2] = (r[6] + r[2]) / s;
            }
            else if (r[4] > r[8])
            {
                const float s = std::sqrt(1.0f + r[4] - r[0] - r[8]) * 2;
                q[3] = (r[6] - r[2]) / s, q[0] = (r[3] + r[1]) / s, q[1] = 0.25f * s, q[2] = (r[7] + r[5]) / s;
            }
            else
            {
                const float s = std::sqrt(1.0f + r[8] - r[0] - r[4]) * 2;
                q[3] = (r[1] - r[3]) / s, q[0] = (r[6] + r[2]) / s, q[1] = (r[7] + r[5]) / s, q[2] = 0.25f * s;
            }
        }

        bool IsFinite(const SourceVertex& v)
        {
            // The sizes below run in step with these groups, so a new group needs its size and a
            // higher loop bound. The joints are integers and need no test.
            const float* groups[] = {v.position, v.normal, v.tangent, v.uv0, v.weights};
            const int sizes[] = {3, 3, 4, 2, 4};
            for (int g = 0; g < 5; ++g)
                for (int i = 0; i < sizes[g]; ++i)
                    if (!std::isfinite(groups[g][i]))
                        return false;
            return true;
        }

        // The opened accessors of one primitive. Apart from position, which is required, an
        // accessor may be read only when its flag is set; hasSkin stands for joints and weights
        // together.
        struct Attributes
        {
            GltfAccessor position, normal, tangent, uv0, joints, weights;
            bool hasNormal = false, hasTangent = false, hasUv0 = false, hasSkin = false;
        };

        // Opens an optional attribute. A missing one is a success with present set to false, so
        // callers must look at the flag as well as the result. One that exists must open and have
        // exactly count elements, because ConvertPrimitive reads all attributes with the same
        // vertex index.
        bool OpenAttribute(const tinygltf::Model& model, const tinygltf::Primitive& primitive, const char* name,
                           int components, GltfAccessor& accessor, bool& present, size_t count, std::string& error,
                           bool unsignedOnly = false)
        {
            const auto found = primitive.attributes.find(name);
            present = found != primitive.attributes.end();
            if (!present)
                return true;
            const bool opened = unsignedOnly ? accessor.OpenUnsigned(model, found->second, components, error)
                                             : accessor.Open(model, found->second, components, error);
            if (!opened)
            {
                error = std::string(name) + ": " + error;
                return false;
            }
            if (accessor.Count() != count)
            {
                error = std::string(name) + " has " + std::to_string(accessor.Count()) + " elements, " +
                        std::to_string(count) + " expected";
                return false;
            }
            return true;
        }

        bool OpenAttributes(const tinygltf::Model& model, const tinygltf::Primitive& primitive, bool skinned,
                            Attributes& a, std::string& error)
        {
            const auto found = primitive.attributes.find("POSITION");
            if (found == primitive.attributes.end())
            {
                error = "a primitive has no POSITION";
                return false;
            }
            if (!a.position.Open(model, found->second, 3, error))
            {
                error = "POSITION: " + error;
                return false;
            }
            // POSITION sets the vertex count that the other attributes and the indices are held
            // to, so it is opened first.
            const size_t count = a.position.Count();
            if (count > kMaxVerticesPerMesh || a.position.ComponentType() != TINYGLTF_COMPONENT_TYPE_FLOAT)
            {
                error = "POSITION must be float vectors, at most " + std::to_string(kMaxVerticesPerMesh);
                return false;
            }
            if (!OpenAttribute(model, primitive, "NORMAL", 3, a.normal, a.hasNormal, count, error) ||
                !OpenAttribute(model, primitive, "TANGENT", 4, a.tangent, a.hasTangent, count, error) ||
                !OpenAttribute(model, primitive, "TEXCOORD_0", 2, a.uv0, a.hasUv0, count, error))
                return false;
            // Without bones the joints and weights are not even opened, so errors in them cannot
            // fail an unskinned mesh.
            if (!skinned)
                return true;
            bool hasJoints = false, hasWeights = false;
            if (!OpenAttribute(model, primitive, "JOINTS_0", 4, a.joints, hasJoints, count, error, true) ||
                !OpenAttribute(model, primitive, "WEIGHTS_0", 4, a.weights, hasWeights, count, error))
                return false;
            // Joints without weights, or weights without joints, count as no skinning data; the
            // vertices then keep their default joints and weights.
            a.hasSkin = hasJoints && hasWeights;
            return true;
        }

        bool ReadIndices(const tinygltf::Model& model, const tinygltf::Primitive& primitive, size_t vertexCount,
                         std::vector<uint32_t>& indices, std::string& error)
        {
            if (primitive.indices < 0)
            {
                // A primitive without indices uses its vertices in order, so the list becomes 0,
                // 1, 2 and so on. Later steps can then treat both kinds alike.
                indices.resize(vertexCount);
                for (size_t i = 0; i < vertexCount; ++i)
                    indices[i] = uint32_t(i);
            }
            else
            {
                GltfAccessor accessor;
                if (!accessor.OpenUnsigned(model, primitive.indices, 1, error))
                {
                    error = "indices: " + error;
                    return false;
                }
                indices.resize(accessor.Count());
                for (size_t i = 0; i < indices.size(); ++i)
                {
                    indices[i] = accessor.Uint(i, 0);
                    // ComputeNormals and ComputeTangents index the vertex array with these values
                    // and do not check them again, so a bad index has to stop here.
                    if (indices[i] >= vertexCount)
                    {
                        error = "index " + std::to_string(indices[i]) + " is out of range";
                        return false;
                    }
                }
            }
            // Applies to both kinds of list: 7 vertices without indices fail just as 7 indices do.
            // An empty list passes.
            if (indices.size() % 3 != 0)
            {
                error = "the index count " + std::to_string(indices.size()) + " is no triangle list";
                return false;
            }
            return true;
        }

        // Area-weighted face normals summed at the vertices.
        void ComputeNormals(std::vector<SourceVertex>& vertices, const std::vector<uint32_t>& indices)
        {
            // The sums start from zero, as the corners below add to whatever the normal holds.
            for (SourceVertex& v : vertices)
                v.normal[0] = v.normal[1] = v.normal[2] = 0;
            for (size_t t = 0; t + 2 < indices.size(); t += 3)
            {
                SourceVertex* corner[3] = {&vertices[indices[t]], &vertices[indices[t + 1]], &vertices[indices[t + 2]]};
                float e1[3], e2[3], n[3];
                for (int i = 0; i < 3; ++i)
                {
                    e1[i] = corner[1]->position[i] - corner[0]->position[i];
                    e2[i] = corner[2]->position[i] - corner[0]->position[i];
                }
                // The cross product is twice as long as the triangle's area, which gives the
                // weighting without extra work. Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1), so
                // counter-clockwise triangles face the viewer.
                Cross(e1, e2, n);
                for (SourceVertex* v : corner)
                    for (int i = 0; i < 3; ++i)
                        v->normal[i] += n[i];
            }
            // A vertex that belongs to no triangle, or whose face normals cancel out, gets +Z, so
            // that ComputeTangents has a unit normal to work with.
            for (SourceVertex& v : vertices)
                if (!Normalize(v.normal))
                    v.normal[0] = 0, v.normal[1] = 0, v.normal[2] = 1;
        }

        // Tangents along +U from the UV gradients, orthogonal to the normal;
        // any perpendicular direction where the UVs give none.
        void ComputeTangents(std::vector<SourceVertex>& vertices, const std::vector<uint32_t>& indices, bool hasUvs)
        {
            // Three floats per vertex. Without UVs the loop below does not run, the sums stay
            // zero, and each vertex takes the perpendicular fallback.
            std::vector<float> tangents(vertices.size() * 3, 0.0f), bitangents(vertices.size() * 3, 0.0f);
            for (size_t t = 0; hasUvs && t + 2 < indices.size(); t += 3)
            {
                const SourceVertex& a = vertices[indices[t]];
                const SourceVertex& b = vertices[indices[t + 1]];
                const SourceVertex& c = vertices[indices[t + 2]];
                const float du1 = b.uv0[0] - a.uv0[0], dv1 = b.uv0[1] - a.uv0[1];
                const float du2 = c.uv0[0] - a.uv0[0], dv2 = c.uv0[1] - a.uv0[1];
                // The edges satisfy e1 = T * du1 + B * dv1 and e2 = T * du2 + B * dv2, and det is
                // the determinant of that system. When it is close to zero the UVs are collapsed
                // onto a line or point and name no direction, so the triangle adds nothing.
                const float det = du1 * dv2 - du2 * dv1;
                if (std::fabs(det) <= 1e-12f)
                    continue;
                const float r = 1.0f / det;
                for (int k = 0; k < 3; ++k)
                    for (int i = 0; i < 3; ++i)
                    {
                        // Solves the system for T and B. With edges (2,0,0) and (0,2,0) and UV
                        // steps (1,0) and (0,1), det is 1, T is (2,0,0) and B is (0,2,0).
                        const float e1 = b.position[i] - a.position[i], e2 = c.position[i] - a.position[i];
                        tangents[indices[t + k] * 3 + i] += (e1 * dv2 - e2 * dv1) * r;
                        bitangents[indices[t + k] * 3 + i] += (e2 * du1 - e1 * du2) * r;
                    }
            }
            for (size_t v = 0; v < vertices.size(); ++v)
            {
                SourceVertex& vertex = vertices[v];
                float* tangent = &tangents[v * 3];
                // Removes the part of the summed tangent that lies along the normal. This takes
                // the normal to have unit length.
                const float along = Dot(tangent, vertex.normal);
                for (int i = 0; i < 3; ++i)
                    tangent[i] -= vertex.normal[i] * along;
                if (!Normalize(tangent))
                {
                    // The helper axis is x, or y when the normal is already close to x, so that it
                    // is not parallel to the normal. The two cross products project it into the
                    // surface plane: for normal (0,0,1), side is (0,-1,0) and the tangent is
                    // (1,0,0).
                    const float axis[3] = {std::fabs(vertex.normal[0]) < 0.9f ? 1.0f : 0.0f,
                                           std::fabs(vertex.normal[0]) < 0.9f ? 0.0f : 1.0f, 0.0f};
                    float side[3];
                    Cross(axis, vertex.normal, side);
                    Cross(vertex.normal, side, tangent);
                    Normalize(tangent);
                }
                float cross[3];
                Cross(vertex.normal, tangent, cross);
                memcpy(vertex.tangent, tangent, sizeof(float) * 3);
                // The fourth component is the handedness: -1 when the UVs are mirrored, so that
                // the bitangent can be rebuilt as cross(normal, tangent) * w. A zero bitangent sum
                // gives +1.
                vertex.tangent[3] = Dot(cross, &bitangents[v * 3]) < 0 ? -1.0f : 1.0f;
            }
        }

        void ComputeBounds(const std::vector<SourceVertex>& vertices, MeshRecord& mesh)
        {
            float* box = mesh.aabb;
            // The box holds the minimum in elements 0 to 2 and the maximum in 3 to 5. It starts
            // inverted so that the first vertex replaces both ends.
            box[0] = box[1] = box[2] = FLT_MAX;
            box[3] = box[4] = box[5] = -FLT_MAX;
            for (const SourceVertex& v : vertices)
                for (int i = 0; i < 3; ++i)
                {
                    box[i] = std::min(box[i], v.position[i]);
                    box[3 + i] = std::max(box[3 + i], v.position[i]);
                }
            float radius = 0;
            // The sphere is centred on the box and reaches to the farthest vertex. It encloses the
            // mesh but need not be the smallest such sphere. Vertices at x = 0 and x = 2 give
            // centre 1 and radius 1.
            for (int i = 0; i < 3; ++i)
                mesh.boundingSphere[i] = vertices.empty() ? 0.0f : 0.5f * (box[i] + box[3 + i]);
            for (const SourceVertex& v : vertices)
            {
                float d[3];
                for (int i = 0; i < 3; ++i)
                    d[i] = v.position[i] - mesh.boundingSphere[i];
                // Distances are compared squared, and one square root at the end gives the radius.
                radius = std::max(radius, Dot(d, d));
            }
            mesh.boundingSphere[3] = std::sqrt(radius);
        }

        void StoreIndices(const std::vector<uint32_t>& indices, MeshRecord& mesh)
        {
            // Needs mesh.numVertices to be set already. With 65536 vertices the highest index is
            // 65535, which still fits 16 bits; one more vertex switches to 4 bytes.
            mesh.bytesPerIndex = mesh.numVertices > 65536 ? 4 : 2;
            mesh.indices.resize(indices.size() * size_t(mesh.bytesPerIndex));
            for (size_t i = 0; i < indices.size(); ++i)
            {
                if (mesh.bytesPerIndex == 4)
                    memcpy(&mesh.indices[i * 4], &indices[i], 4);
                else
                {
                    const uint16_t index = uint16_t(indices[i]);
                    memcpy(&mesh.indices[i * 2], &index, 2);
                }
            }
        }
    }

    bool AreFiniteFloats(const double* values, size_t count)
    {
        // The size test matters for doubles such as 1e39, which are finite but too large for a
        // float. No values at all counts as true, so absent node properties pass.
        for (size_t i = 0; i < count; ++i)
            if (!std::isfinite(values[i]) || std::fabs(values[i]) > double(FLT_MAX))
                return false;
        return true;
    }

    bool AreFiniteFloats(const float* values, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            if (!std::isfinite(values[i]))
                return false;
        return true;
    }

    bool CheckNodeTransform(const tinygltf::Node& node, std::string& reason)
    {
        const std::pair<const char*, const std::vector<double>*> parts[] = {
            {"matrix", &node.matrix}, {"translation", &node.translation}, {"rotation", &node.rotation}, {"scale", &node.scale}};
        for (const auto& [name, values] : parts)
            if (!AreFiniteFloats(values->data(), values->size()))
            {
                reason = std::string("its ") + name + " holds a value that is not a finite float";
                return false;
            }
        // Finite inputs can still overflow on the way. A matrix column of (1e20, 0, 0) fits a
        // float, but its squared length of 1e40 does not, so the scale becomes infinite. Both
        // forms are therefore computed and tested.
        float translation[3], rotation[4], scale[3];
        NodeRestPose(node, translation, rotation, scale);
        if (!AreFiniteFloats(NodeLocalMatrix(node).m, 16) || !AreFiniteFloats(translation, 3) ||
            !AreFiniteFloats(rotation, 4) || !AreFiniteFloats(scale, 3))
        {
            reason = "its transform is not finite";
            return false;
        }
        return true;
    }

    Matrix4 NodeLocalMatrix(const tinygltf::Node& node)
    {
        Matrix4 matrix;
        // A full matrix takes precedence over translation, rotation and scale, as it does in
        // NodeRestPose. glTF stores it column by column, the order used here, so it is copied
        // straight.
        if (node.matrix.size() == 16)
        {
            for (int i = 0; i < 16; ++i)
                matrix.m[i] = float(node.matrix[size_t(i)]);
            return matrix;
        }
        float t[3], q[4], s[3], r[9];
        NodeRestPose(node, t, q, s);
        QuaternionToMatrix(q, r);
        // Scaling whole columns means the scale acts before the rotation, and the translation is
        // added last. The elements not written here keep the defaults of Matrix4.
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                matrix.m[column * 4 + row] = r[column * 3 + row] * s[column];
        for (int row = 0; row < 3; ++row)
            matrix.m[12 + row] = t[row];
        return matrix;
    }

    void NodeRestPose(const tinygltf::Node& node, float translation[3], float rotation[4], float scale[3])
    {
        if (node.matrix.size() == 16)
        {
            float r[9];
            for (int column = 0; column < 3; ++column)
            {
                float axis[3];
                for (int row = 0; row < 3; ++row)
                    axis[row] = float(node.matrix[size_t(column * 4 + row)]);
                // Splits the matrix: a column's length is the scale of that axis, and the column
                // divided by it is the rotated axis. The column (0, 2, 0) gives scale 2 and axis
                // (0, 1, 0).
                scale[column] = std::sqrt(Dot(axis, axis));
                // A column of zero length has no direction, so the matching identity axis stands
                // in and avoids a division by zero.
                for (int row = 0; row < 3; ++row)
                    r[column * 3 + row] = scale[column] > 0 ? axis[row] / scale[column] : float(row == column);
                translation[column] = float(node.matrix[size_t(12 + column)]);
            }
            MatrixToQuaternion(r, rotation);
            return;
        }
        // Elements 0 to 2 are the translation and 3 to 6 the identity rotation (0, 0, 0, 1). A
        // property of the wrong length is treated as absent.
        const float defaults[10] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
        for (int i = 0; i < 3; ++i)
        {
            translation[i] = node.translation.size() == 3 ? float(node.translation[size_t(i)]) : defaults[i];
            scale[i] = node.scale.size() == 3 ? float(node.scale[size_t(i)]) : 1.0f;
        }
        for (int i = 0; i < 4; ++i)
            rotation[i] = node.rotation.size() == 4 ? float(node.rotation[size_t(i)]) : defaults[3 + i];
    }

    std::string NodeName(const tinygltf::Model& model, int node)
    {
        const std::string& name = model.nodes[size_t(node)].name;
        return name.empty() ? "Node_" + std::to_string(node) : name;
    }

    bool BuildSkinBones(const tinygltf::Model& model, int skinIndex, const std::vector<int>& nodeParents,
                        std::vector<BoneRecord>& bones, std::string& error)
    {
        const tinygltf::Skin& skin = model.skins[size_t(skinIndex)];
        // ConvertPrimitive stores a joint number in one byte, so 256 joints, numbered 0 to 255,
        // are the most it can address.
        if (skin.joints.empty() || skin.joints.size() > 256)
        {
            error = "skin " + std::to_string(skinIndex) + " has " + std::to_string(skin.joints.size()) +
                    " joints; 1 to 256 are supported";
            return false;
        }
        GltfAccessor inverseBind;
        const bool hasInverseBind = skin.inverseBindMatrices >= 0;
        if (hasInverseBind && !inverseBind.Open(model, skin.inverseBindMatrices, 16, error))
            return false;
        // More matrices than joints are accepted, and the surplus is not read.
        if (hasInverseBind && inverseBind.Count() < skin.joints.size())
        {
            error = "skin " + std::to_string(skinIndex) + " has too few inverse bind matrices";
            return false;
        }

        // Maps a node to its place in the skin, or -1. It finds repeated joints here and joint
        // ancestors further down.
        std::vector<int> jointOfNode(model.nodes.size(), -1);
        for (size_t j = 0; j < skin.joints.size(); ++j)
        {
            const int node = skin.joints[j];
            if (node < 0 || size_t(node) >= model.nodes.size() || jointOfNode[size_t(node)] != -1)
            {
                error = "skin " + std::to_string(skinIndex) + " has a bad or repeated joint";
                return false;
            }
            jointOfNode[size_t(node)] = int(j);
        }

        std::vector<BoneRecord> unordered(skin.joints.size());
        std::vector<int> depth(skin.joints.size(), 0);
        for (size_t j = 0; j < skin.joints.size(); ++j)
        {
            BoneRecord& bone = unordered[j];
            const int node = skin.joints[j];
            bone.name = NodeName(model, node);
            // The index is the joint's place in the skin, the number the vertices use. It stays
            // with the bone through the sorting below, and parentBoneIdx uses the same numbering,
            // so neither is a position in the sorted list.
            bone.idx = int32_t(j);
            bone.initialLocal = NodeLocalMatrix(model.nodes[size_t(node)]);
            for (int i = 0; hasInverseBind && i < 16; ++i)
                bone.offset.m[i] = inverseBind.Float(j, i);
            if (!AreFiniteFloats(bone.offset.m, 16))
            {
                error = "node '" + bone.name + "': its inverse bind matrix is not finite";
                return false;
            }
            // The nearest ancestor that is a joint of the same skin.
            for (int up = nodeParents[size_t(node)]; up >= 0; up = nodeParents[size_t(up)])
            {
                // Nodes between two joints are passed over. The first joint met becomes the
                // parent, while the walk goes on to the root so that depth counts all joint
                // ancestors.
                if (jointOfNode[size_t(up)] >= 0)
                {
                    if (bone.parentBoneIdx < 0)
                        bone.parentBoneIdx = jointOfNode[size_t(up)];
                    ++depth[j];
                }
            }
        }
        std::vector<size_t> order(unordered.size());
        for (size_t j = 0; j < order.size(); ++j)
            order[j] = j;
        // Puts parents ahead of their children, so one forward pass can build up transforms. A
        // skin listing hand, arm, shoulder has depths 2, 1, 0 and comes out as shoulder, arm,
        // hand. The stable sort keeps the skin's order among equal depths.
        std::stable_sort(order.begin(), order.end(), [&depth](size_t a, size_t b) { return depth[a] < depth[b]; });
        bones.clear();
        for (const size_t j : order)
            bones.push_back(unordered[j]);
        return true;
    }

    bool ConvertPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive,
                          const std::vector<BoneRecord>& bones, MeshRecord& mesh, std::string& error)
    {
        // mesh is first written after all checks have passed, so a failure leaves it as it was.
        Attributes a;
        std::vector<uint32_t> indices;
        if (!OpenAttributes(model, primitive, !bones.empty(), a, error) ||
            !ReadIndices(model, primitive, a.position.Count(), indices, error))
            return false;

        std::vector<SourceVertex> vertices(a.position.Count());
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            SourceVertex& v = vertices[i];
            for (int c = 0; c < 3; ++c)
            {
                v.position[c] = a.position.Float(i, c);
                if (a.hasNormal)
                    v.normal[c] = a.normal.Float(i, c);
            }
            for (int c = 0; a.hasTangent && c < 4; ++c)
                v.tangent[c] = a.tangent.Float(i, c);
            for (int c = 0; a.hasUv0 && c < 2; ++c)
                v.uv0[c] = a.uv0.Float(i, c);
            for (int c = 0; a.hasSkin && c < 4; ++c)
            {
                const uint32_t joint = a.joints.Uint(i, c);
                v.weights[c] = a.weights.Float(i, c);
                // Unused influences may hold arbitrary joint numbers, so an out-of-range joint is
                // an error only when its weight is above zero. Otherwise it is stored as joint 0,
                // where the weight gives it no pull.
                if (joint >= bones.size() && v.weights[c] > 0)
                {
                    error = "joint " + std::to_string(joint) + " is out of range";
                    return false;
                }
                v.joints[c] = joint < bones.size() ? uint8_t(joint) : 0;
            }
            if (!IsFinite(v))
            {
                error = "vertex " + std::to_string(i) + " has a value that is not finite";
                return false;
            }
        }
        // Normals come first, because ComputeTangents makes its tangents perpendicular to them.
        if (!a.hasNormal)
            ComputeNormals(vertices, indices);
        if (!a.hasTangent)
            ComputeTangents(vertices, indices, a.hasUv0);

        mesh.bones = bones;
        // Set before StoreIndices, which picks the index width from it.
        mesh.numVertices = uint32_t(vertices.size());
        // The layout depends on whether there are bones, not on hasSkin, so the primitives of a
        // skinned mesh share one layout even if one of them lacks joints or weights.
        mesh.vertices = PackVertices(vertices, CreateStoredLayout(!bones.empty(), false));
        StoreIndices(indices, mesh);
        ComputeBounds(vertices, mesh);
        return true;
    }
}
