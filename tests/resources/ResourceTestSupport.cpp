/*
 * Builds the input of the resource tests in memory and sets up what the loaders need. WriteContent
 * walks a TestContent and appends its fields in a fixed order to one byte vector, which Compress
 * then packs; WriteDds assembles an image file in the same plain-bytes form. Field positions noted
 * on the way let a test patch a chosen value. Compress, GraphicsLayer and EnsureTypesRegistered
 * report failure through REQUIRE, so they have to be called inside a running test case.
 */
#include "ResourceTestSupport.h"

#include <string.h>
#include <algorithm>
#include <meshoptimizer.h>
#include <kgfx/Dds.h>
#include <kgfx/kgfx.h>
#include "KEngine/Compression.h"
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Resources/VertexLayouts.h"

namespace resources_test
{
    namespace
    {
        // Appends values with no padding between them, so a field's position is the number of
        // bytes written before it. The offsets map is borrowed, may be null and has to outlive the
        // writer.
        class ContentWriter
        {
        public:
            explicit ContentWriter(std::map<std::string, size_t>* inOffsets) : offsets(inOffsets) {}

            template <typename T>
            void Put(const T& value, const char* field = nullptr)
            {
                // Noted before the append, so it points at the field's first byte. A name already
                // in the map keeps its position: with two meshes "numIndices" stays that of the
                // first, and a map reused from an earlier call keeps its old entries.
                if (field != nullptr && offsets != nullptr && offsets->count(field) == 0)
                    (*offsets)[field] = bytes.size();
                // Copies the object as it lies in memory, in the machine's byte order. T has to be
                // trivially copyable, and padding inside it would land in the output.
                const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
                bytes.insert(bytes.end(), p, p + sizeof(T));
            }
            void PutString(const std::string& text)
            {
                // Length in bytes first, then the characters without a terminator: "Crate" takes 4
                // + 5 = 9 bytes.
                Put(int32_t(text.size()));
                bytes.insert(bytes.end(), text.begin(), text.end());
            }
            void PutBlock(const std::vector<uint8_t>& block, const char* field)
            {
                // The field name marks the size prefix, not the first byte of the block.
                Put(int32_t(block.size()), field);
                bytes.insert(bytes.end(), block.begin(), block.end());
            }
            void PutMatrix(const ke::Matrix4& m) { Put(m); }

            void PutMesh(const TestMesh& mesh);
            void PutNode(const TestNode& node);

            std::vector<uint8_t> bytes;
            std::map<std::string, size_t>* offsets;
        };

        // Takes the layout from the engine's CreateLayout instead of repeating it, so a change
        // there reaches the test data too. All seven attributes are passed for each vertex, even
        // when the mesh has no bones or lightmap UVs.
        std::vector<uint8_t> PackVertices(const TestMesh& mesh)
        {
            const kgfx::VertexLayout layout = CreateLayout(false, !mesh.bones.empty(), mesh.lightmapUvs);
            std::vector<uint8_t> packed(mesh.vertices.size() * layout.getStride());
            for (size_t i = 0; i < mesh.vertices.size(); ++i)
            {
                const TestVertex& v = mesh.vertices[i];
                const float position[4] = {v.position[0], v.position[1], v.position[2], 1.0f};
                const float normal[4] = {0.5f, 0.5f, 1.0f, 0.0f};
                const float tangent[4] = {1.0f, 0.5f, 0.5f, 1.0f};
                const float uv0[4] = {v.uv0[0], v.uv0[1], 0, 0};
                const float uv1[4] = {v.uv1[0], v.uv1[1], 0, 0};
                const float joints[4] = {float(v.joints[0]), float(v.joints[1]), float(v.joints[2]), float(v.joints[3])};
                // The first joint gets the full weight, so the other three joint indices have no
                // influence.
                const float weights[4] = {1.0f, 0.0f, 0.0f, 0.0f};
                uint32_t index = uint32_t(i);
                kgfx::vertexPack(position, false, kgfx::Attrib::Position, layout, packed.data(), index);
                kgfx::vertexPack(normal, false, kgfx::Attrib::Normal, layout, packed.data(), index);
                kgfx::vertexPack(tangent, false, kgfx::Attrib::Tangent, layout, packed.data(), index);
                kgfx::vertexPack(uv0, false, kgfx::Attrib::TexCoord0, layout, packed.data(), index);
                kgfx::vertexPack(uv1, false, kgfx::Attrib::TexCoord1, layout, packed.data(), index);
                kgfx::vertexPack(joints, false, kgfx::Attrib::Indices, layout, packed.data(), index);
                kgfx::vertexPack(weights, false, kgfx::Attrib::Weight, layout, packed.data(), index);
            }
            return packed;
        }

