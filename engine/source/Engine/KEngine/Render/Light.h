#pragma once
// Light components. A light does no work of its own: while a DirLight, PointLight or SpotLight is
// enabled it sits in its scene's list of that kind (in enabling order), which the light list
// builder and the shadow renderer read every frame. The direction is the forward axis (third
// column) of the game object's world matrix. A plain Light never enters a list.

#include <stdint.h>
#include "KEngine/Color.h"
#include "KEngine/Component.h"
#include "KEngine/Reflect.h"

// Which objects go into which shadow map; stored as its unsigned value.
enum class ShadowDrawingMode : uint32_t
{
    None = 0,
    StaticOnly = 1,
    DynamicAndStaticCombined = 2,
    DynamicAndStaticSplit = 3,
    Count = 4,
};

template <>
ReflectedTypeBase* GetReflectedType<ShadowDrawingMode>();

class Light : public Component
{
    KE_REFLECTED_OBJECT()

public:
    // Only r, g, b light; a colour with all three at 0 or less is skipped by the renderer.
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    bool drawShadows = false;
    ShadowDrawingMode shadowDrawingMode = ShadowDrawingMode::DynamicAndStaticSplit;
};

class DirLight : public Light
{
    KE_REFLECTED_OBJECT()

public:
    void OnEnable() override;
    void OnDisable() override;
};

class PointLight : public Light
{
    KE_REFLECTED_OBJECT()

public:
    // Range in world units; 0 or less is skipped by the renderer.
    float radius = 5.0f;
    float innerRadius = 0.0f;

    void OnEnable() override;
    void OnDisable() override;
};

class SpotLight : public Light
{
    KE_REFLECTED_OBJECT()

public:
    float radius = 5.0f;
    float innerRadius = 0.0f;
    // Full cone angles in degrees.
    float innerAngle = 15.0f;
    float outerAngle = 30.0f;

    void OnEnable() override;
    void OnDisable() override;
};
