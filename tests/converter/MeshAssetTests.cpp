// Converted models: the stored layout, a round trip of every generated model
// through the glTF import, the writer and the reader, and malformed files.

#include "ConverterTestSupport.h"

#include "ActorModels.h"
#include "ContentSet.h"
#include "HumanoidClips.h"
#include "DdsFile.h"
#include "MeshAssetReader.h"
#include "MeshAssetWriter.h"
#include "ProceduralMeshes.h"
#include "VertexFormat.h"

#include "TestSupport.h"

#include <algorithm>
#include <cstring>

using namespace kconvert;

namespace
{
    // Half floats keep 11 significant bits.
    constexpr float kHalfRelative = 1.0f / 1024.0f;

    // The bound is inclusive and absolute. A NaN on either side fails, because every ordered
    // comparison with NaN is false.
    void RequireNear(float actual, float expected, float tolerance)
    {
        INFO("actual " << actual << ", expected " << expected);
        REQUIRE(std::fabs(actual - expected) <= tolerance);
    }

    // The tolerance scales with the expected value but has a floor of 1e-4, so values near zero
    // are not held to an impossibly small error. Expected 2.0 allows about 0.00195; expected 0.05
    // would allow 0.00005, so the floor of 0.0001 applies.
    void RequireHalfNear(float actual, float expected)
    {
        RequireNear(actual, expected, std::max(std::fabs(expected) * kHalfRelative, 1e-4f));
    }

    // Goes through the complete file form, envelope included, and returns only what the reader
    // rebuilt from the bytes. A failure of either step ends the test here, so callers can inspect
    // the result directly.
    MeshAssetContent RoundTrip(const MeshAssetContent& content)
    {
        std::vector<uint8_t> file;
        std::string error;
        REQUIRE(WriteMeshAssetFile(content, file, error));
        MeshAssetContent read;
        INFO(error);
        REQUIRE(ReadMeshAssetFile(file.data(), file.size(), read, error));
        return read;
    }

    // Vertex attributes of a read mesh, unpacked from the stored layout.
    struct Unpacked
    {
        float position[4], normal[4], uv[4], joints[4], weights[4];
    };

    // The vertex number must be below the mesh's vertex count; nothing here checks it.
    Unpacked Unpack(const MeshRecord& mesh, uint32_t vertex)
    {
        // The layout is derived from the mesh's own bones and lightmap flag. These must be the
        // same two choices the vertices were packed with, or stride and attribute offsets would
        // not match the stream.
        const kgfx::VertexLayout layout = CreateStoredLayout(!mesh.bones.empty(), mesh.hasLightmapUvs);
        Unpacked u;
        kgfx::vertexUnpack(u.position, kgfx::Attrib::Position, layout, mesh.vertices.data(), vertex);
        kgfx::vertexUnpack(u.normal, kgfx::Attrib::Normal, layout, mesh.vertices.data(), vertex);
        kgfx::vertexUnpack(u.uv, kgfx::Attrib::TexCoord0, layout, mesh.vertices.data(), vertex);
        kgfx::vertexUnpack(u.joints, kgfx::Attrib::Indices, layout, mesh.vertices.data(), vertex);
        kgfx::vertexUnpack(u.weights, kgfx::Attrib::Weight, layout, mesh.vertices.data(), vertex);
        // Unpacking gives 0..1, which is stretched back to -1..1: 0.5 becomes 0 and 0.75 becomes
        // 0.5. Without this, the comparison with the source normals would fail.
        for (float& n : u.normal)
            n = n * 2 - 1;  // stored from -1..1
        return u;
    }

    // Compares a mesh read back with its generated source, vertex by vertex in the same order.
    // Conversion may therefore not reorder, merge or drop vertices, even where the picture would
    // stay the same.
    void RequireSameGeometry(const MeshRecord& mesh, const contentgen::MeshData& source)
    {
        REQUIRE(mesh.numVertices == source.VertexCount());
        REQUIRE(mesh.NumIndices() == source.indices.size());
        // Indices must match exactly and in sequence, so a triangle whose corners were merely
        // rotated would fail too.
        for (uint32_t i = 0; i < mesh.NumIndices(); ++i)
            REQUIRE(mesh.Index(i) == source.indices[i]);
        for (uint32_t v = 0; v < mesh.numVertices; ++v)
        {
            const Unpacked u = Unpack(mesh, v);
            for (int c = 0; c < 3; ++c)
            {
                RequireHalfNear(u.position[c], source.positions[v * 3 + c]);
                // 1/127 is about 0.0079, slightly more than one 8-bit step across -1..1 (2/255,
                // about 0.0078), so a normal may be off by one such step.
                RequireNear(u.normal[c], source.normals[v * 3 + c], 1.0f / 127.0f);
            }
            for (int c = 0; c < 2; ++c)
                RequireHalfNear(u.uv[c], source.uvs[v * 2 + c]);
        }
        // The box holds three minima, then three maxima. Equality is exact, so the bounds must
        // come from the full-precision source positions; bounds taken from the half-float vertices
        // could differ in the last digits.
        for (int c = 0; c < 3; ++c)
        {
            float low = FLT_MAX, high = -FLT_MAX;
            for (size_t v = 0; v < source.VertexCount(); ++v)
                low = std::min(low, source.positions[v * 3 + c]), high = std::max(high, source.positions[v * 3 + c]);
            REQUIRE(mesh.aabb[c] == low);
            REQUIRE(mesh.aabb[3 + c] == high);
        }
    }

