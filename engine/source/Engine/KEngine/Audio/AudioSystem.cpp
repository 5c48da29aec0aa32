/*
 * Opens the OpenAL device and context, plays one-shots at fixed positions and holds the helpers
 * that clips and components share. AudioSystemInternal::Init sets audioInited once the context is
 * current and Term clears it, and callers test that flag before they touch OpenAL. A buffer that
 * cannot be deleted because a source uses it waits in buffersInUse, which AudioSystem::Update and
 * the final Term go through again.
 */
#include "KEngine/Audio/AudioSystem.h"

#include <math.h>
#include "KEngine/Audio/AudioClip.h"
#include "KEngine/Config.h"
#include "KEngine/GameObject.h"
#include "KEngine/Logging.h"
#include "KEngine/Reflect.h"
#include "KEngine/Transform.h"

static SystemRegistrator<AudioSystem> audioSystemRegistrator("AudioSystem");
static SystemRegistrator<AudioSystemInternal> audioSystemInternalRegistrator("AudioSystemInternal");
static TypeRegistrator audioSystemTypeRegistrator(AudioSystem::TypeOf());

bool audioInited = false;

namespace
{
    ALCdevice* OpenDefaultDevice()
    {
        return alcOpenDevice(nullptr);
    }

    AudioOutput output = AudioOutput::Default();
    // Buffers of destroyed clips that a source still played when they were deleted.
    ke::vector<ALuint> buffersInUse;

    bool ConfigFlag(const char* key)
    {
        bool value = false;
        return CfgTryGet(key, value) && value;
    }

    // The result of a failed start-up: the engine goes on silently unless audio is mandatory.
    bool NoAudio()
    {
        return !ConfigFlag("treatNoAudioAsError");
    }

    // False only when a source still plays the buffer.
    bool DeleteBuffer(ALuint buffer)
    {
        // Drops an error left by earlier calls, which would otherwise be taken for the result of
        // this deletion.
        alGetError();
        alDeleteBuffers(1, &buffer);
        // Other errors count as done, so a buffer name that OpenAL does not know is not retried on
        // every update.
        return alGetError() != AL_INVALID_OPERATION;
    }

    void RetryBuffersInUse()
    {
        // Compacts the list in place. With buffers 5, 6 and 7 of which only 6 can be deleted, 7
        // moves to index 1 and the size becomes 2. kept never passes the read position, so no
        // unread entry is overwritten.
        size_t kept = 0;
        for (ALuint buffer : buffersInUse)
        {
            if (!DeleteBuffer(buffer))
                buffersInUse[kept++] = buffer;
        }
        buffersInUse.resize(kept);
    }
}

AudioOutput AudioOutput::Default()
{
    AudioOutput defaultOutput;
    defaultOutput.openDevice = &OpenDefaultDevice;
    return defaultOutput;
}

void AudioSystemInternal::SetOutput(const AudioOutput& newOutput)
{
    output = newOutput;
}

bool AudioSystemInternal::Init()
{
    // Leaves audioInited false, which is what keeps the rest of the audio code silent.
    if (ConfigFlag("headless"))
        return true;
    device = output.openDevice != nullptr ? output.openDevice() : nullptr;
    if (device == nullptr)
    {
        Log(LogLevel::Error, "Failed to find audio device. Openalerror: 0x%x", unsigned(alcGetError(nullptr)));
        return NoAudio();
    }
    context = alcCreateContext(device, output.contextAttributes);
    if (context == nullptr || alcMakeContextCurrent(context) == ALC_FALSE)
    {
        Log(LogLevel::Error, "Failed to create audio context");
        // The context may exist and still have failed to become current, so it is destroyed here,
        // before its device is closed.
        if (context != nullptr)
            alcDestroyContext(context);
        alcCloseDevice(device);
        context = nullptr;
        device = nullptr;
        return NoAudio();
    }
    audioInited = true;
    // A starting pose that holds until a listener component updates: at z = 1, looking along -Z
    // with +Y up.
    alListener3f(AL_POSITION, 0.0f, 0.0f, 1.0f);
    alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
    return true;
}

void AudioSystemInternal::Term()
{
    if (!audioInited)
        return;
    // Needs the context to be current, so it comes before the context is released.
    RetryBuffersInUse();
    buffersInUse.clear();
    // The order matters: a context is released before it is destroyed, and its device is closed
    // last.
    alcMakeContextCurrent(nullptr);
    if (context != nullptr)
        alcDestroyContext(context);
    if (device != nullptr)
        alcCloseDevice(device);
    context = nullptr;
    device = nullptr;
    audioInited = false;
}

