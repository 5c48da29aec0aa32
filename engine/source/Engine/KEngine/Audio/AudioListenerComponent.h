#pragma once
// Makes its game object the ear: every fixed step the OpenAL listener takes the object's position,
// its forward (+Z) axis negated as the "at" vector, its +Y axis as "up", and the master gain.
// With several enabled listeners the last one updated in a step wins; with none the listener
// keeps its last values.

#include "KEngine/Component.h"
#include "KEngine/Reflect.h"

class AudioListenerComponent : public Component
{
    KE_REFLECTED_OBJECT()

public:
    unsigned int source = 0;  // unused
    float gain = 1.0f;
    bool followCameraOrientation = false;  // unused

    void Update() override;
    void OnEnable() override {}
    void OnDisable() override {}
};
