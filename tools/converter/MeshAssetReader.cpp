/*
 * Turns the stored bytes of a model back into MeshAssetContent, reading fields strictly in stored
 * order. The file entry point decompresses the envelope and hands the plain bytes to the content
 * entry point, which walks meshes, an optional collision block, animations, the node tree,
 * textures and materials. One ContentReader is passed through the walk and holds the read position
 * and the first error. Each step returns false on failure and its caller returns at once, since
 * after a failed read the position no longer matches a known field.
 */
#include "MeshAssetReader.h"

#include "VertexFormat.h"

#include "KEngine/BinaryBuffer.h"
#include "KEngine/Compression.h"
#include "KEngine/Physics/MeshShapeRecord.h"

#include <meshoptimizer.h>

#include <cmath>

namespace kconvert
{
    namespace
    {
        // Bounds the recursion of ReadNode, so that a deeply nested file ends in an error and not
        // in an exhausted stack. The root has depth 0, so depth 256 is still accepted.
        constexpr int kMaxNodeDepth = 256;
        // As the engine's reader: meshoptimizer streams shrink constant data to about
        // 1/64 of its size, so a count promising far more from a short stream is a lie.
        constexpr size_t kMaxExpansion = 1024;
        // 1 GiB, applied separately to the vertices and to the indices of a mesh, before their
        // buffers are allocated.
        constexpr size_t kMaxDecodedBytes = size_t(1) << 30;

        // Checked reads over the content; the first failure is kept.
        class ContentReader
        {
        public:
            // The reader works on its own copy of the range, so the caller's bytes need not
            // outlive the constructor.
            ContentReader(const uint8_t* data, size_t size)
                : m_buffer(ke::vector<uint8_t>(data, data + size))
            {
            }

            bool Failed() const { return !m_error.empty(); }
            const std::string& Error() const { return m_error; }

            // The result is false in every case, which lets callers write "return Fail(...)" or
            // "Read(...) || Fail(...)".
            bool Fail(const std::string& what)
            {
                // An outer step may report a failure again in broader words; the message nearest
                // to the cause stays.
                if (m_error.empty())
                    m_error = what + " at byte " + std::to_string(m_buffer.GetReadOffset());
                return false;
            }

            // Reads the raw bytes of T, including whole structs and arrays such as Matrix4 or
            // aabb, so the type of the argument decides how far the position moves. Changing a
            // record's field type changes the format that is read.
            template<typename T>
            bool Get(T& value, const char* what)
            {
                return m_buffer.Read(value) || Fail(std::string("truncated ") + what);
            }

            // A count that is not negative and whose items, each at least
            // minItemBytes long, can fit in what is left.
            bool GetCount(int32_t& count, size_t minItemBytes, const char* what)
            {
                if (!Get(count, what))
                    return false;
                // The sign is tested first because a negative count would become a huge size_t.
                // Dividing what is left avoids a product that could overflow: with 100 bytes left
                // and items of at least 12, 100 / 12 = 8, so 8 passes and 9 fails. A minItemBytes
                // of 0 checks the sign only.
                if (count < 0 || (minItemBytes != 0 && size_t(count) > m_buffer.GetSizeToReadLeft() / minItemBytes))
                    return Fail(std::string("bad ") + what + " " + std::to_string(count));
                return true;
            }

            // The collision block after the meshes: its header and one valid record per set flag.
            bool GetCollisionBlock(size_t meshCount)
            {
                ke::string error;
                if (!MeshShapeRecord::ReadBlockHeader(m_buffer, error))
                    return Fail(std::string("bad collision block: ") + error.c_str());
                for (size_t i = 0; i < meshCount; ++i)
                {
                    uint8_t hasShape = 0;
                    if (!Get(hasShape, "collision flag"))
                        return false;
                    // The decoded triangles are dropped after each turn. Reading them checks the
                    // record and moves the position to the next mesh's flag; the content itself
                    // keeps only precalculatePhysics.
                    MeshTriangles triangles;
                    bool bufferBroken = false;
                    if (hasShape != 0 && !MeshShapeRecord::Read(m_buffer, triangles, error, bufferBroken))
                        return Fail(std::string("bad collision record: ") + error.c_str());
                }
                return true;
            }