        // An empty index or vertex list leaves out its whole block, size prefix included, so only
        // the count of 0 tells that it is absent. bytesPerIndex is stored but does not change the
        // encoding, which takes the 32-bit indices either way.
        void ContentWriter::PutMesh(const TestMesh& mesh)
        {
            PutString(mesh.name);
            Put(mesh.bytesPerIndex, "bytesPerIndex");
            Put(int32_t(mesh.indices.size()), "numIndices");
            Put(int32_t(mesh.vertices.size()), "numVertices");
            if (!mesh.indices.empty())
            {
                // The bound is the worst case; the encoder returns the bytes it used and the
                // resize cuts off the rest. This meshoptimizer codec takes triangle lists, so the
                // index count has to be a multiple of 3.
                std::vector<uint8_t> encoded(meshopt_encodeIndexBufferBound(mesh.indices.size(), mesh.vertices.size()));
                encoded.resize(meshopt_encodeIndexBuffer(encoded.data(), encoded.size(), mesh.indices.data(),
                                                         mesh.indices.size()));
                PutBlock(encoded, "indicesBufferSize");
            }
            if (!mesh.vertices.empty())
            {
                const std::vector<uint8_t> packed = PackVertices(mesh);
                // Gives back the layout's stride, as packed holds exactly one stride per vertex.
                const size_t stride = packed.size() / mesh.vertices.size();
                std::vector<uint8_t> encoded(meshopt_encodeVertexBufferBound(mesh.vertices.size(), stride));
                encoded.resize(meshopt_encodeVertexBuffer(encoded.data(), encoded.size(), packed.data(),
                                                          mesh.vertices.size(), stride));
                PutBlock(encoded, "verticesBufferSize");
            }
            Put(int32_t(mesh.bones.size()), "numBones");
            for (const TestBone& bone : mesh.bones)
            {
                PutString(bone.name);
                Put(bone.idx, "boneIdx");
                Put(bone.parentBoneIdx, "parentBoneIdx");
                PutMatrix(bone.offset);
                PutMatrix(bone.initialLocal);
            }
            Put(uint8_t(mesh.lightmapUvs ? 1 : 0));
            // These three values exist only after a flag of 1; after a 0 the bounds follow
            // directly.
            if (mesh.lightmapUvs)
            {
                Put(0.5f);
                Put(int32_t(64));
                Put(int32_t(32));
            }
            for (float f : mesh.aabb)
                Put(f);
            for (float f : mesh.sphere)
                Put(f);
        }

        // Writes a node before its children, depth first. The child count is all that marks where
        // a level ends, and the first "meshIdx" noted is the root's.
        void ContentWriter::PutNode(const TestNode& node)
        {
            Put(node.meshIdx, "meshIdx");
            PutMatrix(node.matrix);
            Put(node.materialIndex);
            Put(int32_t(node.children.size()), "numChildren");
            for (const TestNode& child : node.children)
                PutNode(child);
        }
    }

