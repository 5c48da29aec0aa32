#pragma once
// Skeletal animation: clips (MeshAnimation) with one channel of keyframes per
// animated bone, and the Animator component that plays a clip on the
// skeleton of a mesh renderer's mesh.
//
// Clips always loop: a time is wrapped into [0, length) of the channel it
// samples, where the length is the time of the channel's last keyframe.
// Channels without keyframes sample the identity; a channel of length 0
// samples its last keyframe.

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include "KEngine/Component.h"
#include "KEngine/Math/Matrix.h"
#include "KEngine/Math/Quaternion.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

class Mesh;
class MeshRenderer;
class SharedAnimationSamples;
class Transform;

struct AnimationTransform
{
    ke::Vector3 position{0.0f, 0.0f, 0.0f};
    ke::Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    ke::Vector3 scale{1.0f, 1.0f, 1.0f};

    // The factor is clamped to [0, 1]; rotations are slerped.
    static AnimationTransform Lerp(const AnimationTransform& a, const AnimationTransform& b, float t);
    // translation * rotation * scale.
    void ToMatrix(ke::Matrix4& out) const;
};

// Stored as 44 bytes in this field order.
struct AnimationKeyframe
{
    float time = 0.0f;
    AnimationTransform transform;
};
static_assert(sizeof(AnimationKeyframe) == 44, "a stored keyframe is 44 bytes");

class MeshAnimation : public Object
{
    KE_REFLECTED_OBJECT()

public:
    ke::string name;
    // Parallel: the bone each channel drives and its keyframes in ascending time.
    ke::vector<ke::string> channelNames;
    ke::vector<ke::vector<AnimationKeyframe>> channelKeyframes;

    MeshAnimation() = default;
    MeshAnimation(const MeshAnimation&) = default;
    MeshAnimation& operator=(const MeshAnimation&) = default;
    ~MeshAnimation() override;

    // Index of the first channel with that name, or -1.
    int GetBoneIdx(const ke::string& boneName) const;
    // False (out unchanged) when no channel has that name.
    bool GetTransform(AnimationTransform& out, const ke::string& boneName, float t) const;
    // channelIdx must be a channel of this clip.
    void GetTransform(AnimationTransform& out, int channelIdx, float t) const;
    ke::string GetDbgName() const override { return name; }
};

// Plays a clip on the skeleton of the mesh shown by its game object's MeshRenderer, writing the
// renderer's bone lists every fixed step. Without a renderer with a mesh it keeps out of the
// update set until it is enabled again. In a scene's fixed step, animators that play one clip at
// one time share its samples (SharedAnimationSamples).
class Animator : public Component
{
    KE_REFLECTED_OBJECT()

public:
    tinystl::shared_ptr<MeshAnimation> currentAnimation;
    tinystl::shared_ptr<MeshAnimation> defaultAnimation;
    float currentTime = 0.0f;
    float speed = 1.0f;
    // Bound in OnEnable; kept until the next OnEnable.
    tinystl::shared_ptr<MeshRenderer> meshRenderer;
    tinystl::shared_ptr<Transform> transform;

    // Keeps currentTime.
    void SetAnimation(const tinystl::shared_ptr<MeshAnimation>& animation) { currentAnimation = animation; }
    void ResetTime() { currentTime = 0.0f; }

    // Binds the renderer and the transform, sets the rest pose, then starts the default clip.
    void OnEnable() override;
    void Update() override;
    // Advances the clock by deltaTime * speed and poses the skeleton, sampling the clip itself.
    void Step(double deltaTime);
    void UpdateWorldMatrices();

private:
    // Step, with the clip's samples taken from `shared` when it is not null.
    void Advance(double deltaTime, SharedAnimationSamples* shared);
    // The renderer's mesh, or null when there is nothing to pose.
    Mesh* GetSkinnedMesh() const;
    // The renderer's bone lists grow to the skeleton before they are written.
    void EnsureBoneLists(const Mesh& mesh);
    // A bone whose idx or parent lies outside the skeleton is skipped and reported once.
    bool IsBoneInRange(const Mesh& mesh, int idx) const
    {
        return (idx >= 0 && size_t(idx) < mesh.bones.size()) || ReportBadBone(mesh, idx);
    }
    bool ReportBadBone(const Mesh& mesh, int idx) const;
    // The clip's first channel named as the mesh's bone at `boneIndex`, or -1, also when the clip
    // has no keyframe list for it. Found by name once per clip and skeleton, and checked by name
    // on every use.
    int ChannelOfBone(const MeshAnimation& clip, const Mesh& mesh, size_t boneIndex);

    mutable bool reportedBadBone = false;
    // Per bone of the skeleton, the channel ChannelOfBone found, for the clip and skeleton below.
    ke::vector<int> boneChannels;
    const MeshAnimation* boneChannelsClip = nullptr;
    const ke::string* boneChannelsNames = nullptr;
    const Mesh::BoneInfo* boneChannelsBones = nullptr;
};
