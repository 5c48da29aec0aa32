#pragma once
// The component of every zombie. Each fixed step it steers its rigid body towards the object
// tagged `targetTag` (set linear and angular velocity), picks the walk or roll clip, deals the
// damage of a running attack 0.4 s after it started, plays footsteps, and once its Health is
// gone stages the death: the body is rebuilt as a tumbling corpse on "enemyCorpse", joins the
// scene's CorpseRemoveSystem and `creepDeath` is raised; a blood decal lands under it a second
// later, and from 6 s on the corpse sinks 0.2 units over 3 s with its body switched off.
//
// Random draws of one zombie, in this order: its albedo texture (OnEnable, when randomTextures
// is not empty), a footstep clip per step taken, then at death the sound's pitch and its gain.
//
// Steering, the animations and the death need the RigidBody, Animator and SphereCollider of the
// game object: for each one missing, enabling logs one Warning naming it, and the zombie skips
// what needs it.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Component.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Reflect.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

class Animator;
class AudioClip;
class GameObject;
class Health;
class MeshAnimation;
class RigidBody;
class Texture;
class Transform;

class EnemyCreepController : public Component
{
    KE_REFLECTED_OBJECT()

public:
    tinystl::shared_ptr<RigidBody> rb;
    tinystl::shared_ptr<Animator> animator;
    float speed = 1.0f;
    float acc = 1.0f;
    float angularAcc = 1.0f;
    float angularSpeed = 1.0f;
    // Empty disables steering; looked up only in OnEnable.
    ke::string targetTag;
    tinystl::shared_ptr<Health> health;
    tinystl::shared_ptr<MeshAnimation> walkAnimation;
    tinystl::shared_ptr<MeshAnimation> rollAnimation;
    tinystl::shared_ptr<MeshAnimation> deadAnimation;
    tinystl::shared_ptr<MeshAnimation> attackAnimation;
    // One becomes this zombie's albedo texture, in a private copy of its material.
    ke::vector<tinystl::shared_ptr<Texture>> randomTextures;
    // Prefab placed on the ground under the corpse one second after death.
    tinystl::shared_ptr<GameObject> bloodDecal;
    tinystl::shared_ptr<AudioClip> deathSound;
    float velocityToAnimatorSpeed = 1.0f;
    bool wasDead = false;
    bool wasSomeTimeAfterDead = false;
    // Scene time of the last step spent fallen over.
    float lastRollTime = 0.0f;
    // Seconds left of the running attack; 0 when none.
    float attackTimeLeft = 0.0f;
    bool isReadyToAttack = false;
    bool didDamageFromAttack = false;
    // Countdown of the current death phase.
    float deadTimer = 0.0f;
    ke::Vector3 posAtDeath{0.0f, 0.0f, 0.0f};
    int32_t damage = 1;
    ke::vector<tinystl::shared_ptr<AudioClip>> randomSteps;
    // A zombie below this height is killed.
    float clipPlaneY = -10.0f;
    ke::Vector3 lastStepPos{0.0f, 0.0f, 0.0f};
    tinystl::shared_ptr<Transform> transform;
    tinystl::shared_ptr<GameObject> target;
    tinystl::shared_ptr<Transform> targetTransform;

    void Update() override;
    void OnEnable() override;

    // Starts an attack unless one runs, the zombie rolled less than a second ago, does not face
    // the target closely enough or is dead.
    void Attack();
    // Steering towards the target and the walk/roll/attack animation state.
    void UpdatePhysics();
    // The moment of death: the body becomes a corpse, the game hears of it, the death sound plays.
    void HandleDeath();
    void HandleSomeTimeAfterDeath();

private:
    void UpdateAttackDamage();
    void UpdateFootsteps();
    void UpdateDeath();
    // The attack and the walk/roll clip; false while an attack runs upright (no steering then).
    bool UpdateAnimationState(bool shouldRoll);
    // The body rebuilt smaller on "enemyCorpse", keeping its momentum.
    void BecomeCorpse();
    void PlaceBloodDecal();
    void ChooseTexture();
    void WarnAboutMissingParts(const GameObject& owner) const;
};
