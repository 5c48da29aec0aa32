/*
 * Holds the humanoid's bone table and turns poses into glTF nodes, a skin and animation channels.
 * Both the skeleton and the clips take their offsets from LocalTranslation and their rotations
 * from EulerToQuaternion, so a rest pose and a key pose with the same angles look the same. Bone b
 * is node firstNode + b everywhere, so AddHumanoidSkeleton and MakeHumanoidClip must be given the
 * same firstNode for a clip to move its skeleton.
 */
#include "HumanoidRig.h"

#include <cmath>

namespace contentgen
{
    namespace
    {
        // One row per bone, in the order of the Bone enum, which indexes the table. parent is a
        // row number, and bindPosition is measured in the model, not from the parent.
        struct BoneDefinition
        {
            const char* name;
            int parent;
            float bindPosition[3];
        };

        // Shoulders sit at the chest's top corners, the legs below the hips' sides.
        const BoneDefinition kBones[humanoidBoneCount] = {
            {"Hips", -1, {0, 0.95f, 0}},
            {"Spine", 0, {0, 1.05f, 0}},
            {"Chest", 1, {0, 1.28f, 0}},
            {"Head", 2, {0, 1.55f, 0}},
            {"LeftUpperArm", 2, {0.25f, 1.49f, 0}},
            {"LeftLowerArm", 4, {0.25f, 1.19f, 0}},
            {"RightUpperArm", 2, {-0.25f, 1.49f, 0}},
            {"RightLowerArm", 6, {-0.25f, 1.19f, 0}},
            {"LeftUpperLeg", 0, {0.1f, 0.9f, 0}},
            {"LeftLowerLeg", 8, {0.1f, 0.49f, 0}},
            {"RightUpperLeg", 0, {-0.1f, 0.9f, 0}},
            {"RightLowerLeg", 10, {-0.1f, 0.49f, 0}},
        };

        // The quaternion product a * b with w last; as a rotation, b acts first and a second. out
        // must not be a or b, since they are still read after out[0] is written.
        void Multiply(const float a[4], const float b[4], float out[4])
        {
            out[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
            out[1] = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
            out[2] = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
            out[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
        }

        void AxisRotation(int axis, float degrees, float out[4])
        {
            // A quaternion holds half the angle: 90 degrees gives a sine and cosine of 0.7071
            // each.
            const float half = degrees * 3.14159265358979f / 360.0f;
            out[0] = out[1] = out[2] = 0;
            out[axis] = std::sin(half);
            out[3] = std::cos(half);
        }
    }

    const char* BoneName(Bone bone)
    {
        return kBones[int(bone)].name;
    }

    int BoneParent(Bone bone)
    {
        return kBones[int(bone)].parent;
    }

    void BoneBindPosition(Bone bone, float out[3])
    {
        for (int i = 0; i < 3; ++i)
            out[i] = kBones[int(bone)].bindPosition[i];
    }

    Pose& Pose::Set(Bone bone, float x, float y, float z)
    {
        // Angles left to their defaults are cleared as well: Set(Bone::Spine, 8) also puts Y and Z
        // back to 0.
        float* angles = degrees[int(bone)];
        angles[0] = x, angles[1] = y, angles[2] = z;
        return *this;
    }

    Pose& Pose::SetPair(Bone left, Bone right, float x, float y, float z)
    {
        Set(left, x, y, z);
        // Mirroring across the body's middle plane keeps turns about X and reverses the other two:
        // (-165, 0, 12) on the left becomes (-165, 0, -12) on the right.
        return Set(right, x, -y, -z);
    }

    void EulerToQuaternion(const float degrees[3], float out[4])
    {
        float x[4], y[4], z[4], zx[4];
        AxisRotation(0, degrees[0], x);
        AxisRotation(1, degrees[1], y);
        AxisRotation(2, degrees[2], z);
        // The factor on the right acts first, so zx turns about X and then Z, and Y comes last.
        // Swapping factors would change every pose that uses more than one axis.
        Multiply(z, x, zx);
        Multiply(y, zx, out);
    }

    namespace
    {
        // The bone's offset from its parent, a plain difference because no bone is rotated in the
        // bind pose. LeftLowerArm gives 1.19 - 1.49 = -0.3 in y; the hips, without a parent, keep
        // their model position.
        void LocalTranslation(int bone, float out[3])
        {
            const int parent = kBones[bone].parent;
            for (int i = 0; i < 3; ++i)
                out[i] = kBones[bone].bindPosition[i] - (parent < 0 ? 0.0f : kBones[parent].bindPosition[i]);
        }
    }

    void AddHumanoidSkeleton(GlbScene& scene, int firstNode, const Pose& restPose)
    {
        // firstNode should be the number of nodes already there, so that this only appends. Sizing
        // the list before the loop also keeps the node reference below valid.
        scene.nodes.resize(size_t(firstNode + humanoidBoneCount));
        GlbSkin skin;
        for (int b = 0; b < humanoidBoneCount; ++b)
        {
            GlbNode& node = scene.nodes[size_t(firstNode + b)];
            node.name = kBones[b].name;
            LocalTranslation(b, node.translation);
            if (b == int(Bone::Hips))
                for (int i = 0; i < 3; ++i)
                    node.translation[i] += restPose.hipsOffset[i];
            EulerToQuaternion(restPose.degrees[b], node.rotation);
            if (kBones[b].parent >= 0)
                scene.nodes[size_t(firstNode + kBones[b].parent)].children.push_back(firstNode + b);
            // Joint b is bone b, so the joint numbers in the vertices are Bone values, and the
            // matrices below must be added in the same order.
            skin.joints.push_back(firstNode + b);
            // The bind pose has no rotations: the inverse bind matrix only moves the joint to the origin.
            const float* p = kBones[b].bindPosition;
            // Column by column, so the translation comes last: the head's matrix ends in 0, -1.55,
            // 0, 1. The rest pose plays no part in it.
            skin.inverseBindMatrices.insert(skin.inverseBindMatrices.end(),
                                            {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -p[0], -p[1], -p[2], 1});
        }
        // Only the hips are listed; the other bones are reached through their parents' children.
        scene.rootNodes.push_back(firstNode + int(Bone::Hips));
        scene.skins.push_back(skin);
    }

    GlbAnimation MakeHumanoidClip(const char* name, int firstNode, const std::vector<KeyPose>& keys)
    {
        GlbAnimation clip{name, {}};
        std::vector<float> times;
        for (const KeyPose& key : keys)
            times.push_back(key.time);

        // An animated translation replaces the node's own, so each key holds the full place: the
        // bind offset plus the pose's, not counting the rest pose's offset.
        GlbChannel hipsPlace{firstNode + int(Bone::Hips), "translation", times, {}};
        for (const KeyPose& key : keys)
        {
            float place[3];
            LocalTranslation(int(Bone::Hips), place);
            for (int i = 0; i < 3; ++i)
                hipsPlace.values.push_back(place[i] + key.pose.hipsOffset[i]);
        }
        clip.channels.push_back(hipsPlace);

        // Each bone gets a channel even if it never moves, so no bone is left in the rest pose or
        // in an earlier clip's. Nine keys make 36 floats per bone.
        for (int b = 0; b < humanoidBoneCount; ++b)
        {
            GlbChannel turn{firstNode + b, "rotation", times, {}};
            for (const KeyPose& key : keys)
            {
                float q[4];
                EulerToQuaternion(key.pose.degrees[b], q);
                turn.values.insert(turn.values.end(), q, q + 4);
            }
            clip.channels.push_back(turn);
        }
        return clip;
    }
}
