// Round trips through the converter: a generated model is converted to its
// cache file and read back by the engine.

#include <string.h>
#include "GlbWriter.h"
#include "ActorModels.h"
#include "ContentSet.h"
#include "GltfImporter.h"
#include "MeshAssetWriter.h"
#include "KEngine/Resources/Animation.h"
#include "KEngine/GameObject.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Resources/MeshAssetReader.h"
#include "KEngine/Render/MeshRenderer.h"
#include "KEngine/Transform.h"
#include "ResourceTestSupport.h"

namespace
{
    // Compares the 16 elements by flat index and without a tolerance, which holds only while both
    // matrix types store their elements in the same order and the file keeps the floats unchanged.
    void CheckMatrix(const ke::Matrix4& engine, const kconvert::Matrix4& converter)
    {
        for (int i = 0; i < 16; ++i)
            CHECK(engine(i) == converter.m[i]);
    }

    // Walks both node trees in step and calls itself for each pair of children. A negative mesh
    // index stands for a node without a mesh. Otherwise the node must point to the very object in
    // the asset's mesh list, not to an equal copy.
    void CheckNode(const FullMeshAsset& asset, const FullMeshAsset_Node& node, const kconvert::NodeRecord& record)
    {
        CheckMatrix(node.localTransformMatrix, record.localTransform);
        CHECK(node.materialIndex == record.materialIndex);
        if (record.meshIdx >= 0)
            CHECK(node.mesh == asset.meshes[size_t(record.meshIdx)]);
        else
            CHECK(!node.mesh);
        // This must stop the test on a mismatch, because the loop below indexes both child lists
        // by the record's count.
        REQUIRE(node.childNodes.size() == record.children.size());
        for (size_t i = 0; i < record.children.size(); ++i)
            CheckNode(asset, node.childNodes[i], record.children[i]);
    }

    // Writes the scene as GLB bytes in memory and converts those. A failure in either stage ends
    // the test through REQUIRE, so callers can use the returned model without checking it.
    kconvert::ConvertedModel ConvertScene(const contentgen::GlbScene& scene)
    {
        std::vector<uint8_t> glb;
        std::string error;
        REQUIRE(contentgen::WriteGlb(scene, glb, error));
        kconvert::ConvertedModel model;
        REQUIRE(kconvert::ConvertGlb(glb.data(), glb.size(), model, error));
        return model;
    }
}

