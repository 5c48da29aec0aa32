/*
 * Samples keyframed clips and poses a skeleton with them. A step moves the animator's clock,
 * writes a local matrix for each bone the clip drives, saves the last final matrices and then
 * multiplies the locals down the hierarchy. The matrices live in the MeshRenderer's lists, indexed
 * by the bone's idx. Bones without a channel keep the local matrix they had, at first the rest
 * pose from OnEnable. Update can take its samples from a cache shared within the scene, while Step
 * samples the clip itself.
 */
#include "KEngine/Resources/Animation.h"

#include <algorithm>
#include <math.h>
#include "KEngine/GameObject.h"
#include "KEngine/TimeSystem.h"
#include "KEngine/Logging.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Render/MeshRenderer.h"
#include "KEngine/Resources/SharedAnimationSamples.h"
#include "KEngine/Scene.h"
#include "KEngine/Transform.h"

AnimationTransform AnimationTransform::Lerp(const AnimationTransform& a, const AnimationTransform& b, float t)
{
    const float f = std::clamp(t, 0.0f, 1.0f);
    AnimationTransform result;
    result.position = a.position + (b.position - a.position) * f;
    result.scale = a.scale + (b.scale - a.scale) * f;
    result.rotation = ke::Quaternion::Slerp(a.rotation, b.rotation, f);
    return result;
}

void AnimationTransform::ToMatrix(ke::Matrix4& out) const
{
    out = ke::Matrix4::Transform(position, rotation.ToMatrix(), scale);
}

ReflectedTypeBase* MeshAnimation::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<MeshAnimation>(staticType, "MeshAnimation", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<MeshAnimation, Object>(t);
    });
}

MeshAnimation::~MeshAnimation()
{
    // The call names no clip, so the sample cache learns only that some clip is gone. It runs for
    // copies as well.
    SharedAnimationSamples::OnClipDestroyed();
}

int MeshAnimation::GetBoneIdx(const ke::string& boneName) const
{
    for (size_t i = 0; i < channelNames.size(); ++i)
        if (channelNames[i] == boneName)
            return int(i);
    return -1;
}

bool MeshAnimation::GetTransform(AnimationTransform& out, const ke::string& boneName, float t) const
{
    const int channelIdx = GetBoneIdx(boneName);
    if (channelIdx < 0)
        return false;
    GetTransform(out, channelIdx, t);
    return true;
}

// Wraps the time into the channel's length, finds the keyframes on both sides by binary search and
// blends them. With keys at 0, 1 and 2, t = 5.5 wraps to 1.5, which gives i = 2, p = 1 and a
// factor of 0.5.
void MeshAnimation::GetTransform(AnimationTransform& out, int channelIdx, float t) const
{
    const ke::vector<AnimationKeyframe>& keys = channelKeyframes[size_t(channelIdx)];
    if (keys.empty())
    {
        out = AnimationTransform{};
        return;
    }
    const size_t n = keys.size();
    const float length = keys[n - 1].time;
    // Written as a negation so that a NaN length is caught too. A non-finite t would turn into NaN
    // in fmodf.
    if (!(length > 0.0f) || !isfinite(t))
    {
        out = keys[n - 1].transform;
        return;
    }
    // fmod is the truncating remainder of t / length without the overflow of a 32-bit quotient.
    float wrapped = fmodf(t, length);
    // fmodf keeps the sign of t: with length 2, t = -0.5 becomes 1.5. A tiny negative remainder
    // may round up to the length itself, which then samples the last keyframe.
    if (wrapped < 0.0f)
        wrapped += length;

    const AnimationKeyframe* first = keys.data();
    // Finds the first key that is not earlier than the time, which relies on ascending key times.
    const AnimationKeyframe* found = std::lower_bound(first, first + n, wrapped,
        [](const AnimationKeyframe& key, float time) { return key.time < time; });
    const size_t i = size_t(found - first);
    // A time exactly on key i blends from the key before it with factor 1. A time before the first
    // key gives a factor below 0, which Lerp clamps, so the first pose holds.
    const size_t p = i == 0 ? 0 : i - 1;
    // A lone keyframe has p = n - 1, and returning here keeps p + 1 inside the list.
    if (i == n || p == n - 1)
    {
        out = keys[n - 1].transform;
        return;
    }
    const float span = keys[p + 1].time - keys[p].time;
    // Two first keys with equal times would divide by zero; the second one is taken instead.
    const float factor = span > 0.0f ? (wrapped - keys[p].time) / span : 1.0f;
    out = AnimationTransform::Lerp(keys[p].transform, keys[p + 1].transform, factor);
}

