#pragma once
// Clip samples taken during one fixed step of one scene, shared by every animator that plays the
// same clip at the same time in that step: a wave spawned together walks in step, so most of a
// crowd's samples repeat. A sample is the local matrix MeshAnimation::GetTransform and
// AnimationTransform::ToMatrix give for one channel, so sharing changes no bit of a pose.
//
// Everything is dropped when the scene or its step changes, and when any clip is destroyed, so a
// clip's address is never matched to a later clip. Within a step a clip is taken as it was at its
// first sample: its keys must not change during the animators' pass.

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include "KEngine/Math/Matrix.h"
#include "KEngine/Types/Vector.h"

class MeshAnimation;
class Scene;

class SharedAnimationSamples
{
public:
    static SharedAnimationSamples& Get();
    // Drops every sample, when the instance exists: a clip is going away.
    static void OnClipDestroyed();

    SharedAnimationSamples();
    ~SharedAnimationSamples();
    SharedAnimationSamples(const SharedAnimationSamples&) = delete;
    SharedAnimationSamples& operator=(const SharedAnimationSamples&) = delete;

    // Starts over unless `scene` and `step` are those of the last call.
    void BeginStep(const tinystl::shared_ptr<Scene>& scene, uint64_t step);
    // The samples of `clip` at `time` in this step, made (with no channel sampled) when new.
    uint32_t EntryOf(const MeshAnimation& clip, float time);
    // The local matrix of `channel`, which must index both of the clip's channel lists; a channel
    // added to the clip since the entry was made is sampled without being kept.
    void Sample(uint32_t entry, int channel, ke::Matrix4& out);
    void Clear();

    size_t EntryCount() const { return entries.size(); }
    size_t SampleCount() const { return matrices.size(); }

private:
    struct Entry
    {
        const MeshAnimation* clip;
        float time;
        uint32_t timeBits;
        uint32_t firstChannel;  // into channelSamples
        uint32_t channelCount;  // the clip's channels when the entry was made
    };
    static constexpr uint32_t kEmptySlot = UINT32_MAX;

    void Rehash(size_t slotCount);
    static size_t HashOf(const MeshAnimation* clip, uint32_t timeBits);

    tinystl::weak_ptr<Scene> scene;
    uint64_t step = 0;
    ke::vector<Entry> entries;
    // Per entry, per channel of its clip: the index of its sample in `matrices`, or -1.
    ke::vector<int32_t> channelSamples;
    ke::vector<ke::Matrix4> matrices;
    // Open addressing over `entries` by clip and time; a power of two, at most half full.
    ke::vector<uint32_t> slots;
};
