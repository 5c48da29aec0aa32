/*
 * Keeps the channel matrices sampled from clips during a step and hands out copies when the same
 * clip, time and channel are asked for again. BeginStep drops old data, EntryOf finds or makes the
 * entry for a clip and time, and Sample fills that entry's channels on first request. An index
 * from EntryOf holds only until the next Clear, so it must not be kept across steps.
 */
#include "KEngine/Resources/SharedAnimationSamples.h"

#include <string.h>
#include "KEngine/Resources/Animation.h"
#include "KEngine/Scene.h"

namespace
{
    // False before the instance is made and after it is destroyed at exit, when clips held by
    // other statics may still go away.
    bool instanceAlive = false;
    constexpr size_t kFirstSlotCount = 256;
}

SharedAnimationSamples& SharedAnimationSamples::Get()
{
    static SharedAnimationSamples instance;
    return instance;
}

void SharedAnimationSamples::OnClipDestroyed()
{
    // The flag is tested before Get(), which would otherwise create the instance just to clear it,
    // or return one already destroyed at exit.
    if (instanceAlive)
        Get().Clear();
}

SharedAnimationSamples::SharedAnimationSamples()
{
    instanceAlive = true;
}

SharedAnimationSamples::~SharedAnimationSamples()
{
    instanceAlive = false;
}

// A null owner never matches, so such a call always clears.
void SharedAnimationSamples::BeginStep(const tinystl::shared_ptr<Scene>& owner, uint64_t ownerStep)
{
    // The weak handle keeps the last scene's control block allocated, so a later scene never
    // shares its address.
    if (owner && scene.mRefCount == owner.mRefCount && step == ownerStep)
        return;
    Clear();
    scene = owner;
    step = ownerStep;
}

size_t SharedAnimationSamples::HashOf(const MeshAnimation* clip, uint32_t timeBits)
{
    // The time bits go into both halves of the key, and the upper half of the product is used
    // because its low bits depend only on the key's low bits, which pointer alignment leaves with
    // little variety.
    const uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(clip)) ^ (uint64_t(timeBits) << 32 | timeBits);
    return size_t((key * 0x9e3779b97f4a7c15ull) >> 32);
}

uint32_t SharedAnimationSamples::EntryOf(const MeshAnimation& clip, float time)
{
    uint32_t timeBits;
    // Times are compared as bits: 0.0 and -0.0 get separate entries, and a NaN still finds its own
    // entry.
    memcpy(&timeBits, &time, sizeof(timeBits));
    // Growing before the probe guarantees an empty slot, which is what ends the loop below. With
    // 256 slots, 128 entries fit; the next call sees 129 * 2 = 258 and grows to 512.
    if ((entries.size() + 1) * 2 > slots.size())
        Rehash(slots.empty() ? kFirstSlotCount : slots.size() * 2);
    const size_t mask = slots.size() - 1;
    for (size_t at = HashOf(&clip, timeBits) & mask;; at = (at + 1) & mask)
    {
        uint32_t& slot = slots[at];
        if (slot == kEmptySlot)
        {
            slot = uint32_t(entries.size());
            // firstChannel is the size of channelSamples before the resize below, so these two
            // steps cannot be swapped.
            entries.push_back(Entry{&clip, time, timeBits, uint32_t(channelSamples.size()), uint32_t(clip.channelNames.size())});
            channelSamples.resize(channelSamples.size() + clip.channelNames.size(), -1);
            return slot;
        }
        const Entry& entry = entries[slot];
        if (entry.clip == &clip && entry.timeBits == timeBits)
            return slot;
    }
}

void SharedAnimationSamples::Sample(uint32_t entryIndex, int channel, ke::Matrix4& out)
{
    const Entry& entry = entries[entryIndex];
    AnimationTransform transform;
    // The unsigned cast also catches negative values. Without this branch the index would run into
    // the next entry's block of channels.
    if (uint32_t(channel) >= entry.channelCount)
    {
        entry.clip->GetTransform(transform, channel, entry.time);
        transform.ToMatrix(out);
        return;
    }
    int32_t& sampleIndex = channelSamples[entry.firstChannel + size_t(channel)];
    if (sampleIndex < 0)
    {
        entry.clip->GetTransform(transform, channel, entry.time);
        // The index is taken before the push. The reference stays valid because only `matrices`
        // grows here, not channelSamples.
        sampleIndex = int32_t(matrices.size());
        matrices.push_back(ke::Matrix4::Identity());
        transform.ToMatrix(matrices.back());
    }
    out = matrices[size_t(sampleIndex)];
}

void SharedAnimationSamples::Clear()
{
    entries.clear();
    channelSamples.clear();
    matrices.clear();
    // The slots are emptied but keep their number, so the next step starts with a table already
    // grown.
    for (uint32_t& slot : slots)
        slot = kEmptySlot;
}

void SharedAnimationSamples::Rehash(size_t slotCount)
{
    slots.clear();
    slots.resize(slotCount, kEmptySlot);
    const size_t mask = slotCount - 1;
    for (uint32_t index = 0; index < uint32_t(entries.size()); ++index)
    {
        // Entries are distinct already, so only a free slot is sought and no keys are compared.
        // The mask needs slotCount to be a power of two.
        size_t at = HashOf(entries[index].clip, entries[index].timeBits) & mask;
        while (slots[at] != kEmptySlot)
            at = (at + 1) & mask;
        slots[at] = index;
    }
}
