#pragma once
// Caps the bullet holes of a scene. Every enabled BulletDecal lists its game object with the
// scene's BulletDecalsSystem, oldest first; the enable that makes the list longer than 200 removes
// the oldest hole from its scene (at most one per enable). Entries whose object is gone are
// dropped from the front first, so they never hold the cap open.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Component.h"
#include "KEngine/Reflect.h"
#include "KEngine/SceneSystem.h"
#include "KEngine/Types/Vector.h"

class GameObject;

class BulletDecalsSystem : public SceneSystem<BulletDecalsSystem>
{
public:
    static constexpr size_t maxDecals = 200;

    // The objects of the enabled BulletDecal components, oldest first, once per enable.
    ke::vector<tinystl::weak_ptr<GameObject>> decalObjects;

    ReflectedTypeBase* GetType() override { return TypeOf(); }
    static ReflectedTypeBase* TypeOf();
};

class BulletDecal : public Component
{
    KE_REFLECTED_OBJECT()

public:
    void OnEnable() override;
    void OnDisable() override;
};