    // A tiny mesh with one bone, for the malformed-file table.
    MeshAssetContent TinyContent()
    {
        SourceVertex a, b, c;
        b.position[0] = 1;
        c.position[1] = 1;
        MeshRecord mesh;
        mesh.name = "m";
        mesh.numVertices = 3;
        // A root bone: joint index 0, which is the only valid index with one bone, and parent -1.
        mesh.bones.push_back(BoneRecord{"root", 0, -1, {}, {}});
        // The layout flags must agree with the record: one bone, no lightmap UVs. That gives a
        // stride of 28 and 84 bytes for the three vertices.
        mesh.vertices = PackVertices({a, b, c}, CreateStoredLayout(true, false));
        // Raw bytes of three 16-bit indices, low byte first: 0, 1, 2.
        mesh.indices = {0, 0, 1, 0, 2, 0};
        MeshAssetContent content;
        content.meshes.push_back(mesh);
        return content;
    }

    // Yields the content without the file envelope, so that tests can count its size, patch fields
    // at known offsets and walk it field by field. It demands that the writer accepts the content,
    // even where the reader is expected to refuse it.
    std::vector<uint8_t> ContentBytes(const MeshAssetContent& content)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        REQUIRE(WriteMeshAssetContent(content, bytes, error));
        return bytes;
    }

    // Copies bytewise because the patched offsets, such as 1 or 18, are not aligned for an int32.
    // The caller must leave four bytes from the offset on.
    void PutInt(std::vector<uint8_t>& bytes, size_t at, int32_t value)
    {
        memcpy(&bytes[at], &value, 4);
    }
}

TEST_CASE("Stored vertex strides follow bones and lightmap UVs", "[converter][mesh]")
{
    // Lightmap UVs add 4 bytes and bones add 8 to the base of 20, independently of each other: 20
    // + 8 + 4 = 32.
    const struct { bool bones, lightmap; uint16_t stride; } cases[] = {
        {false, false, 20}, {false, true, 24}, {true, false, 28}, {true, true, 32}};
    for (const auto& c : cases)
    {
        CAPTURE(c.bones, c.lightmap);
        REQUIRE(CreateStoredLayout(c.bones, c.lightmap).getStride() == c.stride);
    }
}

TEST_CASE("The smallest model content is 93 bytes and reads back", "[converter][mesh]")
{
    MeshAssetContent content;
    // A value unlike the default, so the check at the end proves that the matrix was really stored
    // and read.
    content.rootNode.localTransform.m[12] = 3.5f;
    const std::vector<uint8_t> bytes = ContentBytes(content);
    // 1 byte for the physics flag, 4 each for the mesh, animation, texture and material counts,
    // and 76 for the root node: mesh index 4, matrix 64, material index 4, child count 4. 1 + 16 +
    // 76 = 93.
    REQUIRE(bytes.size() == 93);
    REQUIRE(bytes[0] == 0);  // no physics data

    MeshAssetContent read;
    std::string error;
    REQUIRE(ReadMeshAssetContent(bytes.data(), bytes.size(), read, error));
    REQUIRE(read.meshes.empty());
    REQUIRE(read.rootNode.meshIdx == -1);
    REQUIRE(read.rootNode.materialIndex == -1);
    REQUIRE(read.rootNode.localTransform.m[12] == 3.5f);
}

TEST_CASE("Generated models keep vertices, indices and bounds through conversion", "[converter][mesh]")
{
    const struct { const char* name; contentgen::GlbScene scene; } models[] = {
        {"box", contentgen::BoxScene()}, {"sphere", contentgen::SphereScene()}, {"capsule", contentgen::CapsuleScene()}};
    for (const auto& model : models)
    {
        CAPTURE(model.name);
        const ConvertedModel converted = ConvertScene(model.scene);
        const MeshAssetContent read = RoundTrip(converted.content);
        REQUIRE(read.meshes.size() == 1);
        REQUIRE(read.meshes[0].name == model.scene.meshes[0].name);
        // These models are small enough for 16-bit indices; the 32-bit case has its own test.
        REQUIRE(read.meshes[0].bytesPerIndex == 2);
        RequireSameGeometry(read.meshes[0], model.scene.meshes[0].data);
        REQUIRE(read.materials.size() == 1);
        REQUIRE(read.materials[0].name == model.scene.materials[0].name);
        REQUIRE(read.textures.size() == model.scene.textures.size());
        // One root above the scene's node, which shows the mesh.
        REQUIRE(read.rootNode.meshIdx == -1);
        REQUIRE(read.rootNode.children.size() == 1);
        REQUIRE(read.rootNode.children[0].meshIdx == 0);
        REQUIRE(read.rootNode.children[0].materialIndex == 0);
    }
}

