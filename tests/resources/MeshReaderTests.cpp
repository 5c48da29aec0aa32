/*
 * Tests the reader of converted models without an asset database. WriteContent turns a TestContent
 * description into bytes, and these go to ReadMeshAssetContent directly or, wrapped in LZ4, to
 * ReadMeshAssetFile. The first cases compare what was read with the description it came from; the
 * next ones damage the bytes or the description and expect a refusal, a logged reason and an asset
 * without meshes. To reach a given field they use the map of field names to byte offsets that
 * WriteContent can fill. The last case covers the GPU buffers of meshes that were read
 * successfully.
 */
#include <string.h>
#include <limits>
#include <map>
#include <kgfx/kgfx.h>
#include "KEngine/Resources/Animation.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Resources/MeshAssetReader.h"
#include "KEngine/Resources/VertexLayouts.h"
#include "ResourceTestSupport.h"

using namespace resources_test;

namespace
{
    BinaryBuffer ToBuffer(const std::vector<uint8_t>& bytes)
    {
        BinaryBuffer buffer;
        buffer.Write(bytes.data(), bytes.size());
        return buffer;
    }

    // Skips the LZ4 envelope, so that tests can alter the content byte by byte. The fixed name is
    // the one the expected error messages quote.
    bool ReadContent(const std::vector<uint8_t>& bytes, FullMeshAsset& asset)
    {
        BinaryBuffer buffer = ToBuffer(bytes);
        return ReadMeshAssetContent(buffer, asset, "models/test.glb");
    }

    // Overwrites sizeof(T) bytes in place, leaving the length and all later offsets unchanged.
    // memcpy allows a field at any alignment. The caller must make sure that at + sizeof(T) lies
    // within the vector.
    template <typename T>
    void Patch(std::vector<uint8_t>& bytes, size_t at, T value)
    {
        memcpy(bytes.data() + at, &value, sizeof(T));
    }

    // Handles both index widths. The stream is raw bytes, so entry i starts at i * bytesPerIndex:
    // entry 3 is at byte 6 with 2-byte indices and at byte 12 with 4-byte ones.
    void CheckIndices(const Mesh& mesh, const std::vector<uint32_t>& expected)
    {
        REQUIRE(mesh.GetIndexCount() == expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            // Must start at zero, since a 2-byte index fills just the low half on a little-endian
            // machine and the upper half would otherwise be garbage.
            uint32_t index = 0;
            memcpy(&index, &mesh.rawIndices[i * size_t(mesh.bytesPerIndex)], size_t(mesh.bytesPerIndex));
            CHECK(index == expected[i]);
        }
    }