ReflectedTypeBase* AudioSystem::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<AudioSystem>(staticType, "AudioSystem", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<AudioSystem, SystemBase>(t);
    });
}

void AudioSystem::PlayOneShot(tinystl::shared_ptr<AudioClip> clip, ke::Vector3 position, float gain, float pitch)
{
    if (!audioInited || !clip || !clip->HasBuffer())
        return;
    AudioSystemIntermalExtraSourceInfo info;
    info.gain = gain;
    info.pitch = pitch;
    if (!audio::GenerateSource(info.sourceId))
        return;
    oneShotSources.push_back(info);
    alSourcef(info.sourceId, AL_PITCH, audio::SafePitch(pitch));
    alSourcef(info.sourceId, AL_GAIN, audio::SafeGain(gain));
    // A position that is not finite is skipped, which leaves the new source at OpenAL's default,
    // the origin.
    audio::SetSourceVector(info.sourceId, AL_POSITION, position);
    alSource3f(info.sourceId, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSourcei(info.sourceId, AL_LOOPING, AL_FALSE);
    alSourcei(info.sourceId, AL_BUFFER, ALint(clip->buffer));
    alSourcePlay(info.sourceId);
}

void AudioSystem::Update()
{
    if (!audioInited)
        return;
    // One-shots do not move or change after they start, so those still playing need no refresh.
    audio::ReapStoppedSources(oneShotSources, [](const AudioSystemIntermalExtraSourceInfo&) {});
    // Comes after the reaping, because deleting a stopped source can free the buffer it held.
    if (!buffersInUse.empty())
        RetryBuffersInUse();
}

void AudioSystem::Term()
{
    // Has to run while the context is still current; once audioInited is false only the list would
    // be cleared.
    audio::DeleteSources(oneShotSources);
}

namespace audio
{
    float SafeGain(float gain)
    {
        // -0.5, NaN and infinity all give 0; a finite gain above 1 passes unchanged.
        return isfinite(gain) && gain > 0.0f ? gain : 0.0f;
    }

    float SafePitch(float pitch)
    {
        // Positive values below minPitch are raised to it as well, so the result is always above
        // 0.
        return isfinite(pitch) && pitch > minPitch ? pitch : minPitch;
    }

    bool IsFinite(const ke::Vector3& v)
    {
        return isfinite(v.x) && isfinite(v.y) && isfinite(v.z);
    }

    tinystl::shared_ptr<Transform> TransformOf(const Component& component)
    {
        const tinystl::shared_ptr<GameObject> go = component.gameObject();
        return go ? go->transform() : tinystl::shared_ptr<Transform>();
    }

    bool GenerateSource(unsigned int& sourceId)
    {
        alGetError();
        ALuint source = 0;
        alGenSources(1, &source);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR)
        {
            Log(LogLevel::Warning, "No audio source left to play a sound (OpenAL error 0x%x)", unsigned(error));
            return false;
        }
        sourceId = source;
        return true;
    }

    bool IsStopped(unsigned int sourceId)
    {
        // Starts as stopped, so if the query fails the source is reaped instead of staying listed.
        // A paused source does not count as stopped.
        ALint state = AL_STOPPED;
        alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
        return state == AL_STOPPED;
    }

    void DeleteSource(unsigned int sourceId)
    {
        const ALuint source = sourceId;
        alDeleteSources(1, &source);
    }

    void SetSourceVector(unsigned int sourceId, ALenum param, const ke::Vector3& v)
    {
        if (IsFinite(v))
            alSource3f(sourceId, param, v.x, v.y, v.z);
    }

    void DeleteSources(ke::vector<AudioSystemIntermalExtraSourceInfo>& sources)
    {
        // Without a context the ids mean nothing to OpenAL, so the entries are just forgotten.
        if (audioInited)
        {
            for (const AudioSystemIntermalExtraSourceInfo& source : sources)
                DeleteSource(source.sourceId);
        }
        sources.clear();
    }

    void ReleaseBuffer(unsigned int buffer)
    {
        // A clip may outlive the audio system; by then there is no context in which to delete its
        // buffer.
        if (!audioInited)
            return;
        if (!DeleteBuffer(buffer))
            buffersInUse.push_back(buffer);
    }
}