TEST_CASE("Material texts name the colour and the embedded texture of the model", "[converter][mesh]")
{
    const ConvertedModel box = ConvertScene(contentgen::BoxScene());
    REQUIRE(box.content.textures.size() == 1);
    REQUIRE(box.content.textures[0].name == "crate_checker");
    const std::string& yaml = box.content.materials[0].yaml;
    // Prints the whole material text when one of the searches below fails. They look for fragments
    // only, so the order and formatting of the text are free to change.
    INFO(yaml);
    REQUIRE(yaml.find("uparam_albedoColor") != std::string::npos);
    REQUIRE(yaml.find("sparam_albedoTexture") != std::string::npos);
    // The material refers to the texture by its embedded id with a "$" in front. The id joins name
    // and type with no separator, so "crate_checker" and "texture" run together.
    REQUIRE(yaml.find("$/textures/crate_checkertexture") != std::string::npos);
    REQUIRE(EmbeddedTextureId("crate_checker", "texture") == "/textures/crate_checkertexture");
}

TEST_CASE("Embedded textures carry the flags of their glTF samplers", "[converter][mesh]")
{
    // Model textures are created with their stored flags as they are, so the
    // wrap and filter bits are folded in by the converter.
    const struct { const char* name; contentgen::GlbScene scene; uint64_t flags; } cases[] = {
        {"nearest, repeating", contentgen::BoxScene(), 0x540},
        {"linear, clamped", contentgen::CapsuleScene(), 0x2aa},
    };
    for (const auto& c : cases)
    {
        CAPTURE(c.name);
        const ConvertedModel model = ConvertScene(c.scene);
        // The image data lies in the converted model's own texture list, while its settings lie in
        // the content's list. Entry 0 of both belongs to the same texture.
        REQUIRE(model.textures.size() == 1);
        TextureMeta meta;
        std::string error;
        REQUIRE(ReadTextureMetaFields(model.content.textures[0].metaYaml, meta, error));
        REQUIRE(meta.flags == c.flags);
        REQUIRE(meta.isSrgbIn);
        REQUIRE_FALSE(meta.isNormalMap);
        DdsImage image;
        REQUIRE(ParseDds(model.textures[0].dds.data(), model.textures[0].dds.size(), image, error));
        // More than one level shows that a mip chain was stored, not just the top image.
        REQUIRE(image.description.mipCount > 1);
    }
}

TEST_CASE("A mesh of several primitives becomes one mesh per primitive under its node", "[converter][mesh]")
{
    contentgen::GlbScene scene = contentgen::BoxScene();
    // Becomes material 1, after the box's own material 0; the primitive added next refers to it by
    // that number.
    scene.materials.push_back({"Second", {0, 1, 0, 1}, -1});
    scene.meshes[0].morePrimitives.push_back({contentgen::MakeSphere(0.5f, 6, 3), 1});
    // A second node shows the same mesh, and hangs below the first.
    contentgen::GlbNode copy;
    copy.name = "Copy";
    copy.mesh = 0;
    copy.translation[0] = 2;
    // 1 is the index the copy gets when it is appended on the next line, since the box scene
    // starts with a single node.
    scene.nodes[0].children = {1};
    scene.nodes.push_back(copy);

    const MeshAssetContent read = RoundTrip(ConvertScene(scene).content);
    REQUIRE(read.meshes.size() == 2);
    // Once a mesh is split, each part takes the mesh's name plus its primitive number, counted
    // from 0.
    REQUIRE(read.meshes[0].name == "Box_0");
    REQUIRE(read.meshes[1].name == "Box_1");
    RequireSameGeometry(read.meshes[1], scene.meshes[0].morePrimitives[0].data);

    const NodeRecord& node = read.rootNode.children.at(0);
    // A node can show one mesh only, so a node with several primitives shows none itself and gets
    // one child per primitive.
    REQUIRE(node.meshIdx == -1);
    // The two primitive nodes come first, then the scene's own child, so the copy sits at index 2.
    REQUIRE(node.children.size() == 3);
    REQUIRE(node.children[0].meshIdx == 0);
    REQUIRE(node.children[0].materialIndex == 0);
    REQUIRE(node.children[1].meshIdx == 1);
    REQUIRE(node.children[1].materialIndex == 1);
    const NodeRecord& copyNode = node.children[2];
    REQUIRE(copyNode.localTransform.m[12] == 2.0f);
    // The copy gets its own pair of primitive nodes, but they point at the same mesh records:
    // there are still only two meshes for four showing nodes.
    REQUIRE(copyNode.children.size() == 2);
    REQUIRE(copyNode.children[1].meshIdx == 1);
}

