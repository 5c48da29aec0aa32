#pragma once
// Plays clips from a game object: any number of OpenAL sources at once, each following the
// object's fixed-step transform until it stops or the component is disabled. Enabling a
// component that has a clip starts that clip (looping when `looping` is set). Every source's
// pitch and gain are the component's times its own multipliers.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Audio/AudioSystem.h"
#include "KEngine/Component.h"
#include "KEngine/Reflect.h"

class AudioSourceComponent : public Component
{
    KE_REFLECTED_OBJECT()

public:
    tinystl::shared_ptr<AudioClip> clip;
    float pitch = 1.0f;
    float gain = 1.0f;
    bool looping = false;
    // The component's live sources, in start order.
    ke::vector<AudioSystemIntermalExtraSourceInfo> extraSources;
    bool playingAnything = false;

    // Starts one more source playing `clip`. Nothing without audio or without a clip with samples.
    void PlayOneShot(tinystl::shared_ptr<AudioClip> clip, float gain, float pitch, bool looping);
    // Pushes pitch, gain, position, direction, velocity and looping into one of the sources.
    // Without a transform "no transform" is logged and position and direction stay as they were.
    void UpdateSource(const AudioSystemIntermalExtraSourceInfo& source) const;

    // Deletes the stopped sources and updates the others.
    void Update() override;
    void OnEnable() override;
    // Stops and deletes every source.
    void OnDisable() override;
};
