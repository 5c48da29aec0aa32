#pragma once
// Keeps spawned decals from piling up: limiters of one name (per scene) form a list, oldest
// first; when a newly enabled limiter makes the list longer than maxPerName, the one at position
// count - maxPerName starts fading its decals (its game object's and its direct children's) over
// fadeDuration seconds and then removes its game object. The oldest limiter (position 0) is never
// chosen. A limiter runs no per-step work until it fades.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Component.h"
#include "KEngine/Reflect.h"
#include "KEngine/SceneSystem.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/UnorderedMap.h"
#include "KEngine/Types/Vector.h"

class DecalAmountLimiter;

class DecalAmountLimiterSystem : public SceneSystem<DecalAmountLimiterSystem>
{
public:
    static constexpr size_t maxPerName = 50;

    // By decalTypeName, oldest first; fading limiters stay listed until their object goes.
    ke::unordered_map<ke::string, ke::vector<DecalAmountLimiter*>> limiters;

    ReflectedTypeBase* GetType() override { return TypeOf(); }
    static ReflectedTypeBase* TypeOf();
};

class DecalAmountLimiter : public Component
{
    KE_REFLECTED_OBJECT()

public:
    float fadeDuration = 5.0f;
    float timeSpent = 0.0f;
    // True only while StartDestruction re-enables the component.
    bool insideStartDestruction = false;
    bool destructionActivated = false;
    ke::string decalTypeName;
    float originalAlpha = 1.0f;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void StartDestruction();
};