            bool GetString(std::string& text, const char* what)
            {
                // A string is an int32 byte length followed by that many bytes. The length is
                // checked against the remaining data before the resize, so a false length cannot
                // cause a large allocation.
                int32_t length = 0;
                if (!GetCount(length, 1, what))
                    return false;
                text.resize(size_t(length));
                return m_buffer.Read(reinterpret_cast<uint8_t*>(text.data()), text.size()) || Fail(what);
            }

            bool GetBytes(std::vector<uint8_t>& bytes, const char* what)
            {
                int32_t length = 0;
                if (!GetCount(length, 1, what))
                    return false;
                bytes.resize(size_t(length));
                return m_buffer.Read(bytes.data(), bytes.size()) || Fail(what);
            }

        private:
            BinaryBuffer m_buffer;
            // Empty means that nothing has failed yet.
            std::string m_error;
        };

        bool ReadMesh(ContentReader& in, MeshRecord& mesh)
        {
            int32_t numIndices = 0, numVertices = 0;
            // These counts describe decoded elements, which can outnumber the bytes of their
            // compressed streams, hence no minimum size here. They are checked against the stream
            // sizes further down.
            if (!in.GetString(mesh.name, "mesh name") || !in.Get(mesh.bytesPerIndex, "bytesPerIndex") ||
                !in.GetCount(numIndices, 0, "numIndices") || !in.GetCount(numVertices, 0, "numVertices"))
                return false;
            // Must come before any use of the width: MeshRecord::Index treats every value other
            // than 4 as 2.
            if (mesh.bytesPerIndex != 2 && mesh.bytesPerIndex != 4)
                return in.Fail("bad bytesPerIndex " + std::to_string(mesh.bytesPerIndex));
            if (numIndices % 3 != 0)
                return in.Fail("numIndices " + std::to_string(numIndices) + " is no triangle list");
            std::vector<uint8_t> encodedIndices, encodedVertices;
            // A count of zero has no stream at all, not even a length field. Reading one anyway
            // would consume the bone count that follows.
            if ((numIndices != 0 && !in.GetBytes(encodedIndices, "index stream")) ||
                (numVertices != 0 && !in.GetBytes(encodedVertices, "vertex stream")))
                return false;

            int32_t numBones = 0;
            // The smallest possible bone: an empty name's length field, two indices and two
            // matrices, 12 + 128 = 140 bytes.
            constexpr size_t kBoneBytes = 4 + 4 + 4 + 2 * sizeof(Matrix4);
            if (!in.GetCount(numBones, kBoneBytes, "numBones"))
                return false;
            mesh.bones.resize(size_t(numBones));
            for (BoneRecord& bone : mesh.bones)
            {
                if (!in.GetString(bone.name, "bone name") || !in.Get(bone.idx, "bone idx") ||
                    !in.Get(bone.parentBoneIdx, "parentBoneIdx") || !in.Get(bone.offset, "bone offset") ||
                    !in.Get(bone.initialLocal, "bone initialLocal"))
                    return false;
                // A parent of -1 marks a bone without a parent; other values have to lie within
                // this mesh's bones.
                if (bone.idx < 0 || bone.idx >= numBones || bone.parentBoneIdx < -1 || bone.parentBoneIdx >= numBones)
                    return in.Fail("bone '" + bone.name + "' has an index out of range");
            }
            uint8_t lightmap = 0;
            if (!in.Get(lightmap, "importLightmapUvs"))
                return false;
            mesh.hasLightmapUvs = lightmap != 0;
            // The scale and size are stored only when the flag is set; otherwise the record keeps
            // its defaults.
            if (mesh.hasLightmapUvs &&
                (!in.Get(mesh.bakedLightmapUvsScale, "bakedLightmapUvsScale") || !in.Get(mesh.lightmapUvSize, "lightmapUvSize")))
                return false;
            if (!in.Get(mesh.aabb, "aabb") || !in.Get(mesh.boundingSphere, "boundingSphere"))
                return false;

            // The stride is not stored but follows from the presence of bones and lightmap UVs, so
            // decoding has to wait until both are known. It must agree with the layout the
            // vertices were encoded with.
            const size_t stride = CreateStoredLayout(numBones > 0, mesh.hasLightmapUvs).getStride();
            const size_t vertexBytes = stride * size_t(numVertices);
            // A 100-byte stream may claim at most 102400 decoded bytes, which at a stride of 32
            // would be 3200 vertices. With no vertices both sides are 0 and the check passes.
            if (vertexBytes > kMaxDecodedBytes || vertexBytes > encodedVertices.size() * kMaxExpansion)
                return in.Fail("mesh '" + mesh.name + "': " + std::to_string(numVertices) +
                               " vertices do not fit the vertex stream");
            // The index codec spends at least one byte a triangle.
            if (size_t(numIndices) * size_t(mesh.bytesPerIndex) > kMaxDecodedBytes ||
                size_t(numIndices / 3) > encodedIndices.size())
                return in.Fail("mesh '" + mesh.name + "': " + std::to_string(numIndices) +
                               " indices do not fit the index stream");
            mesh.numVertices = uint32_t(numVertices);
            // The decoders write into memory supplied by the caller, so both buffers get their
            // full size first.
            mesh.vertices.assign(stride * size_t(numVertices), 0);
            mesh.indices.assign(size_t(numIndices) * size_t(mesh.bytesPerIndex), 0);
            // meshoptimizer's decoders return 0 on success. Empty meshes skip the call, having no
            // stream to decode.
            if (numVertices != 0 && meshopt_decodeVertexBuffer(mesh.vertices.data(), size_t(numVertices), stride,
                                                               encodedVertices.data(), encodedVertices.size()) != 0)
                return in.Fail("mesh '" + mesh.name + "': the vertex stream does not decode");
            if (numIndices != 0 && meshopt_decodeIndexBuffer(mesh.indices.data(), size_t(numIndices),
                                                             size_t(mesh.bytesPerIndex), encodedIndices.data(),
                                                             encodedIndices.size()) != 0)
                return in.Fail("mesh '" + mesh.name + "': the index stream does not decode");
            // A stream can decode well and still name vertices that do not exist, so every index
            // is compared with the vertex count. A mesh with indices but no vertices fails here
            // too.
            for (uint32_t i = 0; i < uint32_t(numIndices); ++i)
                if (mesh.Index(i) >= mesh.numVertices)
                    return in.Fail("mesh '" + mesh.name + "': index " + std::to_string(mesh.Index(i)) + " is out of range");
            return true;
        }