TEST_CASE("Meshes keep their names when other objects of the model share them", "[converter][mesh]")
{
    contentgen::GlbScene scene = contentgen::BoxScene();
    // Gives the material the name the mesh already has. Names are made unique across kinds of
    // objects; the mesh has precedence, and the second user of the name gets the suffix 2.
    scene.materials[0].name = "Box";
    const ConvertedModel model = ConvertScene(scene);
    REQUIRE(model.content.meshes[0].name == "Box");
    REQUIRE(model.content.materials[0].name == "Box_2");
}

TEST_CASE("The skinned character keeps its bones, node tree and walk keys", "[converter][mesh]")
{
    const contentgen::GlbScene scene = contentgen::CharacterScene();
    const MeshAssetContent read = RoundTrip(ConvertScene(scene).content);

    REQUIRE(read.meshes.size() == 1);
    const MeshRecord& mesh = read.meshes[0];
    RequireSameGeometry(mesh, scene.meshes[0].data);
    REQUIRE(mesh.bones.size() == 2);
    REQUIRE(mesh.bones[0].name == "Hips");
    REQUIRE(mesh.bones[0].idx == 0);
    REQUIRE(mesh.bones[0].parentBoneIdx == -1);
    REQUIRE(mesh.bones[1].name == "Chest");
    REQUIRE(mesh.bones[1].idx == 1);
    REQUIRE(mesh.bones[1].parentBoneIdx == 0);
    // The local matrix places the chest 0.9 above its parent, while the offset undoes the bind
    // position and so has the opposite sign. Element 13 is the y translation.
    REQUIRE(mesh.bones[1].initialLocal.m[13] == 0.9f);
    REQUIRE(mesh.bones[1].offset.m[13] == -0.9f);
    for (uint32_t v = 0; v < mesh.numVertices; ++v)
    {
        const Unpacked u = Unpack(mesh, v);
        // Joint numbers must come back as whole numbers, not scaled to 0..1 as the weights are.
        REQUIRE(u.joints[0] == 0);
        REQUIRE(u.joints[1] == 1);
        // Rounding each weight by itself could leave the sum a step off. This tight bound requires
        // that the stored weights still add up to one.
        RequireNear(u.weights[0] + u.weights[1] + u.weights[2] + u.weights[3], 1.0f, 1e-6f);
        // Half a step of an 8-bit weight. For instance 0.25 is 63.75 steps; stored as 64 it reads
        // back as 0.25098, off by 0.00098 where 0.00196 is allowed.
        RequireNear(u.weights[1], scene.meshes[0].data.weights[v * 4 + 1], 0.5f / 255.0f);
    }

    // Root: the mesh node and the skeleton's root, with its child.
    REQUIRE(read.rootNode.children.size() == 2);
    REQUIRE(read.rootNode.children[0].meshIdx == 0);
    REQUIRE(read.rootNode.children[1].meshIdx == -1);
    REQUIRE(read.rootNode.children[1].children.size() == 1);
    REQUIRE(read.rootNode.children[1].children[0].localTransform.m[13] == 0.9f);

    REQUIRE(read.animations.size() == 1);
    const AnimationRecord& walk = read.animations[0];
    REQUIRE(walk.name == "Walk");
    REQUIRE(walk.channels.size() == 2);
    const AnimationChannel& hips = walk.channels[0];
    const AnimationChannel& chest = walk.channels[1];
    REQUIRE(hips.boneName == "Hips");
    REQUIRE(chest.boneName == "Chest");
    // The source animates the hips by translation only and the chest by rotation only. Stored
    // keyframes hold position, rotation and scale together, so the converter has to fill in the
    // parts that have no track.
    const contentgen::GlbChannel& bob = scene.animations[0].channels[0];
    const contentgen::GlbChannel& sway = scene.animations[0].channels[1];
    REQUIRE(hips.keyframes.size() == bob.times.size());
    REQUIRE(chest.keyframes.size() == sway.times.size());
    // The key number is used for both tracks, which relies on the sway having at least as many
    // keys as the bob.
    for (size_t k = 0; k < bob.times.size(); ++k)
    {
        CAPTURE(k);
        REQUIRE(hips.keyframes[k].time == bob.times[k]);
        REQUIRE(hips.keyframes[k].position[1] == bob.values[k * 3 + 1]);
        REQUIRE(hips.keyframes[k].rotation[3] == 1.0f);  // the rest pose where no sampler drives
        // The chest has no translation track, so each of its keys must repeat the rest offset from
        // the hips. A zero here would collapse the chest onto its parent.
        REQUIRE(chest.keyframes[k].position[1] == 0.9f);
        for (int c = 0; c < 4; ++c)
            RequireNear(chest.keyframes[k].rotation[c], sway.values[k * 4 + c], 1e-6f);
        REQUIRE(chest.keyframes[k].scale[0] == 1.0f);
    }
}

