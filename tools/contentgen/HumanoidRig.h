#pragma once
// The twelve-bone humanoid skeleton shared by the zombie and the survivor: its
// bones in the bind pose (every rotation the identity, standing on y = 0 and
// facing +Z, the character's left on +X), poses as Euler angles per bone, and
// clips keyed from poses.

#include "GlbScene.h"

#include <vector>

namespace contentgen
{
    enum class Bone
    {
        Hips,
        Spine,
        Chest,
        Head,
        LeftUpperArm,
        LeftLowerArm,
        RightUpperArm,
        RightLowerArm,
        LeftUpperLeg,
        LeftLowerLeg,
        RightUpperLeg,
        RightLowerLeg,
    };
    constexpr int humanoidBoneCount = 12;

    const char* BoneName(Bone bone);
    // Parents come before their children; the hips are the root (-1).
    int BoneParent(Bone bone);
    // The joint's place in the model in the bind pose.
    void BoneBindPosition(Bone bone, float out[3]);

    // Local rotations in degrees, applied about X, then Z, then Y: about X a
    // negative angle swings a hanging limb forward; about Z a positive one
    // swings a hanging left limb outwards. hipsOffset moves the hips from their
    // bind place.
    struct Pose
    {
        float degrees[humanoidBoneCount][3] = {};
        float hipsOffset[3] = {0, 0, 0};

        Pose& Set(Bone bone, float x, float y = 0, float z = 0);
        // The same angles on both sides, the Z and Y angles mirrored on the right.
        Pose& SetPair(Bone left, Bone right, float x, float y = 0, float z = 0);
    };

    struct KeyPose
    {
        float time;
        Pose pose;
    };

    // The unit quaternion (x, y, z, w) of Euler angles in degrees, in Pose's order.
    void EulerToQuaternion(const float degrees[3], float out[4]);

    // Appends the bone nodes at firstNode onwards (node firstNode + i is bone i),
    // their rest rotations from restPose, and the skin over them. The hips are
    // a root node of the scene.
    void AddHumanoidSkeleton(GlbScene& scene, int firstNode, const Pose& restPose);
    // A clip of every bone's rotation and the hips' translation, keyed at the
    // key poses' times; its length is the last key's time.
    GlbAnimation MakeHumanoidClip(const char* name, int firstNode, const std::vector<KeyPose>& keys);
}