        bool ReadAnimation(ContentReader& in, AnimationRecord& animation)
        {
            int32_t numChannels = 0;
            // A channel takes at least 8 bytes: the length of its bone name and its keyframe
            // count.
            if (!in.GetString(animation.name, "animation name") || !in.GetCount(numChannels, 8, "channel count"))
                return false;
            animation.channels.resize(size_t(numChannels));
            for (AnimationChannel& channel : animation.channels)
            {
                int32_t numKeyframes = 0;
                if (!in.GetString(channel.boneName, "channel bone name") ||
                    !in.GetCount(numKeyframes, sizeof(Keyframe), "numKeyframes"))
                    return false;
                channel.keyframes.resize(size_t(numKeyframes));
                for (Keyframe& keyframe : channel.keyframes)
                    if (!in.Get(keyframe, "keyframe"))
                        return false;
            }
            return true;
        }

        // Reads depth first: a node's own fields, its child count, then each child with its entire
        // subtree before the next sibling.
        bool ReadNode(ContentReader& in, NodeRecord& node, int depth)
        {
            // A node without children takes 4 + 64 + 4 + 4 = 76 bytes, which limits the child
            // count before the vector is resized.
            constexpr size_t kNodeBytes = 4 + sizeof(Matrix4) + 4 + 4;
            int32_t numChildren = 0;
            if (depth > kMaxNodeDepth)
                return in.Fail("the node tree is too deep");
            if (!in.Get(node.meshIdx, "meshIdx") || !in.Get(node.localTransform, "node matrix") ||
                !in.Get(node.materialIndex, "materialIndex") || !in.GetCount(numChildren, kNodeBytes, "numChildren"))
                return false;
            // Any bit pattern reads as a float, so NaN and infinity have to be refused explicitly.
            for (const float value : node.localTransform.m)
                if (!std::isfinite(value))
                    return in.Fail("a node matrix that is not finite");
            node.children.resize(size_t(numChildren));
            for (NodeRecord& child : node.children)
                if (!ReadNode(in, child, depth + 1))
                    return false;
            return true;
        }