ReflectedTypeBase* Animator::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Animator>(staticType, "Animator", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<Animator, Component>(t);
        t->AddAttribute<ComponentAttribute>(false, true);
        t->AddAttribute<ExecuteInEditModeAttribute>();
        ReflectUtils::AddVar(t, "speed", &Animator::speed);
        ReflectUtils::AddVar(t, "defaultAnimation", &Animator::defaultAnimation);
        using AnimationPtr = const tinystl::shared_ptr<MeshAnimation>&;
        ReflectUtils::AddMethod(t, GenerateMethodBinding("SetAnimation", types<void, Animator, AnimationPtr>{},
                                                         &Animator::SetAnimation));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("ResetTime", types<void, Animator>{}, &Animator::ResetTime));
    });
}

// Read anew at each use, so a mesh exchanged on the renderer is followed without another OnEnable.
Mesh* Animator::GetSkinnedMesh() const
{
    return meshRenderer ? meshRenderer->mesh.get() : nullptr;
}

// Returns false in every case so that IsBoneInRange can return its result directly. The flag
// belongs to the animator, not to a bone: after the first report, other bad indices are skipped
// silently.
bool Animator::ReportBadBone(const Mesh& mesh, int idx) const
{
    if (!reportedBadBone)
        Log(LogLevel::Warning, "Animator: bone index %d outside the %d bones of %s", idx, int(mesh.bones.size()),
            mesh.GetDbgName().c_str());
    reportedBadBone = true;
    return false;
}

void Animator::EnsureBoneLists(const Mesh& mesh)
{
    // The lists only grow. After a change to a smaller skeleton the surplus entries stay, so the
    // list size is not the bone count.
    const size_t count = mesh.bones.size();
    for (ke::vector<ke::Matrix4>* list : {&meshRenderer->bonesLocalMatrices, &meshRenderer->bonesWorldMatrices,
                                          &meshRenderer->bonesFinalMatrices, &meshRenderer->bonesFinalMatricesPrevFrame})
        while (list->size() < count)
            list->push_back(ke::Matrix4::Identity());
}

void Animator::OnEnable()
{
    const tinystl::shared_ptr<GameObject> owner = gameObject();
    meshRenderer = owner ? owner->GetComponent<MeshRenderer>() : tinystl::shared_ptr<MeshRenderer>();
    transform = owner ? owner->transform() : tinystl::shared_ptr<Transform>();
    const Mesh* mesh = GetSkinnedMesh();
    if (!mesh)
    {
        flags = flags | IGNORE_UPDATE;
        return;
    }
    // An earlier enable without a mesh may have set the flag.
    flags = FLAGS(flags & ~uint32_t(IGNORE_UPDATE));
    EnsureBoneLists(*mesh);
    for (const Mesh::BoneInfo& bone : mesh->bones)
        if (IsBoneInRange(*mesh, bone.idx))
            meshRenderer->bonesLocalMatrices[size_t(bone.idx)] = bone.initialLocal;
    // Poses the skeleton at rest before the clip is assigned; the first sample comes with the next
    // step. currentTime is left alone, so enabling again resumes at the old time.
    UpdateWorldMatrices();
    currentAnimation = defaultAnimation;
}

void Animator::Update()
{
    // The scene's own clock: it only advances in the steps in which the scene is updated.
    const tinystl::shared_ptr<Scene> scene = GetScene();
    const SceneTime* sceneTime = SceneTime::Get(scene);
    if (!sceneTime)
    {
        // A zero step still rebuilds the world matrices, so the bones follow the transform even
        // without a scene clock.
        Advance(0.0, nullptr);
        return;
    }
    SharedAnimationSamples* shared = nullptr;
    if (!scene->IsInEditMode())
    {
        shared = &SharedAnimationSamples::Get();
        // Must come before Advance asks for an entry, since it tells the cache the scene and the
        // step. In edit mode the cache is not used.
        shared->BeginStep(scene, sceneTime->updatesCount());
    }
    Advance(sceneTime->deltaTime(), shared);
}

void Animator::Step(double deltaTime)
{
    Advance(deltaTime, nullptr);
}