    // Shared by the half-float and the float layout, so it compares unpacked values and leaves the
    // exact strides to the callers. Expected values come partly from content and partly from
    // literals that match MakeSampleContent; changing the sample means changing both.
    void CheckSampleAsset(const FullMeshAsset& asset, const TestContent& content)
    {
        REQUIRE(asset.meshes.size() == 2);
        const Mesh& crate = *asset.meshes[0];
        const Mesh& arm = *asset.meshes[1];
        CHECK(crate.name == "Crate");
        CHECK(crate.bytesPerIndex == 2);
        CHECK(arm.bytesPerIndex == 4);
        CheckIndices(crate, content.meshes[0].indices);
        CheckIndices(arm, content.meshes[1].indices);
        // The crate has the plain layout with none of the optional parts, while the arm has a
        // second UV set and bone weights. Between them they cover both kinds of vertex.
        CHECK(crate.layout.getStride() == CreateLayout(false, false, false).getStride());
        CHECK(arm.layout.has(kgfx::Attrib::TexCoord1));
        CHECK(arm.layout.has(kgfx::Attrib::Weight));
        CHECK(arm.bakedLightmapUvsScale == 0.5f);
        CHECK(arm.lightmapUvSize.x == 64);
        CHECK(arm.lightmapUvSize.y == 32);
        CHECK(crate.aabb.min.x == -1.0f);
        CHECK(crate.aabb.max.z == 1.0f);
        CHECK(crate.boundingSphere.radius == 2.0f);

        for (size_t m = 0; m < 2; ++m)
        {
            const Mesh& mesh = *asset.meshes[m];
            // REQUIRE and not CHECK, because the loop below indexes the expected vertices with the
            // mesh's own count.
            REQUIRE(mesh.GetVertexCount() == content.meshes[m].vertices.size());
            for (uint32_t i = 0; i < mesh.GetVertexCount(); ++i)
            {
                const TestVertex& v = content.meshes[m].vertices[i];
                float position[4];
                float uv1[4];
                float joints[4];
                // Unpacking turns whatever format is stored into four floats, which is what lets
                // one comparison serve both layouts. The second UV set and the joints are compared
                // just where the layout has them.
                kgfx::vertexUnpack(position, kgfx::Attrib::Position, mesh.layout, mesh.rawVertices.data(), i);
                kgfx::vertexUnpack(uv1, kgfx::Attrib::TexCoord1, mesh.layout, mesh.rawVertices.data(), i);
                kgfx::vertexUnpack(joints, kgfx::Attrib::Indices, mesh.layout, mesh.rawVertices.data(), i);
                // The margin leaves room for half-float rounding. Between 2 and 4 neighbouring
                // half-floats are about 0.002 apart, so a stored value can be off by about 0.001.
                for (int c = 0; c < 3; ++c)
                    CHECK(position[c] == Approx(v.position[c]).margin(1e-3));
                if (mesh.layout.has(kgfx::Attrib::TexCoord1))
                    CHECK(uv1[0] == Approx(v.uv1[0]).margin(1e-3));
                // Compared exactly: a joint number is a small whole number, which a float holds
                // without rounding.
                if (mesh.layout.has(kgfx::Attrib::Indices))
                    CHECK(joints[0] == float(v.joints[0]));
            }
        }

        REQUIRE(arm.bones.size() == 2);
        CHECK(arm.bones[1].name == "Hand");
        CHECK(arm.bones[1].parentBoneIdx == 0);
        CHECK(arm.bones[1].offset(13) == -2.0f);
        CHECK(arm.GetBoneIndex("Hand") == 1);
        // A name that no bone has gives -1, not an error.
        CHECK(arm.GetBoneIndex("Foot") == -1);

        REQUIRE(asset.animations.size() == 1);
        const MeshAnimation& wave = *asset.animations[0];
        CHECK(wave.name == "Wave");
        // channelNames and channelKeyframes run in parallel: entry 0 of one belongs to entry 0 of
        // the other.
        REQUIRE(wave.channelNames.size() == 1);
        CHECK(wave.channelNames[0] == "Hand");
        REQUIRE(wave.channelKeyframes[0].size() == 2);
        CHECK(wave.channelKeyframes[0][1].time == 1.0f);
        CHECK(wave.channelKeyframes[0][1].transform.position.y == 3.0f);
        CHECK(wave.channelKeyframes[0][1].transform.scale.z == 2.0f);

        CHECK(asset.rootNode.localTransformMatrix(12) == 5.0f);
        CHECK(!asset.rootNode.mesh);
        REQUIRE(asset.rootNode.childNodes.size() == 2);
        // Nodes point at the same mesh objects as the asset's list, so pointers are compared and
        // not contents.
        CHECK(asset.rootNode.childNodes[0].mesh == asset.meshes[0]);
        CHECK(asset.rootNode.childNodes[0].materialIndex == 0);
        CHECK(asset.rootNode.childNodes[1].mesh == asset.meshes[1]);
        REQUIRE(asset.rootNode.childNodes[1].childNodes.size() == 1);
        CHECK(!asset.rootNode.childNodes[1].childNodes[0].mesh);

        REQUIRE(asset.textureNames.size() == 2);
        CHECK(asset.textureNames[0] == "albedo");
        CHECK(asset.textures.size() == 2);
        CHECK(asset.textureMetas[0].GetCreationFlags() == 0x57a);
        CHECK(asset.textureMetas[1].GetCreationFlags() == 0x280);
        REQUIRE(asset.materialNames.size() == 1);
        CHECK(asset.materialNames[0] == "Wood");
        CHECK(asset.materialYamls[0] == "color: [1, 0.5, 0.25, 1]\n");
        CHECK(asset.FindMesh("Arm") == asset.meshes[1]);
        // An unknown mesh name gives a null pointer.
        CHECK(!asset.FindMesh("Door"));
    }
}