TEST_CASE("Generated models converted to the cache read back equal", "[resources][convert]")
{
    const contentgen::GlbScene scenes[] = {contentgen::BoxScene(), contentgen::CharacterScene()};
    for (const contentgen::GlbScene& scene : scenes)
    {
        const kconvert::ConvertedModel model = ConvertScene(scene);
        const kconvert::MeshAssetContent& content = model.content;
        std::vector<uint8_t> file;
        std::string error;
        // The file exists only as bytes in memory. The path passed to the reader below is just a
        // name and no file of that name is written here.
        REQUIRE(kconvert::WriteMeshAssetFile(content, file, error));
        BinaryBuffer buffer;
        buffer.Write(file.data(), file.size());
        FullMeshAsset asset;
        REQUIRE(ReadMeshAssetFile(buffer, asset, "models/generated.glb"));

        REQUIRE(asset.meshes.size() == content.meshes.size());
        for (size_t m = 0; m < content.meshes.size(); ++m)
        {
            const kconvert::MeshRecord& record = content.meshes[m];
            const Mesh& mesh = *asset.meshes[m];
            INFO("mesh " << record.name);
            CHECK(mesh.name == record.name.c_str());
            CHECK(mesh.bytesPerIndex == record.bytesPerIndex);
            REQUIRE(mesh.GetVertexCount() == record.numVertices);
            // The sizes are required to match before the bytes are compared; otherwise memcmp
            // could read past the end of the shorter buffer. The same holds for the indices and
            // the keyframes below.
            REQUIRE(mesh.rawVertices.size() == record.vertices.size());
            CHECK(memcmp(mesh.rawVertices.data(), record.vertices.data(), record.vertices.size()) == 0);
            REQUIRE(mesh.rawIndices.size() == record.indices.size());
            CHECK(memcmp(mesh.rawIndices.data(), record.indices.data(), record.indices.size()) == 0);
            // The record stores its box as six floats, minimum first and then maximum, so the
            // engine's two vectors are laid out in that order.
            const float aabb[6] = {mesh.aabb.min.x, mesh.aabb.min.y, mesh.aabb.min.z,
                                   mesh.aabb.max.x, mesh.aabb.max.y, mesh.aabb.max.z};
            for (int i = 0; i < 6; ++i)
                CHECK(aabb[i] == record.aabb[i]);
            REQUIRE(mesh.bones.size() == record.bones.size());
            for (size_t b = 0; b < record.bones.size(); ++b)
            {
                CHECK(mesh.bones[b].name == record.bones[b].name.c_str());
                CHECK(mesh.bones[b].idx == record.bones[b].idx);
                CHECK(mesh.bones[b].parentBoneIdx == record.bones[b].parentBoneIdx);
                CheckMatrix(mesh.bones[b].offset, record.bones[b].offset);
                CheckMatrix(mesh.bones[b].initialLocal, record.bones[b].initialLocal);
            }
        }

        // The decoded positions are the scene's within half-float precision (same vertex order).
        const contentgen::MeshData& source = scene.meshes[0].data;
        const Mesh& first = *asset.meshes[0];
        // Vertices are paired by index, which makes sense only if the conversion kept their
        // number. With a different count the comparison is skipped rather than failed.
        if (first.GetVertexCount() == source.VertexCount())
        {
            for (uint32_t i = 0; i < first.GetVertexCount(); ++i)
            {
                float position[4];
                kgfx::vertexUnpack(position, kgfx::Attrib::Position, first.layout, first.rawVertices.data(), i);
                // Half floats between 2 and 4 are 1/512 apart, so rounding moves a coordinate by
                // up to about 0.001. The margin of 0.002 covers that, while a swapped axis or a
                // wrong vertex would normally exceed it.
                for (int c = 0; c < 3; ++c)
                    CHECK(position[c] == Approx(source.positions[i * 3 + size_t(c)]).margin(2e-3));
            }
        }

        REQUIRE(asset.animations.size() == content.animations.size());
        for (size_t a = 0; a < content.animations.size(); ++a)
        {
            const kconvert::AnimationRecord& record = content.animations[a];
            const MeshAnimation& clip = *asset.animations[a];
            CHECK(clip.name == record.name.c_str());
            REQUIRE(clip.channelNames.size() == record.channels.size());
            for (size_t c = 0; c < record.channels.size(); ++c)
            {
                CHECK(clip.channelNames[c] == record.channels[c].boneName.c_str());
                REQUIRE(clip.channelKeyframes[c].size() == record.channels[c].keyframes.size());
                // Compares raw bytes and takes the length from the engine's AnimationKeyframe, so
                // the converter's keyframe type must have the same layout and size. A field added
                // to one of them has to be added to the other.
                CHECK(memcmp(clip.channelKeyframes[c].data(), record.channels[c].keyframes.data(),
                             record.channels[c].keyframes.size() * sizeof(AnimationKeyframe)) == 0);
            }
        }
        CheckNode(asset, asset.rootNode, content.rootNode);
        REQUIRE(asset.textureNames.size() == content.textures.size());
        REQUIRE(asset.materialNames.size() == content.materials.size());
        for (size_t t = 0; t < content.textures.size(); ++t)
            CHECK(asset.textureNames[t] == content.textures[t].name.c_str());
        // The loop runs over the materials and compares their YAML text; of the names, only their
        // number is checked above.
        for (size_t i = 0; i < content.materials.size(); ++i)
            CHECK(asset.materialYamls[i] == content.materials[i].yaml.c_str());
    }
}