    // The order is meshes, animations, node tree, textures, materials, and the tree has no count
    // because there is one root. In the sample content "numMeshes" lies at 1, after the leading
    // byte, and "bytesPerIndex" at 14: 1 + 4 for the count + 4 for the name's length + 5 for
    // "Crate".
    std::vector<uint8_t> WriteContent(const TestContent& content, std::map<std::string, size_t>* offsets)
    {
        ContentWriter out(offsets);
        out.Put(uint8_t(0));
        out.Put(int32_t(content.meshes.size()), "numMeshes");
        for (const TestMesh& mesh : content.meshes)
            out.PutMesh(mesh);
        out.Put(int32_t(content.animations.size()), "numAnimations");
        for (const TestAnimation& animation : content.animations)
        {
            out.PutString(animation.name);
            out.Put(int32_t(animation.channels.size()), "numChannels");
            for (const TestChannel& channel : animation.channels)
            {
                out.PutString(channel.boneName);
                out.Put(int32_t(channel.keys.size()), "numKeyframes");
                for (const TestKeyframe& key : channel.keys)
                    out.Put(key);
            }
        }
        out.PutNode(content.root);
        out.Put(int32_t(content.textures.size()), "numTextures");
        for (const auto& [name, yaml] : content.textures)
        {
            out.PutString(name);
            out.PutString(yaml);
        }
        out.Put(int32_t(content.materials.size()), "numMaterials");
        for (const auto& [name, yaml] : content.materials)
        {
            out.PutString(name);
            out.PutString(yaml);
        }
        return out.bytes;
    }

    BinaryBuffer Compress(const std::vector<uint8_t>& content)
    {
        BinaryBuffer plain;
        plain.Write(content.data(), content.size());
        BinaryBuffer packed;
        REQUIRE(Compression::Compress(plain, packed));
        return packed;
    }

    TestContent MakeSampleContent()
    {
        TestContent content;
        TestMesh crate;
        crate.name = "Crate";
        for (int i = 0; i < 4; ++i)
        {
            TestVertex v;
            // Bit 0 of i picks the column and bit 1 the row: vertex 3 lies at (1.25, -0.5, 0.3).
            v.position[0] = float(i & 1) * 1.25f;
            v.position[1] = float(i >> 1) * -0.5f;
            v.position[2] = 0.1f * float(i);
            v.uv0[0] = float(i & 1);
            v.uv0[1] = float(i >> 1);
            crate.vertices.push_back(v);
        }
        crate.indices = {0, 1, 2, 2, 1, 3};
        content.meshes.push_back(crate);

        TestMesh arm = crate;
        arm.name = "Arm";
        arm.bytesPerIndex = 4;
        arm.lightmapUvs = true;
        for (size_t i = 0; i < arm.vertices.size(); ++i)
        {
            arm.vertices[i].joints[0] = uint8_t(i % 2);
            arm.vertices[i].uv1[0] = 0.25f * float(i);
        }
        // Through Root, Hand starts 1 + 1 = 2 above the origin, and its offset of -2 cancels that.
        TestBone root{"Root", 0, -1, ke::Matrix4::Identity(), Translation(0, 1, 0)};
        TestBone hand{"Hand", 1, 0, Translation(0, -2, 0), Translation(0, 1, 0)};
        arm.bones = {root, hand};
        content.meshes.push_back(arm);

        // Takes Hand from y = 1, its initial local position, to y = 3 and doubles its scale, while
        // the rotation stays the identity quaternion.
        TestAnimation wave{"Wave", {}};
        wave.channels.push_back({"Hand", {{0.0f, {0, 1, 0}, {0, 0, 0, 1}, {1, 1, 1}},
                                          {1.0f, {0, 3, 0}, {0, 0, 0, 1}, {2, 2, 2}}}});
        content.animations.push_back(wave);

        content.root.matrix = Translation(5, 0, 0);
        TestNode crateNode;
        crateNode.meshIdx = 0;
        crateNode.materialIndex = 0;
        TestNode armNode;
        armNode.meshIdx = 1;
        armNode.matrix = Translation(0, 0, 2);
        TestNode emptyChild;
        emptyChild.meshIdx = 7;  // outside the meshes: no mesh
        // Nodes are held by value, so the child has to be added before armNode is copied into the
        // root below.
        armNode.children.push_back(emptyChild);
        content.root.children = {crateNode, armNode};

        content.textures.push_back({"albedo", "wrapMode: 1\nsamplingMode: 1\nflags: 16\n"});
        content.textures.push_back({"plain", ""});
        content.materials.push_back({"Wood", "color: [1, 0.5, 0.25, 1]\n"});
        return content;
    }

