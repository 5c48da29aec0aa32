/*
 * Turns a model into one flat byte stream in a fixed order: physics flag, meshes, optional
 * collision block, animations, node tree, textures, materials. WriteContent drives the sequence
 * and puts an int32 count before each of its lists; nothing in the stream is tagged, so a change
 * of order or field width here needs the same change in whatever reads it. WriteMesh checks a mesh
 * before encoding it, and the collision step relies on those checks having passed. Both public
 * functions share WriteContent and differ only in the compression at the end.
 */
#include "MeshAssetWriter.h"

#include "VertexFormat.h"

#include "KEngine/BinaryBuffer.h"
#include "KEngine/Compression.h"
#include "KEngine/Physics/MeshShapeRecord.h"

#include <meshoptimizer.h>

#include <climits>

namespace kconvert
{
    namespace
    {
        // Copies the object's bytes as they lie in memory, so T must be trivially copyable and its
        // layout becomes part of the format. The argument's type sets the stored width, which is
        // why callers cast sizes to int32_t and flags to uint8_t.
        template<typename T>
        void Put(BinaryBuffer& out, const T& value)
        {
            out.Write(reinterpret_cast<const uint8_t*>(&value), sizeof(T));
        }

        // Length first, then the characters with no terminator: "abc" takes 4 + 3 = 7 bytes, an
        // empty string just the 4 of its length.
        void PutString(BinaryBuffer& out, const std::string& text)
        {
            Put(out, int32_t(text.size()));
            out.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        }

        // The byte length is stored because an encoded size cannot be worked out from the index or
        // vertex count.
        void PutBlock(BinaryBuffer& out, const std::vector<uint8_t>& bytes)
        {
            Put(out, int32_t(bytes.size()));
            out.Write(bytes.data(), bytes.size());
        }

        bool EncodeIndices(const MeshRecord& mesh, std::vector<uint8_t>& encoded, std::string& error)
        {
            const uint32_t count = mesh.NumIndices();
            // The size test has to come before the loop, which reads every index through
            // mesh.Index. For example, 6 indices of 2 bytes need exactly 12 bytes.
            if (count % 3 != 0 || mesh.indices.size() != size_t(count) * size_t(mesh.bytesPerIndex))
            {
                error = "mesh '" + mesh.name + "': the indices are no triangle list";
                return false;
            }
            // Widening to unsigned int lets one encoder call serve both index sizes; bytesPerIndex
            // is stored apart, so the original width is not lost.
            std::vector<unsigned int> indices(count);
            for (uint32_t i = 0; i < count; ++i)
            {
                indices[i] = mesh.Index(i);
                if (indices[i] >= mesh.numVertices)
                {
                    error = "mesh '" + mesh.name + "': index " + std::to_string(indices[i]) + " is out of range";
                    return false;
                }
            }
            // The first resize reserves the encoder's worst case, the second trims to the bytes it
            // really produced.
            encoded.resize(meshopt_encodeIndexBufferBound(count, mesh.numVertices));
            encoded.resize(meshopt_encodeIndexBuffer(encoded.data(), encoded.size(), indices.data(), count));
            return !encoded.empty();
        }

        bool EncodeVertices(const MeshRecord& mesh, std::vector<uint8_t>& encoded, std::string& error)
        {
            // The stride is not stored. It follows from whether the mesh has bones and lightmap
            // UVs, and both facts come later in the stream than the vertex block, so a reader must
            // keep the block until it knows them.
            const size_t stride = CreateStoredLayout(!mesh.bones.empty(), mesh.hasLightmapUvs).getStride();
            if (mesh.vertices.size() != stride * mesh.numVertices)
            {
                error = "mesh '" + mesh.name + "': the vertex data does not match its layout";
                return false;
            }
            encoded.resize(meshopt_encodeVertexBufferBound(mesh.numVertices, stride));
            encoded.resize(meshopt_encodeVertexBuffer(encoded.data(), encoded.size(), mesh.vertices.data(),
                                                      mesh.numVertices, stride));
            return !encoded.empty();
        }

        bool WriteMesh(BinaryBuffer& out, const MeshRecord& mesh, std::string& error)
        {
            // Counts are stored as int32_t, hence the INT_MAX limit. A 2-byte index reaches 0 to
            // 65535, so 65536 vertices is the most such a mesh can address.
            if ((mesh.bytesPerIndex != 2 && mesh.bytesPerIndex != 4) || mesh.numVertices > uint32_t(INT_MAX) ||
                (mesh.bytesPerIndex == 2 && mesh.numVertices > 65536))
            {
                error = "mesh '" + mesh.name + "': unsupported index size or vertex count";
                return false;
            }
            PutString(out, mesh.name);
            Put(out, mesh.bytesPerIndex);
            Put(out, int32_t(mesh.NumIndices()));
            Put(out, int32_t(mesh.numVertices));
            std::vector<uint8_t> encoded;
            // With a count of zero the block is left out entirely, including its length; the
            // counts written just before tell a reader whether to expect one.
            if (mesh.NumIndices() != 0)
            {
                if (!EncodeIndices(mesh, encoded, error))
                    return false;
                PutBlock(out, encoded);
            }
            if (mesh.numVertices != 0)
            {
                if (!EncodeVertices(mesh, encoded, error))
                    return false;
                PutBlock(out, encoded);
            }
            Put(out, int32_t(mesh.bones.size()));
            for (const BoneRecord& bone : mesh.bones)
            {
                PutString(out, bone.name);
                Put(out, bone.idx);
                Put(out, bone.parentBoneIdx);
                Put(out, bone.offset);
                Put(out, bone.initialLocal);
            }
            Put(out, uint8_t(mesh.hasLightmapUvs ? 1 : 0));
            if (mesh.hasLightmapUvs)
            {
                Put(out, mesh.bakedLightmapUvsScale);
                Put(out, mesh.lightmapUvSize);
            }
            Put(out, mesh.aabb);
            Put(out, mesh.boundingSphere);
            return true;
        }