namespace
{
    // Takes a scene all the way to an engine asset and fills the caller's object. A REQUIRE ends
    // the test if a stage fails, so the asset is complete when this returns.
    void ReadConverted(const contentgen::GlbScene& scene, const char* path, FullMeshAsset& asset)
    {
        const kconvert::ConvertedModel model = ConvertScene(scene);
        std::vector<uint8_t> file;
        std::string error;
        REQUIRE(kconvert::WriteMeshAssetFile(model.content, file, error));
        BinaryBuffer buffer;
        buffer.Write(file.data(), file.size());
        REQUIRE(ReadMeshAssetFile(buffer, asset, path));
    }

    // A converted model's skinned mesh on a game object of its own, posed by an animator.
    struct AnimatedModel
    {
        // Holds the meshes and clips that the other members and Clip refer to. It is filled first
        // in the constructor, since the renderer and the animator are set up from it.
        FullMeshAsset asset;
        tinystl::shared_ptr<Mesh> skinned;
        tinystl::shared_ptr<GameObject> go = tinystl::make_shared<GameObject>();
        tinystl::shared_ptr<MeshRenderer> renderer = tinystl::make_shared<MeshRenderer>();
        tinystl::shared_ptr<Animator> animator = tinystl::make_shared<Animator>();

        AnimatedModel(const contentgen::GlbScene& scene, const char* path)
        {
            ReadConverted(scene, path, asset);
            // The loop doesn't stop at the first match, so with several skinned meshes the last
            // one is used. A model without one fails the REQUIRE below.
            for (const tinystl::shared_ptr<Mesh>& mesh : asset.meshes)
                if (!mesh->bones.empty())
                    skinned = mesh;
            REQUIRE(skinned);
            renderer->mesh = skinned;
            go->AddComponent(tinystl::make_shared<Transform>());
            go->AddComponent(renderer);
            go->AddComponent(animator);
            // The clip and the mesh have to be set before OnEnable, which reads both. Without a
            // clip the animator just shows the rest pose.
            if (!asset.animations.empty())
                animator->defaultAnimation = asset.animations[0];
            // The game object is in no scene, so nothing else enables the animator. This call
            // binds the renderer and the transform and writes the rest pose.
            animator->OnEnable();
        }

        tinystl::shared_ptr<MeshAnimation> Clip(const char* name) const
        {
            for (const tinystl::shared_ptr<MeshAnimation>& clip : asset.animations)
                if (clip->name == name)
                    return clip;
            // FAIL throws and so ends the test. The return after it is never reached and only
            // gives the function a value on each path.
            FAIL("no clip " << name);
            return nullptr;
        }

        // The clip's pose at the time t.
        void PoseAt(const char* clip, float t)
        {
            // SetAnimation keeps the animator's clock, so the time has to be set explicitly. The
            // step of 0 then samples at exactly t, with no time added, and poses can be requested
            // in any order.
            animator->SetAnimation(Clip(clip));
            animator->currentTime = t;
            animator->Step(0.0);
        }

        // Finds the bone by name but its matrix by the bone's idx, as the list order needn't
        // match. The fourth column is the joint's origin, which includes the game object's
        // transform as of the last step.
        ke::Vector3 Joint(const char* bone) const
        {
            for (const Mesh::BoneInfo& b : skinned->bones)
                if (b.name == bone)
                {
                    const ke::Vector4 at = renderer->bonesWorldMatrices[size_t(b.idx)].GetColumn(3);
                    return ke::Vector3(at.x, at.y, at.z);
                }
            FAIL("no bone " << bone);
            return ke::Vector3(0, 0, 0);
        }

        // Takes the largest absolute difference over the 16 elements of each final matrix, so a
        // bone that only turns counts as well as one that moves. The given list must not be longer
        // than the renderer's.
        float LargestChangeSince(const ke::vector<ke::Matrix4>& before) const
        {
            float largest = 0.0f;
            for (size_t b = 0; b < before.size(); ++b)
                for (int i = 0; i < 16; ++i)
                    largest = std::max(largest, fabsf(renderer->bonesFinalMatrices[b](i) - before[b](i)));
            return largest;
        }
    };
}

