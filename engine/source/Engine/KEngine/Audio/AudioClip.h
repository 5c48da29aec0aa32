#pragma once
// The asset object of a sound: one OpenAL buffer holding the samples of a ".wav" file, created by
// AudioClipImporter under the local id "clip". The clip owns its buffer and deletes it when it is
// destroyed or reset; a clip imported without audio has no buffer and never gets one.

#include "KEngine/Object.h"
#include "KEngine/Reflect.h"

class AudioClip : public Object
{
    KE_REFLECTED_OBJECT()

public:
    static constexpr unsigned int noBuffer = 0xFFFFFFFFu;

    unsigned int buffer = noBuffer;
    // Length in seconds; 0 until imported.
    float bufferDuration = 0.0f;

    AudioClip() = default;
    AudioClip(const AudioClip&) = delete;
    // Deletes the held buffer first and takes only the duration: a buffer has one owner.
    AudioClip& operator=(const AudioClip& other);
    ~AudioClip() override;

    bool HasBuffer() const { return buffer != noBuffer; }
};