TEST_CASE("The zombie and the survivor convert to one twelve-bone skin with their clips", "[converter][mesh]")
{
    const MeshAssetContent zombie = RoundTrip(ConvertScene(contentgen::ZombieScene()).content);
    const MeshAssetContent survivor = RoundTrip(ConvertScene(contentgen::SurvivorScene()).content);
    for (const MeshAssetContent* model : {&zombie, &survivor})
    {
        REQUIRE(model->meshes.size() == 1);
        REQUIRE(model->textures.size() == 1);
        const std::vector<BoneRecord>& bones = model->meshes[0].bones;
        REQUIRE(bones.size() == contentgen::humanoidBoneCount);
        REQUIRE(bones[0].name == "Hips");
        for (const BoneRecord& record : bones)
        {
            // The joint index is the bone's place in the rig.
            CAPTURE(record.name);
            // The extra parentheses make the condition a single bool, as Catch cannot take apart
            // an expression with &&. The check must come before the cast to a bone below.
            REQUIRE((record.idx >= 0 && record.idx < contentgen::humanoidBoneCount));
            const contentgen::Bone bone = contentgen::Bone(record.idx);
            REQUIRE(record.name == contentgen::BoneName(bone));
            // The parent is given as a joint index too, so it can be compared with the rig
            // directly, whatever the order of the records.
            REQUIRE(record.parentBoneIdx == contentgen::BoneParent(bone));
            // The bind pose is the same on both: the offset only moves the joint to the origin.
            float bind[3];
            contentgen::BoneBindPosition(bone, bind);
            for (int i = 0; i < 3; ++i)
                REQUIRE(record.offset.m[12 + i] == -bind[i]);
        }
    }
    // The survivor's rest pose holds the gun arm out; the zombie rests in its bind pose.
    const auto armOf = [](const MeshAssetContent& model) {
        return *std::find_if(model.meshes[0].bones.begin(), model.meshes[0].bones.end(),
                             [](const BoneRecord& bone) { return bone.name == "RightUpperArm"; });
    };
    // Element 5 is the y part of the matrix's y axis: 1 when the arm is not turned away from its
    // bind direction. Below 0.2 means a tilt of more than about 78 degrees, as cos 78.5° is about
    // 0.2.
    CHECK(armOf(zombie).initialLocal.m[5] == 1.0f);
    CHECK(armOf(survivor).initialLocal.m[5] < 0.2f);

    // The entries refer to the two models above instead of copying them. The index pins the order
    // in which the clips are stored.
    const struct { const MeshAssetContent& model; size_t index; const char* name; float length; } clips[] = {
        {zombie, 0, "Walk", contentgen::zombieWalkLength},
        {zombie, 1, "Roll", contentgen::zombieRollLength},
        {zombie, 2, "Attack", 0.7f},
        {zombie, 3, "Dead", 3600.8f},
        {survivor, 0, "Idle", contentgen::survivorIdleLength},
    };
    REQUIRE(zombie.animations.size() == 4);
    REQUIRE(survivor.animations.size() == 1);
    for (const auto& c : clips)
    {
        CAPTURE(c.name);
        const AnimationRecord& clip = c.model.animations[c.index];
        REQUIRE(clip.name == c.name);
        // One channel per bone, each as long as the clip.
        REQUIRE(clip.channels.size() == size_t(contentgen::humanoidBoneCount));
        // Equality is exact, so the last key must lie right at the clip's end. This holds for
        // every bone, including those that hardly move, and needs at least one key per channel.
        for (const AnimationChannel& channel : clip.channels)
            REQUIRE(channel.keyframes.back().time == c.length);
    }
}

TEST_CASE("Bones are stored parents first, keeping their joint indices", "[converter][mesh]")
{
    contentgen::GlbScene scene = contentgen::CharacterScene();
    // The child joint listed first: joint 0 is "Chest", joint 1 "Hips".
    scene.skins[0].joints = {2, 1};
    std::vector<float>& inverse = scene.skins[0].inverseBindMatrices;
    // The inverse bind matrices follow the joint order, 16 floats each. Rotating by 16 swaps the
    // two, so each matrix stays with its joint; otherwise the chest would get the hips' offset.
    std::rotate(inverse.begin(), inverse.begin() + 16, inverse.end());
    const ConvertedModel model = ConvertScene(scene);
    const std::vector<BoneRecord>& bones = model.content.meshes[0].bones;
    REQUIRE(bones.size() == 2);
    REQUIRE(bones[0].name == "Hips");
    // The record moved to the front, but its joint index stays 1. Vertices name bones by joint
    // index, so renumbering here would bind them to the wrong bone.
    REQUIRE(bones[0].idx == 1);
    REQUIRE(bones[0].parentBoneIdx == -1);
    REQUIRE(bones[1].name == "Chest");
    REQUIRE(bones[1].idx == 0);
    // This is the parent's joint index, not its position in the list: the hips are record 0 but
    // joint 1.
    REQUIRE(bones[1].parentBoneIdx == 1);
    REQUIRE(bones[1].offset.m[13] == -0.9f);
}

