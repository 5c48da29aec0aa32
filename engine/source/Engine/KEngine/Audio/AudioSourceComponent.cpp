/*
 * Keeps a list of OpenAL sources that play from one game object. PlayOneShot adds a source, Update
 * deletes the stopped ones and refreshes the rest, and OnDisable deletes them all. UpdateSource
 * combines the component's values with a source's own multipliers on each pass, so changes to
 * gain, pitch or the transform also reach sounds that are already playing.
 */
#include "KEngine/Audio/AudioSourceComponent.h"

#include "KEngine/Audio/AudioClip.h"
#include "KEngine/Logging.h"
#include "KEngine/Transform.h"

static TypeRegistrator audioSourceComponentTypeRegistrator(AudioSourceComponent::TypeOf());

ReflectedTypeBase* AudioSourceComponent::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<AudioSourceComponent>(staticType, "AudioSourceComponent", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<AudioSourceComponent, Component>(t);
        t->AddAttribute<ComponentAttribute>(false, true);
        ReflectUtils::AddVar(t, "clip", &AudioSourceComponent::clip);
        ReflectUtils::AddVar(t, "gain", &AudioSourceComponent::gain);
        ReflectUtils::AddVar(t, "pitch", &AudioSourceComponent::pitch);
        ReflectUtils::AddVar(t, "looping", &AudioSourceComponent::looping);
    });
}

void AudioSourceComponent::PlayOneShot(tinystl::shared_ptr<AudioClip> oneShotClip, float oneShotGain, float oneShotPitch,
                                       bool oneShotLooping)
{
    if (!audioInited || !oneShotClip || !oneShotClip->HasBuffer())
        return;
    AudioSystemIntermalExtraSourceInfo info;
    info.looping = oneShotLooping;
    info.gain = oneShotGain;
    info.pitch = oneShotPitch;
    if (!audio::GenerateSource(info.sourceId))
        return;
    // Listed as soon as it exists, so that OnDisable can delete it whatever the calls below do.
    extraSources.push_back(info);
    // Runs before alSourcePlay, so the sound starts with its volume, pitch and place already set.
    UpdateSource(info);
    alSourcei(info.sourceId, AL_BUFFER, ALint(oneShotClip->buffer));
    alSourcePlay(info.sourceId);
}

void AudioSourceComponent::UpdateSource(const AudioSystemIntermalExtraSourceInfo& source) const
{
    if (!audioInited)
        return;
    // The product is sanitised, not each factor: 2.0 times 0.5 plays at 1.0, and a product of 0
    // plays at minPitch.
    alSourcef(source.sourceId, AL_PITCH, audio::SafePitch(pitch * source.pitch));
    alSourcef(source.sourceId, AL_GAIN, audio::SafeGain(gain * source.gain));
    const tinystl::shared_ptr<Transform> transform = audio::TransformOf(*this);
    if (transform)
    {
        const ke::Matrix4& matrix = transform->GetMatrix();
        audio::SetSourceVector(source.sourceId, AL_POSITION, audio::Xyz(matrix.GetColumn(3)));
        audio::SetSourceVector(source.sourceId, AL_DIRECTION, audio::Xyz(matrix.GetColumn(2)));
    }
    else
    {
        Log(LogLevel::Error, "no transform");
    }
    alSource3f(source.sourceId, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSourcei(source.sourceId, AL_LOOPING, source.looping ? AL_TRUE : AL_FALSE);
}

void AudioSourceComponent::Update()
{
    if (!audioInited)
        return;
    audio::ReapStoppedSources(extraSources, [this](const AudioSystemIntermalExtraSourceInfo& source) { UpdateSource(source); });
}

void AudioSourceComponent::OnEnable()
{
    if (!audioInited)
        return;
    Update();
    // Gain and pitch are passed as 1.0 because UpdateSource multiplies in the component's own;
    // passing a gain of 0.5 here would play at 0.25.
    if (clip)
        PlayOneShot(clip, 1.0f, 1.0f, looping);
}

void AudioSourceComponent::OnDisable()
{
    audio::DeleteSources(extraSources);
}