TEST_CASE("The smallest converted model yields an empty asset with the root matrix", "[resources][mesh]")
{
    TestContent content;
    content.root.matrix(12) = 3.0f;
    const std::vector<uint8_t> bytes = WriteContent(content);
    // Pins the size of the format: 64 of these bytes are the root matrix, 16 floats of 4 bytes. A
    // field added, dropped or widened in the writer shows up here first.
    REQUIRE(bytes.size() == 93);
    FullMeshAsset asset;
    REQUIRE(ReadContent(bytes, asset));
    CHECK(asset.meshes.empty());
    CHECK(asset.animations.empty());
    CHECK(asset.textures.empty());
    CHECK(asset.materialNames.empty());
    CHECK(asset.rootNode.localTransformMatrix(12) == 3.0f);
    // With no material assigned the index is -1, as 0 is a valid material.
    CHECK(asset.rootNode.materialIndex == -1);
    CHECK(asset.rootNode.childNodes.empty());
}

TEST_CASE("A converted model reads back meshes, bones, animations, nodes, textures and materials", "[resources][mesh]")
{
    const TestContent content = MakeSampleContent();
    SECTION("half-float stored layout, through the LZ4 envelope")
    {
        // No graphics layer is running in this section, and the half-float layout is the one used
        // then.
        FullMeshAsset asset;
        REQUIRE(ReadMeshAssetFile(Compress(WriteContent(content)), asset, "models/sample.glb"));
        CHECK(asset.meshes[0]->layout.getStride() == 20);
        CHECK(asset.meshes[1]->layout.getStride() == 32);
        CheckSampleAsset(asset, content);
    }
    SECTION("float stored layout on a GPU without half-float attributes")
    {
        // Has to be alive for the writing, the reading and the CreateLayout call in
        // CheckSampleAsset, so that all three agree on the layout. Vertices grow from 20 to 32
        // bytes for the crate and from 32 to 48 for the arm.
        GraphicsLayer graphics(false);
        FullMeshAsset asset;
        REQUIRE(ReadContent(WriteContent(content), asset));
        CHECK(asset.meshes[0]->layout.getStride() == 32);
        CHECK(asset.meshes[1]->layout.getStride() == 48);
        CheckSampleAsset(asset, content);
    }
    SECTION("a mesh without indices or vertices stores neither stream")
    {
        // Zero counts are valid input here: the read succeeds and the mesh is kept with empty
        // streams.
        TestContent empty;
        TestMesh mesh;
        mesh.name = "Nothing";
        empty.meshes.push_back(mesh);
        FullMeshAsset asset;
        REQUIRE(ReadContent(WriteContent(empty), asset));
        REQUIRE(asset.meshes.size() == 1);
        CHECK(asset.meshes[0]->rawVertices.empty());
        CHECK(asset.meshes[0]->rawIndices.empty());
    }
}

TEST_CASE("A truncated converted model fails at every length and reads nothing out of bounds", "[resources][mesh]")
{
    const std::vector<uint8_t> bytes = WriteContent(MakeSampleContent());
    CaptureSink log;
    // Starts at an empty file and stops one byte short of the full length, which would be read
    // successfully.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        INFO("length " << length);
        const std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
        FullMeshAsset asset;
        CHECK_FALSE(ReadContent(truncated, asset));
        // Also holds for cuts near the end, where whole meshes and animations come before the
        // missing bytes: a failed read must not hand over a partial asset.
        CHECK(asset.meshes.empty());
        CHECK(asset.animations.empty());
    }
    CHECK(HasMessage(log, LogLevel::Error, "Failed to load mesh asset 'models/test.glb'"));
}

