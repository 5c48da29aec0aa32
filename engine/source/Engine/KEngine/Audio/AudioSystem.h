#pragma once
// Sound through OpenAL Soft. AudioSystemInternal opens the output device and makes an OpenAL
// context current before every other system starts, and closes them after every other system has
// stopped. AudioSystem plays fire-and-forget one-shots at world positions and deletes their
// sources once they have stopped.
//
// `audioInited` is true exactly while an OpenAL context is current; every audio operation (here,
// in the clip importer and in the source and listener components) returns at once while it is
// false, so the engine runs silently without a device, headless, or after a tolerated failure.
//
// Values handed to OpenAL are sanitised first: gains below 0 or not finite become 0, pitches not
// above 0 or not finite become minPitch, and vectors that are not finite are not sent at all.

#include <AL/al.h>
#include <AL/alc.h>
#include <TINYSTL/shared_ptr.h>
#include "KEngine/Math/Vector.h"
#include "KEngine/System.h"
#include "KEngine/Types/Vector.h"

class AudioClip;
class Component;
class Transform;

extern bool audioInited;

// One OpenAL source playing a clip, with its own gain and pitch multipliers.
struct AudioSystemIntermalExtraSourceInfo
{
    unsigned int sourceId = 0;  // 0 until generated
    float pitch = 1.0f;
    float gain = 1.0f;
    bool looping = false;
};

// Where the sound goes: how the device is opened and the context's attributes (null: the
// device's own format). Tests substitute OpenAL Soft's loopback device.
struct AudioOutput
{
    ALCdevice* (*openDevice)() = nullptr;
    const ALCint* contextAttributes = nullptr;

    // The default device, opened by alcOpenDevice(NULL).
    static AudioOutput Default();
};

class AudioSystemInternal : public System<AudioSystemInternal>
{
public:
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;

    // True, without touching OpenAL, when `headless` is set. A missing device or a context that
    // cannot be made current is logged (the device is then closed again) and gives false only
    // when `treatNoAudioAsError` is set.
    bool Init() override;
    void Term() override;
    PriorityInfo GetPriorityInfo() const override { return PriorityInfo{-1001}; }

    // Used by the next Init.
    static void SetOutput(const AudioOutput& output);
};

class AudioSystem : public System<AudioSystem>
{
public:
    // The one-shot sources still alive, in start order.
    ke::vector<AudioSystemIntermalExtraSourceInfo> oneShotSources;

    // Plays `clip` once at `position`. Nothing without audio or without a clip with samples.
    void PlayOneShot(tinystl::shared_ptr<AudioClip> clip, ke::Vector3 position, float gain, float pitch);
    // Deletes the stopped one-shots (keeping the order of the rest) and retries deleting the
    // buffers of destroyed clips that were still playing.
    void Update() override;
    void Term() override;
    ReflectedTypeBase* GetType() override { return TypeOf(); }
    static ReflectedTypeBase* TypeOf();
};

namespace audio
{
    constexpr float minPitch = 1.0f / 1024.0f;

    float SafeGain(float gain);
    float SafePitch(float pitch);
    bool IsFinite(const ke::Vector3& v);
    inline ke::Vector3 Xyz(const ke::Vector4& v) { return ke::Vector3(v.x, v.y, v.z); }
    // The transform of the component's game object; empty without either.
    tinystl::shared_ptr<Transform> TransformOf(const Component& component);

    // A new source in `sourceId`; false (logged) when OpenAL has none to give.
    bool GenerateSource(unsigned int& sourceId);
    bool IsStopped(unsigned int sourceId);
    void DeleteSource(unsigned int sourceId);
    // Sets AL_POSITION (or AL_DIRECTION, ...) when the vector is finite.
    void SetSourceVector(unsigned int sourceId, ALenum param, const ke::Vector3& v);

    // Deletes every stopped source and removes its entry, keeping the order of the rest; calls
    // onPlaying for each entry that stays.
    template <class OnPlaying>
    void ReapStoppedSources(ke::vector<AudioSystemIntermalExtraSourceInfo>& sources, OnPlaying onPlaying)
    {
        size_t kept = 0;
        for (size_t i = 0; i < sources.size(); ++i)
        {
            if (IsStopped(sources[i].sourceId))
            {
                DeleteSource(sources[i].sourceId);
                continue;
            }
            onPlaying(sources[i]);
            if (kept != i)
                sources[kept] = sources[i];
            ++kept;
        }
        sources.resize(kept);
    }

    // Deletes the sources of every entry while audio runs; the list is empty afterwards.
    void DeleteSources(ke::vector<AudioSystemIntermalExtraSourceInfo>& sources);

    // Deletes a clip's buffer. A buffer still attached to a playing source is deleted by a later
    // AudioSystem::Update, once nothing plays it; the context's end frees whatever is left.
    void ReleaseBuffer(unsigned int buffer);
}