TEST_CASE("The generated character's walk poses its skeleton", "[resources][convert]")
{
    AnimatedModel model(contentgen::CharacterScene(), "models/character.glb");
    // In the rest pose every skinning matrix is the identity.
    const ke::vector<ke::Matrix4> identities(model.skinned->bones.size(), ke::Matrix4::Identity());
    // This has to come before the first step. The constructor only enabled the animator, which
    // shows the rest pose even though a default clip is set.
    CHECK(model.LargestChangeSince(identities) < 1e-4f);
    model.animator->Step(0.25);
    CHECK(model.LargestChangeSince(identities) > 1e-3f);
}

TEST_CASE("The zombie's clips pose its twelve bones in the engine", "[resources][convert]")
{
    AnimatedModel zombie(contentgen::ZombieScene(), "models/zombie.glb");
    REQUIRE(zombie.skinned->bones.size() == 12);
    CHECK(zombie.animator->currentAnimation == zombie.Clip("Walk"));
    // These are the expected clips in the order of the asset's list. The last length is the 0.8 s
    // of the fall plus 3600 s of holding still: sampling wraps at the end of a clip, so a short
    // one would make the corpse fall again.
    const struct { const char* name; float length; } clips[] = {{"Walk", 1.0f}, {"Roll", 1.0f}, {"Attack", 0.7f}, {"Dead", 3600.8f}};
    REQUIRE(zombie.asset.animations.size() == 4);
    for (size_t c = 0; c < 4; ++c)
    {
        const MeshAnimation& clip = *zombie.asset.animations[c];
        CAPTURE(clips[c].name);
        CHECK(clip.name == clips[c].name);
        REQUIRE(clip.channelNames.size() == 12);
        // Each channel wraps at its own last key, so a single channel with another length would
        // drift out of step with the rest of the body. The times are compared exactly.
        for (const ke::vector<AnimationKeyframe>& keys : clip.channelKeyframes)
            CHECK(keys.back().time == clips[c].length);
    }

    SECTION("the walk swings the legs in turn and holds the arms out in front")
    {
        // The two sampled times lie half a cycle of the 1 s walk apart. The left knee must be
        // further forward at the first and the right knee at the second, which shows that the legs
        // alternate.
        zombie.PoseAt("Walk", 0.25f);
        const ke::Vector3 leftKnee = zombie.Joint("LeftLowerLeg"), rightKnee = zombie.Joint("RightLowerLeg");
        CHECK(zombie.Joint("LeftLowerArm").z > 0.2f);
        CHECK(zombie.Joint("RightLowerArm").z > 0.2f);
        // A copy, not a reference: the next PoseAt overwrites the renderer's matrices.
        const ke::vector<ke::Matrix4> quarter = zombie.renderer->bonesFinalMatrices;
        zombie.PoseAt("Walk", 0.75f);
        CHECK(leftKnee.z - zombie.Joint("LeftLowerLeg").z > 0.25f);
        CHECK(zombie.Joint("RightLowerLeg").z - rightKnee.z > 0.15f);
        // One cycle later the pose is the same.
        zombie.PoseAt("Walk", 1.25f);
        CHECK(zombie.LargestChangeSince(quarter) < 1e-4f);
    }
    SECTION("the attack raises the arms, then brings them down in front at the blow")
    {
        // Both times lie within the clip's 0.7 s, so neither wraps. The arm must first be above
        // 1.6 and then drop by more than 0.3 while it is still in front of the body.
        zombie.PoseAt("Attack", 0.2f);
        const float raised = zombie.Joint("LeftLowerArm").y;
        CHECK(raised > 1.6f);
        zombie.PoseAt("Attack", 0.4f);
        CHECK(raised - zombie.Joint("LeftLowerArm").y > 0.3f);
        CHECK(zombie.Joint("LeftLowerArm").z > 0.15f);
        CHECK(zombie.Joint("RightLowerArm").z > 0.15f);
    }
    SECTION("the fall ends at 0.8 s sprawled on the tipped corpse, and the pose then holds")
    {
        zombie.PoseAt("Dead", 0.8f);
        const ke::vector<ke::Matrix4> sprawl = zombie.renderer->bonesFinalMatrices;
        // The latest time, 3599, stays below the clip's length of 3600.8. Beyond that length the
        // time would wrap and show the fall once more.
        for (const float t : {1.0f, 60.0f, 3599.0f})
        {
            CAPTURE(t);
            zombie.PoseAt("Dead", t);
            CHECK(zombie.LargestChangeSince(sprawl) < 1e-4f);
        }
        // The corpse's body comes to rest tipped forward about its sphere's centre (0.585 up):
        // the model's forward axis points down, its up axis forward. Every joint then lies
        // low, the hips as high as the front of the chest is deep.
        zombie.go->transform()->SetPosition(ke::Vector3(0.0f, 0.585f, 0.0f));
        // A quarter turn about x maps a model point to the world height 0.585 - z. The expected
        // hip height of 0.115 therefore means that the hips lie at z = 0.47 in the model's space.
        zombie.go->transform()->SetRotation(ke::Quaternion::FromAngleAxis(1.5707963f, ke::Vector3(1.0f, 0.0f, 0.0f)));
        // Changing the transform doesn't move the bone matrices by itself. They pick it up in the
        // next step, so the pose has to be requested again before joints are read.
        zombie.PoseAt("Dead", 2.0f);
        CHECK(zombie.Joint("Hips").y == Approx(0.115f).margin(0.03f));
        for (const Mesh::BoneInfo& bone : zombie.skinned->bones)
        {
            CAPTURE(bone.name.c_str());
            // The bounds apply to each joint: none may sink below the ground at 0 or stick up from
            // the lying body by 0.35 or more.
            CHECK(zombie.Joint(bone.name.c_str()).y > 0.0f);
            CHECK(zombie.Joint(bone.name.c_str()).y < 0.35f);
        }
    }
    SECTION("rolling keeps the knees drawn up")
    {
        // Four times spread over the clip's 1 s, so the knees are checked throughout the roll and
        // not just at its start.
        for (const float t : {0.0f, 0.3f, 0.6f, 0.9f})
        {
            CAPTURE(t);
            zombie.PoseAt("Roll", t);
            CHECK(zombie.Joint("LeftLowerLeg").z > 0.15f);
            CHECK(zombie.Joint("RightLowerLeg").z > 0.15f);
        }
    }
}