TEST_CASE("Converted models with lying fields fail with a message naming the asset", "[resources][mesh]")
{
    // Byte offset of each named field in the written content, filled in by WriteContent.
    std::map<std::string, size_t> at;
    const std::vector<uint8_t> original = WriteContent(MakeSampleContent(), &at);
    struct Case
    {
        const char* field;
        int64_t value;
        const char* reason;
    };
    // Each entry changes one field and leaves the rest valid. Some values are impossible alone,
    // such as negative counts or an index size of 3. Others clash with the rest of the file: 5
    // indices don't make whole triangles, whereas 3000 do but disagree with the stored stream.
    // With 2 vertices, existing indices point past the end. The arm has two bones, so bone index 2
    // is one too many.
    const Case cases[] = {
        {"numMeshes", -1, "mesh count"},
        {"numMeshes", 1000000, "mesh count"},
        {"bytesPerIndex", 3, "index size"},
        {"bytesPerIndex", 1, "index size"},
        {"numIndices", 5, "index or vertex count"},
        {"numIndices", 3000, "index count does not match"},
        {"numVertices", 1 << 30, "vertex count"},
        {"numVertices", 2, "index refers"},
        {"indicesBufferSize", -4, "index stream size"},
        {"indicesBufferSize", 0x7fffffff, "index stream size"},
        {"numBones", 99, "bone count"},
        {"boneIdx", 2, "bone index"},
        {"parentBoneIdx", 5, "bone index"},
        {"parentBoneIdx", -2, "bone index"},
        {"numAnimations", -3, "animation count"},
        {"numChannels", 1 << 20, "channel count"},
        {"numKeyframes", 100000, "keyframe count"},
        {"numChildren", 1000, "child count"},
        {"numTextures", 1 << 24, "texture count"},
        {"numMaterials", -1, "material count"},
    };
    for (const Case& c : cases)
    {
        INFO(c.field << " = " << c.value);
        // A new copy for every case, so that patches don't add up and hide which field was
        // refused.
        std::vector<uint8_t> bytes = original;
        // Checked before use, because operator[] on a missing name would insert offset 0 and patch
        // the start of the file instead.
        REQUIRE(at.count(c.field) == 1);
        // The table holds 64-bit values, but the field in the file is 4 bytes wide; writing more
        // would spill into the next field.
        Patch(bytes, at[c.field], int32_t(c.value));
        CaptureSink log;
        FullMeshAsset asset;
        CHECK_FALSE(ReadContent(bytes, asset));
        CHECK(HasMessage(log, LogLevel::Error, "Failed to load mesh asset 'models/test.glb'"));
        CHECK(HasMessage(log, LogLevel::Error, c.reason));
    }
}