        bool ReadContent(ContentReader& in, MeshAssetContent& content)
        {
            uint8_t hasPhysicsData = 0;
            int32_t count = 0;
            // The physics flag precedes the meshes, but the block it announces follows them.
            if (!in.Get(hasPhysicsData, "hasPhysicsData") || !in.GetCount(count, 12, "numMeshes"))
                return false;
            content.meshes.resize(size_t(count));
            for (MeshRecord& mesh : content.meshes)
                if (!ReadMesh(in, mesh))
                    return false;
            content.precalculatePhysics = hasPhysicsData != 0;
            // The block has one flag per mesh and no count that is read here, so the number of
            // meshes just read drives the loop.
            if (content.precalculatePhysics && !in.GetCollisionBlock(content.meshes.size()))
                return false;
            if (!in.GetCount(count, 8, "numAnimations"))
                return false;
            content.animations.resize(size_t(count));
            for (AnimationRecord& animation : content.animations)
                if (!ReadAnimation(in, animation))
                    return false;
            // There is exactly one root, stored without a count. The 8 for textures, and for
            // materials below, is two string length fields.
            if (!ReadNode(in, content.rootNode, 0) || !in.GetCount(count, 8, "numTextures"))
                return false;
            content.textures.resize(size_t(count));
            for (TextureRecord& texture : content.textures)
                if (!in.GetString(texture.name, "texture name") || !in.GetString(texture.metaYaml, "texture meta"))
                    return false;
            if (!in.GetCount(count, 8, "numMaterials"))
                return false;
            content.materials.resize(size_t(count));
            for (MaterialRecord& material : content.materials)
                if (!in.GetString(material.name, "material name") || !in.GetString(material.yaml, "material text"))
                    return false;
            return true;
        }
    }

    bool ReadMeshAssetContent(const uint8_t* data, size_t size, MeshAssetContent& content, std::string& error)
    {
        ContentReader in(data, size);
        // Clears what an earlier read left behind. After a failure the content may be partly
        // filled, so use it only when the result is true; error is written only on failure.
        content = MeshAssetContent();
        if (ReadContent(in, content))
            return true;
        error = in.Error();
        return false;
    }

    bool ReadMeshAssetFile(const uint8_t* data, size_t size, MeshAssetContent& content, std::string& error)
    {
        // Decompress replaces the buffer's bytes in place, so it needs a copy of the input. The
        // plain bytes belong to this local buffer, which lives until the content has been read.
        BinaryBuffer buffer(ke::vector<uint8_t>(data, data + size));
        if (!Compression::Decompress(buffer))
        {
            error = "the model file is not a valid compressed buffer";
            return false;
        }
        const ke::vector<uint8_t>& plain = buffer.GetData();
        return ReadMeshAssetContent(plain.data(), plain.size(), content, error);
    }
}