void Animator::Advance(double deltaTime, SharedAnimationSamples* shared)
{
    const Mesh* mesh = GetSkinnedMesh();
    if (!mesh)
        return;
    EnsureBoneLists(*mesh);
    if (currentAnimation)
    {
        // The clock is not wrapped here because channels may differ in length; GetTransform wraps
        // it for each one. A speed of 0.5 turns a step of 0.02 into 0.01, and a negative speed
        // plays backwards.
        currentTime = float(double(speed) * deltaTime + double(currentTime));
        const MeshAnimation& clip = *currentAnimation;
        // Looked up once per step for clip and time, then read per channel in the loop. Without a
        // cache the 0 is never used.
        const uint32_t entry = shared ? shared->EntryOf(clip, currentTime) : 0;
        AnimationTransform sample;
        for (size_t b = 0; b < mesh->bones.size(); ++b)
        {
            const Mesh::BoneInfo& bone = mesh->bones[b];
            if (!IsBoneInRange(*mesh, bone.idx))
                continue;
            const int channel = ChannelOfBone(clip, *mesh, b);
            if (channel < 0)
                continue;
            ke::Matrix4& local = meshRenderer->bonesLocalMatrices[size_t(bone.idx)];
            if (shared)
            {
                shared->Sample(entry, channel, local);
                continue;
            }
            clip.GetTransform(sample, channel, currentTime);
            sample.ToMatrix(local);
        }
    }
    // Has to run before UpdateWorldMatrices overwrites the final matrices, or both lists would
    // hold the same pose. It also runs without a clip.
    meshRenderer->bonesFinalMatricesPrevFrame = meshRenderer->bonesFinalMatrices;
    UpdateWorldMatrices();
}

int Animator::ChannelOfBone(const MeshAnimation& clip, const Mesh& mesh, size_t boneIndex)
{
    // The addresses of the clip, its names and the bones stand for their contents, so a
    // reallocated list drops the remembered channels.
    const bool sameLists = boneChannelsClip == &clip && boneChannelsNames == clip.channelNames.data() &&
                           boneChannelsBones == mesh.bones.data() && boneChannels.size() == mesh.bones.size();
    if (!sameLists)
    {
        boneChannels.clear();
        boneChannels.resize(mesh.bones.size(), -1);
        boneChannelsClip = &clip;
        boneChannelsNames = clip.channelNames.data();
        boneChannelsBones = mesh.bones.data();
    }
    int& channel = boneChannels[boneIndex];
    const ke::string& name = mesh.bones[boneIndex].name;
    // Equal addresses do not prove equal contents, as memory can be reused or a name changed in
    // place, so the name is compared too. A bone still at -1 is searched again on each call.
    const bool stillNamed = channel >= 0 && size_t(channel) < clip.channelNames.size() &&
                            clip.channelNames[size_t(channel)] == name;
    if (!stillNamed)
        channel = clip.GetBoneIdx(name);
    // As size_t, -1 becomes the largest value and fails the comparison, so one test covers both a
    // missing channel and a missing keyframe list.
    return size_t(channel) < clip.channelKeyframes.size() ? channel : -1;
}

void Animator::UpdateWorldMatrices()
{
    const Mesh* mesh = GetSkinnedMesh();
    if (!mesh)
        return;
    EnsureBoneLists(*mesh);
    const ke::Matrix4 root = transform ? transform->GetMatrix() : ke::Matrix4::Identity();
    ke::vector<ke::Matrix4>& local = meshRenderer->bonesLocalMatrices;
    ke::vector<ke::Matrix4>& world = meshRenderer->bonesWorldMatrices;
    // One pass in list order: a parent has to stand before its children, or they are multiplied
    // with its matrix from the previous pass.
    for (const Mesh::BoneInfo& bone : mesh->bones)
    {
        // -1 marks a root and is tested first, so that it is not reported as a bad index.
        const bool isRoot = bone.parentBoneIdx == -1;
        if (!IsBoneInRange(*mesh, bone.idx) || (!isRoot && !IsBoneInRange(*mesh, bone.parentBoneIdx)))
            continue;
        const size_t idx = size_t(bone.idx);
        const ke::Matrix4& parent = isRoot ? root : world[size_t(bone.parentBoneIdx)];
        // With plain translations, a root transform at x = 10, a bone at 2 and its child at 1 put
        // the child at x = 13.
        world[idx] = parent * local[idx];
        // The offset stands on the right, so it acts on a vertex before the bone's world matrix
        // does.
        meshRenderer->bonesFinalMatrices[idx] = world[idx] * bone.offset;
    }
}

static TypeRegistrator animatorRegistrator(Animator::TypeOf());
static TypeRegistrator meshAnimationRegistrator(MeshAnimation::TypeOf());