TEST_CASE("Converted models with numbers that are not finite are refused", "[resources][mesh]")
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    struct Case
    {
        const char* where;
        // A plain function pointer is enough, as the lambdas in the table capture nothing. Each
        // one overwrites a single number in the description before it is written out.
        void (*spoil)(TestContent& content, float value);
        const char* reason;
    };
    // Reaches each kind of number once: node matrices at the root and in a child, both bone
    // matrices, both bounds, and a key's time and rotation. With three bad values each, that makes
    // 24 reads.
    const Case cases[] = {
        {"root node matrix", [](TestContent& c, float v) { c.root.matrix(13) = v; }, "matrix"},
        {"child node matrix", [](TestContent& c, float v) { c.root.children.back().matrix(0) = v; }, "matrix"},
        {"bone offset", [](TestContent& c, float v) { c.meshes[1].bones[0].offset(5) = v; }, "matrix"},
        {"bone rest pose", [](TestContent& c, float v) { c.meshes[1].bones[1].initialLocal(14) = v; }, "matrix"},
        {"bounding box", [](TestContent& c, float v) { c.meshes[0].aabb[4] = v; }, "bounds"},
        {"bounding sphere", [](TestContent& c, float v) { c.meshes[0].sphere[3] = v; }, "bounds"},
        {"keyframe time", [](TestContent& c, float v) { c.animations[0].channels[0].keys[0].time = v; }, "animation key"},
        {"keyframe rotation", [](TestContent& c, float v) { c.animations[0].channels[0].keys.back().rotation[2] = v; },
         "animation key"},
    };
    for (const Case& c : cases)
    {
        for (float value : bad)
        {
            INFO(c.where << " = " << value);
            TestContent content = MakeSampleContent();
            // The child matrix case calls back() on this list, which is undefined for an empty
            // vector.
            REQUIRE_FALSE(content.root.children.empty());
            c.spoil(content, value);
            CaptureSink log;
            FullMeshAsset asset;
            CHECK_FALSE(ReadContent(WriteContent(content), asset));
            CHECK(HasMessage(log, LogLevel::Error, "Failed to load mesh asset 'models/test.glb'"));
            CHECK(HasMessage(log, LogLevel::Error, c.reason));
            // Checked besides the reason, since words like "bounds" alone wouldn't show that the
            // number itself was the cause.
            CHECK(HasMessage(log, LogLevel::Error, "not finite"));
        }
    }

    SECTION("flipped bytes of a stored node matrix")
    {
        std::map<std::string, size_t> at;
        const std::vector<uint8_t> original = WriteContent(MakeSampleContent(), &at);
        // Covers all 16 elements, so a check that looked at part of the matrix would be caught.
        for (size_t element = 0; element < 16; ++element)
        {
            INFO("element " << element);
            std::vector<uint8_t> bytes = original;
            // The matrix follows the node's mesh index; an all-ones exponent is an infinity or a NaN.
            const size_t at3 = at["meshIdx"] + 4 + element * 4 + 3;
            // In a little-endian float the eight exponent bits are the top bit of byte 2 and the
            // low seven bits of byte 3, so these two lines set them all whatever was stored. 1.0f,
            // bytes 00 00 80 3f, becomes 00 00 80 7f, an infinity; 3.0f, bytes 00 00 40 40,
            // becomes 00 00 c0 7f, a NaN.
            bytes[at3 - 1] |= 0x80;
            bytes[at3] |= 0x7f;
            CaptureSink log;
            FullMeshAsset asset;
            CHECK_FALSE(ReadContent(bytes, asset));
            CHECK(HasMessage(log, LogLevel::Error, "a matrix holds a number that is not finite"));
        }
    }
}