    std::vector<uint8_t> WriteDds(TextureFormat format, uint32_t width, uint32_t height, uint32_t mipCount,
                                  bool isCubemap)
    {
        const bool legacyRgba = format == TextureFormat::RGBA8;
        const bool legacyBc1 = format == TextureFormat::BC1;
        // 4 bytes of magic and 124 of header, plus 20 for the DX10 part when the format has no
        // legacy description here.
        const size_t headerBytes = 128 + (legacyRgba || legacyBc1 ? 0 : 20);
        std::vector<uint8_t> out(headerBytes, 0);
        // Writes in the machine's byte order, which has to be little-endian to match DDS.
        auto put = [&out](size_t at, uint32_t value) { memcpy(out.data() + at, &value, 4); };
        put(0, 0x20534444);
        put(4, 124);
        put(8, 0x1 | 0x2 | 0x4 | 0x1000 | (mipCount > 1 ? 0x20000 : 0));
        put(12, height);
        put(16, width);
        put(28, mipCount);
        put(76, 32);
        if (legacyRgba)
        {
            put(80, 0x40 | 0x1);
            put(88, 32);
            put(92, 0x000000ff);
            put(96, 0x0000ff00);
            put(100, 0x00ff0000);
            put(104, 0xff000000);
        }
        else
        {
            put(80, 0x4);
            put(84, legacyBc1 ? 0x31545844 /* DXT1 */ : 0x30315844 /* DX10 */);
        }
        put(108, 0x1000);
        put(112, isCubemap ? 0x200 | 0xfc00 : 0);
        if (!legacyRgba && !legacyBc1)
        {
            // Only RGBA16F has its number here and other formats on this path are written as 0, so
            // the formats to ask for are RGBA8, BC1 and RGBA16F.
            put(128, format == TextureFormat::RGBA16F ? 10 : 0);
            put(132, 3);
            put(136, isCubemap ? 0x4 : 0);
            put(140, 1);
        }
        // Each face stores its whole mip chain before the next face starts, as DDS lays it out.
        // Sides stop at 1: an 8 x 4 image with 4 levels gives 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
        for (uint32_t face = 0; face < (isCubemap ? 6u : 1u); ++face)
            for (uint32_t mip = 0; mip < mipCount; ++mip)
            {
                const size_t bytes = kgfx::ddsSurfaceBytes(kgfx::TextureFormat::Enum(format), std::max(width >> mip, 1u),
                                                            std::max(height >> mip, 1u));
                for (size_t i = 0; i < bytes; ++i)
                    out.push_back(uint8_t(i * 7 + mip + face));
            }
        return out;
    }

    GraphicsLayer::GraphicsLayer(bool halfAttributes)
    {
        kgfx::Init init;
        init.type = kgfx::RendererType::Noop;
        if (!halfAttributes)
            init.capabilities = ~KGFX_CAPS_VERTEX_ATTRIB_HALF;
        started = kgfx::init(init);
        REQUIRE(started);
    }

    // Declare the layer ahead of any texture in a test: locals are destroyed in reverse order, so
    // the textures go while the layer still runs.
    GraphicsLayer::~GraphicsLayer()
    {
        if (started)
            kgfx::shutdown();
    }

    void EnsureTypesRegistered()
    {
        // The local static runs Init on the first call only. A false result is remembered, so
        // later callers fail at the REQUIRE as well.
        static bool registered = GameLibraryStaticStorage::Get().Init();
        REQUIRE(registered);
    }

    ke::Matrix4 Translation(float x, float y, float z)
    {
        ke::Matrix4 m = ke::Matrix4::Identity();
        m(12) = x;
        m(13) = y;
        m(14) = z;
        return m;
    }

    // The level has to match exactly, the text only in part; an empty part matches any message of
    // that level.
    bool HasMessage(const CaptureSink& sink, LogLevel level, const std::string& part)
    {
        for (const CaptureSink::Message& message : sink.messages)
            if (message.level == level && message.text.find(part) != std::string::npos)
                return true;
        return false;
    }
}