TEST_CASE("The survivor holds its gun out in its rest pose and idles around it", "[resources][convert]")
{
    AnimatedModel survivor(contentgen::SurvivorScene(), "models/survivor.glb");
    REQUIRE(survivor.skinned->bones.size() == 12);
    REQUIRE(survivor.asset.animations.size() == 1);
    CHECK(survivor.asset.animations[0]->name == "Idle");
    // Without a clip the rest pose shows: the gun arm held out at shoulder height.
    survivor.animator->defaultAnimation = nullptr;
    // The constructor already made the idle clip current. Enabling again without a default clip
    // drops it and writes the rest pose, which the joint checks below rely on.
    survivor.animator->OnEnable();
    // Joint returns the position by value, so it stays that of the rest pose. The bone's origin is
    // the upper end of the lower arm, so the checks really bound the elbow.
    const ke::Vector3 hand = survivor.Joint("RightLowerArm");
    CHECK(hand.z > 0.2f);
    CHECK(hand.y > 1.35f);
    survivor.PoseAt("Idle", 0.0f);
    const ke::vector<ke::Matrix4> start = survivor.renderer->bonesFinalMatrices;
    survivor.PoseAt("Idle", 0.5f);
    CHECK(survivor.LargestChangeSince(start) > 1e-3f);
    // The pose at 0.5 s must differ from the start, which rules out a clip that stands still. At 2
    // s it must match again, so the idle loops there without a jump.
    survivor.PoseAt("Idle", 2.0f);
    CHECK(survivor.LargestChangeSince(start) < 1e-4f);
}