TEST_CASE("Damaged streams and envelopes of converted models are refused", "[resources][mesh]")
{
    std::map<std::string, size_t> at;
    const std::vector<uint8_t> original = WriteContent(MakeSampleContent(), &at);
    CaptureSink log;
    // Shared by the sections and checked after them: Catch runs the case once for each section, so
    // the last line tests every kind of damage.
    FullMeshAsset asset;
    SECTION("an encoded vertex stream with a broken header")
    {
        std::vector<uint8_t> bytes = original;
        // The size field takes 4 bytes, so this is the first byte of the encoded stream. Flipping
        // all its bits guarantees a different value, while the size stays correct and the fault is
        // left to the decoder.
        bytes[at["verticesBufferSize"] + 4] ^= 0xff;
        CHECK_FALSE(ReadContent(bytes, asset));
        CHECK(HasMessage(log, LogLevel::Error, "vertex stream does not decode"));
    }
    SECTION("an encoded index stream with a broken header")
    {
        std::vector<uint8_t> bytes = original;
        bytes[at["indicesBufferSize"] + 4] ^= 0xff;
        CHECK_FALSE(ReadContent(bytes, asset));
        CHECK(HasMessage(log, LogLevel::Error, "index stream does not decode"));
    }
    SECTION("baked collision data")
    {
        std::vector<uint8_t> bytes = original;
        // The first byte of the content says whether collision data is present; the reader refuses
        // a file that sets it.
        bytes[0] = 1;
        CHECK_FALSE(ReadContent(bytes, asset));
        CHECK(HasMessage(log, LogLevel::Error, "collision"));
    }
    SECTION("a node tree deeper than any model")
    {
        TestContent deep;
        // Walks down while building: each step resizes the new node's own list and never one that
        // holds an ancestor, so the pointer stays valid. The result is 300 levels below the root.
        TestNode* node = &deep.root;
        for (int i = 0; i < 300; ++i)
        {
            node->children.resize(1);
            node = &node->children[0];
        }
        CHECK_FALSE(ReadContent(WriteContent(deep), asset));
        CHECK(HasMessage(log, LogLevel::Error, "too deep"));
    }
    SECTION("an envelope that is not LZ4")
    {
        CHECK_FALSE(ReadMeshAssetFile(ToBuffer(original), asset, "models/raw.glb"));
        CHECK(HasMessage(log, LogLevel::Error, "Failed to load mesh asset 'models/raw.glb'"));
    }
    SECTION("a truncated envelope")
    {
        BinaryBuffer packed = Compress(original);
        // A reference into packed, which therefore has to stay alive as a named variable.
        const ke::vector<uint8_t>& whole = packed.GetData();
        // Halved after compression, so here it is the decompression that runs short of input and
        // not the content reader.
        const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + whole.size() / 2);
        CHECK_FALSE(ReadMeshAssetFile(ToBuffer(bytes), asset, "models/half.glb"));
        CHECK(HasMessage(log, LogLevel::Error, "Failed to load mesh asset 'models/half.glb'"));
    }
    CHECK(asset.meshes.empty());
}

TEST_CASE("Meshes create and release their GPU buffers", "[resources][mesh]")
{
    FullMeshAsset asset;
    // Reading needs no graphics layer; the GPU buffers come into being when Init is called.
    REQUIRE(ReadContent(WriteContent(MakeSampleContent()), asset));
    SECTION("Init on a running graphics layer gives valid buffers; Term invalidates them")
    {
        GraphicsLayer graphics;
        for (const tinystl::shared_ptr<Mesh>& mesh : asset.meshes)
        {
            mesh->Init();
            CHECK(kgfx::isValid(mesh->vertexBuffer));
            CHECK(kgfx::isValid(mesh->indexBuffer));
            mesh->Init();  // again: the earlier buffers are released first
            CHECK(kgfx::isValid(mesh->vertexBuffer));
            mesh->Term();
            CHECK_FALSE(kgfx::isValid(mesh->vertexBuffer));
            CHECK_FALSE(kgfx::isValid(mesh->indexBuffer));
            // Term gives up the GPU buffers and keeps the vertices in memory.
            CHECK_FALSE(mesh->rawVertices.empty());
        }
    }
    SECTION("Term after the graphics layer has gone only drops the handles")
    {
        {
            // The inner scope ends the graphics layer while the mesh still holds its handles.
            GraphicsLayer graphics;
            asset.meshes[0]->Init();
        }
        asset.meshes[0]->Term();
        // The handles must read as invalid even though the layer that owned the buffers has gone.
        CHECK_FALSE(kgfx::isValid(asset.meshes[0]->vertexBuffer));
        CHECK_FALSE(kgfx::isValid(asset.meshes[0]->indexBuffer));
    }
    SECTION("Term of a mesh never initialised does nothing")
    {
        // Runs without any graphics layer, so Term has to cope with handles that were never
        // created.
        Mesh mesh;
        mesh.Term();
        CHECK_FALSE(kgfx::isValid(mesh.vertexBuffer));
    }
}