TEST_CASE("Meshes beyond 65536 vertices get 32-bit indices", "[converter][mesh]")
{
    contentgen::GlbScene scene = contentgen::SphereScene();
    scene.meshes[0].data = contentgen::MakeSphere(1.0f, 400, 200);
    // Guards the premise of the test. 16-bit indices reach 65535 and so serve up to 65536
    // vertices; a smaller sphere would never need the wide form.
    REQUIRE(scene.meshes[0].data.VertexCount() > 65536);
    const MeshAssetContent read = RoundTrip(ConvertScene(scene).content);
    REQUIRE(read.meshes[0].bytesPerIndex == 4);
    const std::vector<uint32_t>& indices = scene.meshes[0].data.indices;
    REQUIRE(read.meshes[0].NumIndices() == indices.size());
    // Compares each index in full, so one cut to its low 16 bits would show: 65536 would come back
    // as 0.
    for (uint32_t i = 0; i < indices.size(); ++i)
        REQUIRE(read.meshes[0].Index(i) == indices[i]);
}

TEST_CASE("Malformed model files are refused without reading past their end", "[converter][mesh]")
{
    // Catch runs the test body again for each section, so these bytes and the patch table are gone
    // through every time.
    const std::vector<uint8_t> valid = ContentBytes(TinyContent());
    // Offsets in the tiny content: hasPhysicsData 0, numMeshes 1, name "m" 5..9,
    // bytesPerIndex 10, numIndices 14, numVertices 18, indicesBufferSize 22.
    struct Case
    {
        const char* what;
        size_t at;
        int32_t value;
    };
    // Each patch changes one field and leaves the rest valid. 4 is no multiple of 3, but
    // 0x7ffffffe is, so that count passes as a triangle list and has to be refused by comparing it
    // with the stream.
    const Case patches[] = {
        {"negative mesh count", 1, -1},
        {"huge mesh count", 1, 0x7fffffff},
        {"bytesPerIndex 3", 10, 3},
        {"index count that is no triangle list", 14, 4},
        {"negative vertex count", 18, -5},
        {"index stream shorter than declared", 22, 1000},
        {"index stream cut to one byte", 22, 1},
        // Counts the short streams cannot hold: 40 GB of vertices, 8 GB of indices.
        {"vertex count far beyond its stream", 18, 0x7fffffff},
        {"index count far beyond its stream", 14, 0x7ffffffe},
    };
    for (const Case& c : patches)
    {
        CAPTURE(c.what);
        // Starts from a fresh copy, so that no patch hides behind an earlier one.
        std::vector<uint8_t> bytes = valid;
        PutInt(bytes, c.at, c.value);
        MeshAssetContent read;
        std::string error;
        REQUIRE_FALSE(ReadMeshAssetContent(bytes.data(), bytes.size(), read, error));
        REQUIRE_FALSE(error.empty());
    }

    SECTION("every truncation")
    {
        // Tries every proper prefix, from no bytes at all to one byte short. All must fail, which
        // also means the format has no optional tail.
        for (size_t length = 0; length < valid.size(); ++length)
        {
            CAPTURE(length);
            MeshAssetContent read;
            std::string error;
            REQUIRE_FALSE(ReadMeshAssetContent(valid.data(), length, read, error));
        }
    }
    SECTION("physics data it cannot read")
    {
        std::vector<uint8_t> bytes = valid;
        bytes[0] = 1;
        MeshAssetContent read;
        std::string error;
        REQUIRE_FALSE(ReadMeshAssetContent(bytes.data(), bytes.size(), read, error));
    }
    SECTION("a bone index beyond the bone count")
    {
        MeshAssetContent content = TinyContent();
        // With one bone only index 0 is valid. The writer lets this through, so the reader is the
        // one that must catch it, and its message has to name the bone.
        content.meshes[0].bones[0].idx = 1;
        const std::vector<uint8_t> bytes = ContentBytes(content);
        MeshAssetContent read;
        std::string error;
        REQUIRE_FALSE(ReadMeshAssetContent(bytes.data(), bytes.size(), read, error));
        REQUIRE(error.find("bone 'root'") != std::string::npos);
    }
    SECTION("a node matrix that is not finite")
    {
        MeshAssetContent content = TinyContent();
        // The writer stores the NaN as it is; the refusal comes from the reader.
        content.rootNode.localTransform.m[12] = std::nanf("");
        const std::vector<uint8_t> bytes = ContentBytes(content);
        MeshAssetContent read;
        std::string error;
        REQUIRE_FALSE(ReadMeshAssetContent(bytes.data(), bytes.size(), read, error));
        REQUIRE(error.find("a node matrix that is not finite") != std::string::npos);
    }
    SECTION("an envelope that is not LZ4")
    {
        // This failure is reported through the log, so the capture has to be in place before the
        // read.
        LogCapture log;
        const std::vector<uint8_t> garbage = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        MeshAssetContent read;
        std::string error;
        REQUIRE_FALSE(ReadMeshAssetFile(garbage.data(), garbage.size(), read, error));
        REQUIRE(log.Has(LogLevel::Error, {"Failed to decompress data"}));
    }
}

