/*
 * Registers the clip type and passes a clip's OpenAL buffer to audio::ReleaseBuffer when the clip
 * is assigned to or destroyed.
 */
#include "KEngine/Audio/AudioClip.h"

#include "KEngine/Audio/AudioSystem.h"

static TypeRegistrator audioClipTypeRegistrator(AudioClip::TypeOf());

ReflectedTypeBase* AudioClip::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<AudioClip>(staticType, "AudioClip", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<AudioClip, Object>(t);
    });
}

AudioClip& AudioClip::operator=(const AudioClip& other)
{
    if (this != &other)
    {
        // Without this test the noBuffer marker could reach OpenAL as if it were a buffer name.
        if (HasBuffer())
            audio::ReleaseBuffer(buffer);
        buffer = noBuffer;
        bufferDuration = other.bufferDuration;
    }
    return *this;
}

AudioClip::~AudioClip()
{
    if (HasBuffer())
        audio::ReleaseBuffer(buffer);
}