        // The mesh's positions and triangles as the collision record stores them; the indices were
        // checked when the mesh was written.
        MeshTriangles CollisionTriangles(const MeshRecord& mesh)
        {
            // Must be the same layout EncodeVertices checked the data against, or positions would
            // be fetched from wrong offsets.
            const kgfx::VertexLayout layout = CreateStoredLayout(!mesh.bones.empty(), mesh.hasLightmapUvs);
            MeshTriangles triangles;
            triangles.vertices.resize(size_t(mesh.numVertices) * 3);
            for (uint32_t i = 0; i < mesh.numVertices; ++i)
            {
                // Unpacking yields four components and the record takes three: vertex 2 fills
                // floats 6 to 8.
                float position[4];
                kgfx::vertexUnpack(position, kgfx::Attrib::Position, layout, mesh.vertices.data(), i);
                memcpy(&triangles.vertices[size_t(i) * 3], position, 3 * sizeof(float));
            }
            triangles.indices.resize(mesh.NumIndices());
            for (uint32_t i = 0; i < mesh.NumIndices(); ++i)
                triangles.indices[i] = mesh.Index(i);
            return triangles;
        }

        // The header call is given no mesh count, so records belong to meshes purely by order.
        // Each is preceded by a byte of 1, and a mesh must not be skipped here without breaking
        // that pairing.
        void WriteCollisionBlock(BinaryBuffer& out, const std::vector<MeshRecord>& meshes)
        {
            MeshShapeRecord::WriteBlockHeader(out);
            for (const MeshRecord& mesh : meshes)
            {
                Put(out, uint8_t(1));
                MeshShapeRecord::Write(out, CollisionTriangles(mesh));
            }
        }

        // Writes a node before its children, depth first. The child count alone marks where a
        // subtree ends: a root with two leaves gives the counts 2, 0, 0. Recursion goes as deep as
        // the tree.
        void WriteNode(BinaryBuffer& out, const NodeRecord& node)
        {
            Put(out, node.meshIdx);
            Put(out, node.localTransform);
            Put(out, node.materialIndex);
            Put(out, int32_t(node.children.size()));
            for (const NodeRecord& child : node.children)
                WriteNode(out, child);
        }

        // On false, out holds a partly written stream; both callers then drop their local buffer.
        bool WriteContent(const MeshAssetContent& content, BinaryBuffer& out, std::string& error)
        {
            Put(out, uint8_t(content.precalculatePhysics ? 1 : 0));  // hasPhysicsData
            Put(out, int32_t(content.meshes.size()));
            for (const MeshRecord& mesh : content.meshes)
                if (!WriteMesh(out, mesh, error))
                    return false;
            // Has to stay after the mesh loop, since CollisionTriangles reads vertices and indices
            // without checking sizes itself.
            if (content.precalculatePhysics)
                WriteCollisionBlock(out, content.meshes);
            Put(out, int32_t(content.animations.size()));
            for (const AnimationRecord& animation : content.animations)
            {
                PutString(out, animation.name);
                Put(out, int32_t(animation.channels.size()));
                for (const AnimationChannel& channel : animation.channels)
                {
                    PutString(out, channel.boneName);
                    Put(out, int32_t(channel.keyframes.size()));
                    // The keyframes go out as one raw array, so changing Keyframe's members or
                    // their order changes the file format.
                    out.Write(reinterpret_cast<const uint8_t*>(channel.keyframes.data()),
                              channel.keyframes.size() * sizeof(Keyframe));
                }
            }
            WriteNode(out, content.rootNode);
            Put(out, int32_t(content.textures.size()));
            for (const TextureRecord& texture : content.textures)
            {
                PutString(out, texture.name);
                PutString(out, texture.metaYaml);
            }
            Put(out, int32_t(content.materials.size()));
            for (const MaterialRecord& material : content.materials)
            {
                PutString(out, material.name);
                PutString(out, material.yaml);
            }
            return true;
        }
    }

    bool WriteMeshAssetContent(const MeshAssetContent& content, std::vector<uint8_t>& out, std::string& error)
    {
        BinaryBuffer buffer;
        if (!WriteContent(content, buffer, error))
            return false;
        const ke::vector<uint8_t>& data = buffer.GetData();
        // Reached only on success, so a failed write leaves the caller's out as it was.
        out.assign(data.begin(), data.end());
        return true;
    }

    bool WriteMeshAssetFile(const MeshAssetContent& content, std::vector<uint8_t>& out, std::string& error)
    {
        BinaryBuffer buffer;
        if (!WriteContent(content, buffer, error))
            return false;
        // Compression works in place: the bytes fetched from the same buffer below are the
        // envelope, no longer the plain content.
        if (!Compression::Compress(buffer))
        {
            error = "the model does not compress";
            return false;
        }
        const ke::vector<uint8_t>& data = buffer.GetData();
        out.assign(data.begin(), data.end());
        return true;
    }
}
