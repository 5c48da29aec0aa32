#pragma once
// A thrown grenade. ThrowAt sets the target before the object joins the scene; OnEnable launches
// the body on an arc that reaches the target when the fuse (`explodeDelay`) runs out, no steeper
// than 45 degrees and no faster than `startSpeed`. Explode pushes and damages every body within
// `radius` except the player's, with a quadratic fall-off to 0 at the radius, spawns
// `explosionEffect` and removes the grenade.
//
// With `explodeOnCollision` there is no fuse: the grenade is launched along the aim at
// `startSpeed` and explodes at its first collision.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Component.h"
#include "KEngine/GameEvent.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Reflect.h"

class GameObject;

class Grenade : public Component
{
    KE_REFLECTED_OBJECT()

public:
    float radius = 1.0f;
    float pushImpulse = 1.0f;
    bool explodeOnCollision = false;
    float explodeDelay = -1.0f;
    float startSpeed = 1.0f;
    int32_t damage = 1;
    tinystl::shared_ptr<GameObject> explosionEffect;
    float explodeTimer = 0.0f;
    ke::Vector3 throwTarget{0.0f, 0.0f, 0.0f};

    // Before the object is added to the scene: the launch happens in OnEnable.
    void ThrowAt(ke::Vector3 target);
    void FlyAt(ke::Vector3 target);
    void Explode();

    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    GameEventHandle collisionHandle{-1};
    bool hasCollided = false;
};