TEST_CASE("The writer refuses meshes it cannot encode", "[converter][mesh]")
{
    // Each case breaks one rule: index 3 with only vertices 0 to 2, four indices instead of a
    // multiple of three, and one-byte indices whose values and count would otherwise be fine.
    const struct { const char* what; int bytesPerIndex; std::vector<uint8_t> indices; } cases[] = {
        {"index out of range", 2, {0, 0, 1, 0, 3, 0}},
        {"no triangle list", 2, {0, 0, 1, 0}},
        {"index size 1", 1, {0, 1, 2}},
    };
    for (const auto& c : cases)
    {
        CAPTURE(c.what);
        MeshAssetContent content = TinyContent();
        content.meshes[0].bytesPerIndex = c.bytesPerIndex;
        content.meshes[0].indices = c.indices;
        std::vector<uint8_t> bytes;
        std::string error;
        REQUIRE_FALSE(WriteMeshAssetContent(content, bytes, error));
        // The message must name the mesh, so that a user can find it among many.
        REQUIRE(error.find("mesh 'm'") != std::string::npos);
    }
}

TEST_CASE("Damaged model sources are refused without crashing", "[converter][mesh]")
{
    const std::vector<uint8_t> glb = GlbBytes(contentgen::CharacterScene());
    std::string error;
    ConvertedModel model;
    // Steps of 7 keep the run short while still cutting at varied places. The length stays below
    // the full size, so the intact file is never among the cases.
    for (size_t length = 0; length < glb.size(); length += 7)
    {
        CAPTURE(length);
        REQUIRE_FALSE(ConvertGlb(glb.data(), length, model, error));
    }
    // Flipped bytes anywhere: the JSON, the chunk headers, the binary data.
    uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round)
    {
        std::vector<uint8_t> damaged = glb;
        for (int flip = 0; flip < 4; ++flip)
        {
            // The arithmetic wraps at 32 bits, which is well defined for unsigned values. The
            // remainder picks the byte and the top three bits pick the bit: a top value of 5 gives
            // the mask 32.
            seed = seed * 1664525u + 1013904223u;
            damaged[seed % damaged.size()] ^= uint8_t(1u << (seed >> 29));
        }
        // The result is ignored on purpose: a flip may only alter a coordinate and leave a file
        // that converts. The test fails if the converter crashes.
        ConvertGlb(damaged.data(), damaged.size(), model, error);
    }
}

TEST_CASE("Accessors of component types glTF does not allow are refused", "[converter][mesh]")
{
    const std::vector<uint8_t> glb = GlbBytes(contentgen::CharacterScene());
    const std::string floats = "\"componentType\":5126";
    // Searching the whole file as text works although it holds binary data, because the string is
    // built from a range and does not end at a zero byte.
    const std::string text(glb.begin(), glb.end());
    const size_t at = text.find(floats);
    REQUIRE(at != std::string::npos);
    // 5124 lies between allowed types and 5130 beyond them, so a plain range check in the importer
    // would not pass.
    for (const char* type : {"5124", "5130"})
    {
        CAPTURE(type);
        std::vector<uint8_t> damaged = glb;
        // Overwrites just the four digits at the end of the match. The length stays the same, so
        // the chunk sizes and all offsets in the file still hold.
        memcpy(&damaged[at + floats.size() - 4], type, 4);
        std::string error;
        ConvertedModel model;
        CHECK_FALSE(ConvertGlb(damaged.data(), damaged.size(), model, error));
        CHECK_THAT(error, Catch::Matchers::Contains("unsupported component type " + std::string(type)));
    }
}

TEST_CASE("Node trees with a loop are refused", "[converter][mesh]")
{
    // The character's chest, child of the hips, is made the hips' parent as well (same JSON length).
    std::vector<uint8_t> glb = GlbBytes(contentgen::CharacterScene());
    const std::string chest = "{\"name\":\"Chest\",";
    // Exactly as long as the text it replaces, 16 characters, which is why the name gives way to
    // the child list. Node 1 already lists node 2, and now node 2 lists node 1.
    const std::string loop = "{\"children\":[1],";
    const std::string text(glb.begin(), glb.end());
    const size_t at = text.find(chest);
    REQUIRE(at != std::string::npos);
    // Makes sure that the hips really list the chest; without that link the patch would create no
    // loop.
    REQUIRE(text.find("{\"children\":[2],\"name\":\"Hips\"") != std::string::npos);
    memcpy(&glb[at], loop.data(), loop.size());
    std::string error;
    ConvertedModel model;
    CHECK_FALSE(ConvertGlb(glb.data(), glb.size(), model, error));
    CHECK_THAT(error, Catch::Matchers::Contains("is its own ancestor"));
}

