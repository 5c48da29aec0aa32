#pragma once
// The game's full-screen effect. While enabled, each drawn game view is redrawn through a private
// copy of `material` (Graphics::BlitGameView) after the copy's first vector property is set to
// (intensity + 0.5 * intensityFromLastHit, f1, winScreenFade, f2). The player controller writes
// the three unstored values every update; the shader owns what they look like.
//
// A material without a vector property cannot take the values: enabling logs one Warning naming
// it and the effect then draws nothing.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Component.h"
#include "KEngine/GameEvent.h"
#include "KEngine/Reflect.h"

class Material;
class Render;

class PostProcessingEffect : public Component
{
    KE_REFLECTED_OBJECT()

public:
    // 0..1: fade of the win screen.
    float winScreenFade = 0.0f;
    // 0..1: flash after the player was hit.
    float intensityFromLastHit = 0.0f;
    // 0..1: missing health of the player.
    float intensity = 0.0f;
    bool enabledInEditMode = false;
    bool enabled = false;
    // Free shader parameters.
    float f1 = 0.0f;
    float f2 = 0.0f;
    tinystl::shared_ptr<Material> material;

    void OnEnable() override;
    void OnDisable() override;
    void Draw(Render& render);

private:
    GameEventHandle handle{-1};
    tinystl::shared_ptr<Material> materialInstance;
};