TEST_CASE("The stored bytes follow the model file layout field by field", "[converter][mesh]")
{
    // The values set below differ from their neighbours, so a field stored in the wrong place
    // shows up.
    MeshAssetContent content = TinyContent();
    content.meshes[0].aabb[0] = -1.5f;
    content.meshes[0].boundingSphere[3] = 2.5f;
    content.meshes[0].bones[0].offset.m[12] = 7.0f;
    Keyframe key;
    key.time = 0.5f;
    key.position[2] = 3.0f;
    key.rotation[0] = 0.25f;
    key.scale[1] = 2.0f;
    content.animations.push_back({"clip", {{"root", {Keyframe(), key}}}});
    content.textures.push_back({"tex", "hasMips: false\n"});
    content.materials.push_back({"mat", "params: {}\n"});
    const std::vector<uint8_t> bytes = ContentBytes(content);

    size_t at = 0;
    // The readers share one cursor and move it along, so the checks below must stay in file order;
    // adding or removing a field shifts everything after it.
    auto i32 = [&] { int32_t v; REQUIRE(at + 4 <= bytes.size()); memcpy(&v, &bytes[at], 4); at += 4; return v; };
    auto f32 = [&] { float v; REQUIRE(at + 4 <= bytes.size()); memcpy(&v, &bytes[at], 4); at += 4; return v; };
    // A string is its length as an int32 followed by the characters, without a terminator.
    auto str = [&] { const int32_t n = i32(); std::string s(bytes.begin() + long(at), bytes.begin() + long(at) + n); at += size_t(n); return s; };
    auto skip = [&](size_t n) { at += n; };

    REQUIRE(bytes[at++] == 0);  // hasPhysicsData
    REQUIRE(i32() == 1);
    REQUIRE(str() == "m");
    REQUIRE(i32() == 2);  // bytesPerIndex
    REQUIRE(i32() == 3);  // numIndices
    REQUIRE(i32() == 3);  // numVertices
    // The compressed size depends on the encoder, so it is used only to step over the stream and
    // is not compared with a fixed number.
    const int32_t indexBytes = i32();
    // The high half of the byte identifies the codec. The low half carries the codec's version and
    // is masked out, so a newer version still passes.
    REQUIRE((bytes[at] & 0xf0) == 0xe0);  // meshoptimizer's index codec header
    skip(size_t(indexBytes));
    const int32_t vertexBytes = i32();
    REQUIRE((bytes[at] & 0xf0) == 0xa0);  // meshoptimizer's vertex codec header
    skip(size_t(vertexBytes));
    REQUIRE(i32() == 1);  // numBones
    REQUIRE(str() == "root");
    REQUIRE(i32() == 0);   // idx
    REQUIRE(i32() == -1);  // parentBoneIdx
    // The first three columns of the offset matrix, 12 floats; its element 12 comes next.
    skip(12 * 4);
    REQUIRE(f32() == 7.0f);  // offset translation, fourth column
    skip(3 * 4 + 64);        // rest of offset, initialLocal
    REQUIRE(bytes[at++] == 0);  // importLightmapUvs
    REQUIRE(f32() == -1.5f);
    // The other five floats of the box, then the three of the sphere's centre.
    skip(5 * 4 + 3 * 4);
    REQUIRE(f32() == 2.5f);  // sphere radius
    REQUIRE(i32() == 1);     // numAnimations
    REQUIRE(str() == "clip");
    REQUIRE(i32() == 1);
    REQUIRE(str() == "root");
    REQUIRE(i32() == 2);
    // The first, default keyframe: 11 floats for time, position, rotation and scale.
    skip(44);
    // Elements of a braced list are evaluated from left to right, so the reads happen in file
    // order. Arguments of a function call would not give that guarantee.
    const float stored[11] = {f32(), f32(), f32(), f32(), f32(), f32(), f32(), f32(), f32(), f32(), f32()};
    REQUIRE(stored[0] == 0.5f);   // time
    REQUIRE(stored[3] == 3.0f);   // position z
    REQUIRE(stored[4] == 0.25f);  // rotation x
    REQUIRE(stored[7] == 1.0f);   // rotation w
    REQUIRE(stored[9] == 2.0f);   // scale y
    REQUIRE(i32() == -1);  // root meshIdx
    skip(64);
    REQUIRE(i32() == -1);  // materialIndex
    REQUIRE(i32() == 0);   // numChildren
    REQUIRE(i32() == 1);
    REQUIRE(str() == "tex");
    REQUIRE(str() == "hasMips: false\n");
    REQUIRE(i32() == 1);
    REQUIRE(str() == "mat");
    REQUIRE(str() == "params: {}\n");
    // Nothing may follow the last material, so a field appended to the format fails here.
    REQUIRE(at == bytes.size());
}
