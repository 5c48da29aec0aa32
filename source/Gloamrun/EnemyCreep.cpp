/*
 * Drives one zombie from a single Update: steering and clip choice, then the attack countdown,
 * footsteps and the stages of death. OnEnable has to run first, because it fills the component
 * pointers and the target that the other methods test before use. Attack only starts a countdown;
 * UpdateAttackDamage lands the blow, and UpdateAnimationState holds the zombie still for it or
 * cancels it. When Health runs out, UpdateDeath calls HandleDeath once; from then on wasDead stops
 * steering and new attacks, and two countdowns sharing deadTimer stage the corpse.
 */
#include "Gloamrun/EnemyCreepController.h"

#include "Gloamrun/CorpseRemoveSystem.h"
#include "Gloamrun/GloamrunGame.h"
#include "Gloamrun/Health.h"
#include "KEngine/Audio/AudioClip.h"
#include "KEngine/Audio/AudioSourceComponent.h"
#include "KEngine/GameObject.h"
#include "KEngine/KMath.h"
#include "KEngine/Logging.h"
#include "KEngine/Math/Geometry.h"
#include "KEngine/Physics/PhysicsWorld.h"
#include "KEngine/Physics/PrimitiveColliders.h"
#include "KEngine/Physics/RigidBody.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/MeshRenderer.h"
#include "KEngine/Resources/Animation.h"
#include "KEngine/Resources/Texture.h"
#include "KEngine/Scene.h"
#include "KEngine/TimeSystem.h"
#include "KEngine/Transform.h"

static TypeRegistrator enemyCreepControllerTypeRegistrator(EnemyCreepController::TypeOf());

namespace
{
    // Angular velocity errors of this length or more get the full correction; shorter ones get a
    // proportional part of it.
    constexpr float maxAngularSpeedDistance = 0.5f;
    // The pull towards the target fades inside this distance: at 3 units or more its length is
    // speed, at 1.5 units half of that.
    constexpr float maxSpeedDistance = 3.0f;
    constexpr float maxVelocityDistance = 3.0f;
    // Lower bound of the facing factor on acceleration, so a zombie facing away still gets 80
    // percent of acc.
    constexpr float minSpeedFactorFromAngle = 0.8f;
    // (1 - 0.8) * 40 in single precision.
    constexpr float forwardFactorWhenFacingAway = 7.9999995f;
    constexpr float forwardFactorPerMisalignment = 40.0f;
    // A cosine: the target must lie within about 53 degrees of the forward axis before an attack
    // can start.
    constexpr float readyToAttackDot = 0.6f;
    // An up axis with a y below this means the zombie lies on the ground.
    constexpr float fallenUpY = 0.1f;
    constexpr float walkAfterRollDelay = 1.0f;
    constexpr float attackDuration = 0.7f;
    // attackTimeLeft at which the blow lands: 0.4 s into the attack.
    constexpr float attackBlowTimeLeft = 0.3f;
    // Compared with a squared distance, so one footstep takes about 0.32 units of movement.
    constexpr float stepDistanceSquared = 0.1f;
    constexpr float corpseRadiusScale = 0.9f;
    constexpr float firstDeathPhase = 3.0f;
    // deadTimer of the first phase when the blood lands: one second after death.
    constexpr float bloodDecalTimer = 2.0f;
    constexpr float secondDeathPhase = 6.0f;
    // deadTimer of the second phase below which the corpse sinks.
    constexpr float sinkTimer = 3.0f;
    constexpr float sinkDepth = 0.2f;
    constexpr float bloodRayLength = 5.0f;

    // A vector too short to normalise comes back unchanged, so a zombie standing on its target
    // gets a near-zero direction and no division by almost nothing.
    ke::Vector3 NormalizedOrSelf(const ke::Vector3& v)
    {
        return v.Length() < ke::kNormalizeEpsilon ? v : v.Normalized();
    }

    float SceneTimeOf(const Component& component)
    {
        const SceneTime* sceneTime = SceneSystem<SceneTime>::Get(&component);
        return sceneTime ? float(sceneTime->time()) : 0.0f;
    }

    template <class T>
    tinystl::shared_ptr<T> ComponentOf(const Component& component)
    {
        const tinystl::shared_ptr<GameObject> owner = component.gameObject();
        return owner ? owner->GetComponent<T>() : tinystl::shared_ptr<T>();
    }
}

ReflectedTypeBase* EnemyCreepController::TypeOf()
{
    // A constant-initialised local static, so it is already null when the registrator above calls
    // this during static initialisation.
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<EnemyCreepController>(staticType, "EnemyCreepController", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<EnemyCreepController, Component>(type);
        type->AddAttribute<ComponentAttribute>(false, true);
        ReflectUtils::AddVar(type, "targetTag", &EnemyCreepController::targetTag);
        ReflectUtils::AddVar(type, "speed", &EnemyCreepController::speed);
        ReflectUtils::AddVar(type, "acc", &EnemyCreepController::acc);
        ReflectUtils::AddVar(type, "angularAcc", &EnemyCreepController::angularAcc);
        ReflectUtils::AddVar(type, "angularSpeed", &EnemyCreepController::angularSpeed);
        ReflectUtils::AddVar(type, "walkAnimation", &EnemyCreepController::walkAnimation);
        ReflectUtils::AddVar(type, "attackAnimation", &EnemyCreepController::attackAnimation);
        ReflectUtils::AddVar(type, "rollAnimation", &EnemyCreepController::rollAnimation);
        ReflectUtils::AddVar(type, "deadAnimation", &EnemyCreepController::deadAnimation);
        ReflectUtils::AddVar(type, "velocityToAnimatorSpeed", &EnemyCreepController::velocityToAnimatorSpeed);
        ReflectUtils::AddVar(type, "damage", &EnemyCreepController::damage);
        ReflectUtils::AddVar(type, "randomSteps", &EnemyCreepController::randomSteps);
        ReflectUtils::AddVar(type, "bloodDecal", &EnemyCreepController::bloodDecal);
        ReflectUtils::AddVar(type, "randomTextures", &EnemyCreepController::randomTextures);
        ReflectUtils::AddVar(type, "deathSound", &EnemyCreepController::deathSound);
    });
}

void EnemyCreepController::OnEnable()
{
    const tinystl::shared_ptr<GameObject> owner = gameObject();
    if (!owner)
        return;
    // Looked up once per enabling; a component added to the object later is not picked up before
    // the next OnEnable.
    rb = owner->GetComponent<RigidBody>();
    animator = owner->GetComponent<Animator>();
    health = owner->GetComponent<Health>();
    transform = owner->transform();
    WarnAboutMissingParts(*owner);

    // Cleared first, so enabling again without a match leaves no target instead of the one from
    // last time.
    target.reset();
    targetTransform.reset();
    if (const tinystl::shared_ptr<Scene> scene = GetScene(); scene && !targetTag.empty())
        target = scene->FindGameObjectByTag(targetTag);
    if (target)
        targetTransform = target->transform();

    // Measures the first footstep from where the zombie stands now; from the default origin, the
    // first update would usually count a step at once.
    if (transform)
        lastStepPos = transform->GetPosition();
    ChooseTexture();
}

void EnemyCreepController::WarnAboutMissingParts(const GameObject& owner) const
{
    const ke::string name = owner.GetDbgName();
    if (!rb)
        Log(LogLevel::Warning, "EnemyCreepController on %s has no RigidBody: it is not steered and its corpse does not tumble", name.c_str());
    if (!animator)
        Log(LogLevel::Warning, "EnemyCreepController on %s has no Animator: it plays no animation", name.c_str());
    // No pointer to the collider is kept: BecomeCorpse looks it up again at death.
    if (!owner.GetComponent<SphereCollider>())
        Log(LogLevel::Warning, "EnemyCreepController on %s has no SphereCollider: its corpse keeps its body as it is", name.c_str());
}

void EnemyCreepController::ChooseTexture()
{
    if (randomTextures.empty())
        return;
    // Drawn whether or not there is a material to take it, so the draws do not depend on rendering.
    const tinystl::shared_ptr<Texture>& texture = randomTextures[size_t(Random::Range(0, int32_t(randomTextures.size())))];
    const tinystl::shared_ptr<MeshRenderer> renderer = ComponentOf<MeshRenderer>(*this);
    if (!renderer || !renderer->material)
        return;
    // The texture goes into a copy, because setting it on the shared material would change every
    // renderer that uses that material.
    const tinystl::shared_ptr<Material> material = Object::Instantiate(renderer->material);
    if (!material)
        return;
    material->SetTexture(ke::string_view("sparam_albedoTexture"), texture);
    renderer->SetMaterial(material);
}

void EnemyCreepController::Update()
{
    // Steering comes first, so the damage it deals below clipPlaneY is tested by UpdateDeath in
    // the same step.
    UpdatePhysics();
    UpdateAttackDamage();
    UpdateFootsteps();
    UpdateDeath();
}

// Counts a running attack down from 0.7. The blow falls in the first step that finds 0.3 or less,
// and didDamageFromAttack keeps the remaining steps of that attack from repeating it.
void EnemyCreepController::UpdateAttackDamage()
{
    if (attackTimeLeft <= 0.0f)
        return;
    attackTimeLeft -= float(Time::deltaTime());
    if (attackTimeLeft > attackBlowTimeLeft || didDamageFromAttack)
        return;
    // Set before the target is looked at, so a missing target or one without Health still uses up
    // the blow.
    didDamageFromAttack = true;
    // The blow lands whether or not the target is still near.
    if (const tinystl::shared_ptr<Health> targetHealth = target ? target->GetComponent<Health>() : tinystl::shared_ptr<Health>())
        targetHealth->DoDamage(damage);
}

void EnemyCreepController::UpdateFootsteps()
{
    if (!transform)
        return;
    const ke::Vector3 position = transform->GetPosition();
    if (ke::Vector3::DistanceSquared(lastStepPos, position) <= stepDistanceSquared)
        return;
    // Moved on before the audio checks, so a silent zombie measures its next step from here too.
    // The clip is drawn at random only when there is a source to play it.
    lastStepPos = position;
    const tinystl::shared_ptr<AudioSourceComponent> audio = ComponentOf<AudioSourceComponent>(*this);
    if (!audio || randomSteps.empty())
        return;
    const tinystl::shared_ptr<AudioClip>& step = randomSteps[size_t(Random::Range(0, int32_t(randomSteps.size())))];
    audio->PlayOneShot(step, 1.0f, 1.0f, false);
}

// Two countdowns share deadTimer, 3 s and then 6 s; wasSomeTimeAfterDead tells which one is
// running.
void EnemyCreepController::UpdateDeath()
{
    if (!health || health->GetAmount() > 0)
        return;
    if (!wasDead)
    {
        // Set before HandleDeath raises its event, so a listener that calls Attack is already
        // refused.
        wasDead = true;
        deadTimer = firstDeathPhase;
        HandleDeath();
    }
    const float dt = float(Time::deltaTime());
    if (!wasSomeTimeAfterDead)
    {
        const float previous = deadTimer;
        deadTimer -= dt;
        // True only in the step that crosses the threshold: with a step of 0.02, going from 2.0 to
        // 1.98 places the decal and going on to 1.96 does not.
        if (deadTimer < bloodDecalTimer && previous >= bloodDecalTimer)
            PlaceBloodDecal();
        if (deadTimer <= 0.0f)
        {
            wasSomeTimeAfterDead = true;
            deadTimer = secondDeathPhase;
            HandleSomeTimeAfterDeath();
        }
        return;
    }
    if (deadTimer <= 0.0f)
        return;
    deadTimer -= dt;
    if (deadTimer >= sinkTimer)
    {
        // Physics may still move the corpse here, so its position is recorded again each step and
        // the sinking starts from where it last lay.
        HandleSomeTimeAfterDeath();
        return;
    }
    // Linear in the time left: at deadTimer 1.5 the corpse is 0.2 * 1.5 / 3 = 0.1 units down.
    // Working from the fixed posAtDeath keeps step errors from adding up.
    if (transform)
        transform->SetPosition(posAtDeath - ke::Vector3_up * (sinkDepth * (sinkTimer - deadTimer) / sinkTimer));
    if (rb)
        rb->SetEnabled(false);
}

// Called when the first phase ends and then each step until the sinking starts, so posAtDeath ends
// up as the last resting place, not the spot where the zombie died.
void EnemyCreepController::HandleSomeTimeAfterDeath()
{
    if (transform)
        posAtDeath = transform->GetPosition();
}

void EnemyCreepController::PlaceBloodDecal()
{
    const tinystl::shared_ptr<Scene> scene = GetScene();
    if (!bloodDecal || !transform || !scene || !scene->physicsWorld)
        return;
    // The shift follows the corpse's own up axis, which points sideways once it has tipped over,
    // while the ray itself goes straight down in the world.
    const ke::Vector3 rayOrigin = transform->GetPosition() + transform->GetUp() * (transform->GetScale().x * 0.5f);
    Physics::RaycastHit hit;
    if (!scene->physicsWorld->Raycast(hit, Ray(rayOrigin, ke::Vector3(0.0f, -1.0f, 0.0f)), bloodRayLength,
                                      Physics::GetLayerAsMask("staticGeom")))
        return;
    const tinystl::shared_ptr<GameObject> decal = Object::Instantiate(bloodDecal);
    if (!decal)
        return;
    if (const tinystl::shared_ptr<Transform> decalTransform = decal->transform())
        decalTransform->SetPosition(hit.point);
    scene->AddGameObject(decal);
}

void EnemyCreepController::UpdatePhysics()
{
    if (wasDead || targetTag.empty() || !target || !rb || !transform || !targetTransform)
        return;
    const float dt = float(Time::deltaTime());
    rb->Activate();

    const ke::Vector3 targetPos = targetTransform->GetPosition();
    const ke::Vector3 currentPos = transform->GetPosition();
    // Fallen out of the level.
    if (clipPlaneY > currentPos.y && health)
        health->DoDamage(health->GetAmount());

    const ke::Vector3 desiredLookDir = NormalizedOrSelf(targetPos - currentPos);
    const ke::Vector3 lookDir = NormalizedOrSelf(transform->GetForward());
    const float facing = ke::Vector3::DotProduct(lookDir, desiredLookDir);

    // The cross product of two unit vectors is as long as the sine of their angle, so the turn
    // eases off as the zombie lines up: 90 degrees off asks for angularSpeed, 30 degrees for half
    // of it.
    ke::Vector3 desiredAngularVelocity = ke::Vector3::CrossProduct(lookDir, desiredLookDir) * angularSpeed;
    // Behind: turn at the full rate, whatever the angle.
    if (facing < 0.0f && desiredAngularVelocity.LengthSquared() > 0.0001f)
        desiredAngularVelocity = desiredAngularVelocity.Normalized() * angularSpeed;
    // Stored before the early return below, so it stays current for Attack even in steps without
    // steering.
    isReadyToAttack = facing > readyToAttackDot;

    const ke::Vector3 currentAngularVelocity = rb->GetAngularVelocity();
    const bool shouldRoll = transform->GetUp().y < fallenUpY;
    // Has to come before any change to the body: during an upright attack its velocities and
    // damping stay as they are.
    if (!UpdateAnimationState(shouldRoll))
        return;

    // The correction is at most angularAcc * dt per step, reached at an error of 0.5; an error of
    // 0.25 gets half. It would pass the wanted velocity if angularAcc * dt went above 0.5.
    const ke::Vector3 angularError = Mathf::ClampLength(desiredAngularVelocity - currentAngularVelocity, maxAngularSpeedDistance);
    rb->SetAngularVelocity(currentAngularVelocity + angularError * (angularAcc * dt / maxAngularSpeedDistance));

    // Facing of 0.9 gives an acceleration factor of 0.9 and a forward push of (1 - 0.9) * 40 = 4.
    // Below 0.8 the two stay at 0.8 and about 8. Facing the target exactly, the push is 0 and only
    // the pull moves the zombie.
    float speedFactorFromAngle = facing;
    float moveForwardFactor = forwardFactorWhenFacingAway;
    if (speedFactorFromAngle < minSpeedFactorFromAngle)
        speedFactorFromAngle = minSpeedFactorFromAngle;
    else
        moveForwardFactor = (1.0f - speedFactorFromAngle) * forwardFactorPerMisalignment;

    // Both branches set the damping each step, so a zombie that gets up has its upright values
    // back at once.
    if (shouldRoll)
    {
        rb->SetLinearDamping(0.1f);
        rb->SetAngularDamping(0.4f);
        moveForwardFactor *= 0.1f;
    }
    else
    {
        rb->SetLinearDamping(0.0f);
        rb->SetAngularDamping(0.1f);
    }

    const ke::Vector3 pull = Mathf::ClampLength(targetPos - currentPos, maxSpeedDistance) * (speed / maxSpeedDistance);
    // The sum is cut to speed. With speed 1 a push of 8 outweighs the pull, so a badly aligned
    // zombie walks where it faces and curves round as it turns.
    const ke::Vector3 desiredVelocity = Mathf::ClampLength(lookDir * moveForwardFactor + pull, speed);
    const ke::Vector3 currentVelocity = rb->GetLinearVelocity();
    const ke::Vector3 velocityError = Mathf::ClampLength(desiredVelocity - currentVelocity, maxVelocityDistance);
    const ke::Vector3 velocity = currentVelocity + velocityError * (acc * dt * speedFactorFromAngle / maxVelocityDistance);

    if (animator)
    {
        // Uses the speed from before this step's correction, and playback never drops below the
        // normal rate.
        const float animationSpeed = currentVelocity.Length() * velocityToAnimatorSpeed;
        animator->speed = animationSpeed > 1.0f ? animationSpeed : 1.0f;
    }
    rb->SetLinearVelocity(velocity);
}

bool EnemyCreepController::UpdateAnimationState(bool shouldRoll)
{
    if (attackTimeLeft > 0.0f)
    {
        // No steering during an attack; falling over cancels it, blow and all.
        if (!shouldRoll)
            return false;
    }
    // Reached when no attack runs or a fall has just cancelled one. Zero also clears the small
    // negative rest of a finished countdown and makes UpdateAttackDamage return.
    attackTimeLeft = 0.0f;
    const float now = SceneTimeOf(*this);
    if (shouldRoll)
    {
        if (animator)
            animator->currentAnimation = rollAnimation;
        // Renewed in each fallen step, so the wait before walking counts from getting up; until it
        // ends the roll clip stays.
        lastRollTime = now;
    }
    else if (now - lastRollTime > walkAfterRollDelay && animator)
        animator->currentAnimation = walkAnimation;
    return true;
}

void EnemyCreepController::Attack()
{
    // isReadyToAttack comes from the last UpdatePhysics. As lastRollTime starts at 0, no attack
    // begins in the first second of scene time either.
    if (attackTimeLeft > 0.0f || SceneTimeOf(*this) - lastRollTime < walkAfterRollDelay || !isReadyToAttack || wasDead)
        return;
    if (animator)
    {
        animator->currentAnimation = attackAnimation;
        // Restarts the clip and undoes the playback rate that walking may have raised; steering
        // does not touch the rate while the attack runs upright.
        animator->currentTime = 0.0f;
        animator->speed = 1.0f;
    }
    attackTimeLeft = attackDuration;
    didDamageFromAttack = false;
}

void EnemyCreepController::HandleDeath()
{
    if (animator)
        animator->currentAnimation = deadAnimation;
    const tinystl::shared_ptr<GameObject> owner = gameObject();
    if (CorpseRemoveSystem* corpses = SceneSystem<CorpseRemoveSystem>::Get(this); corpses && owner)
        corpses->corpses.push_back(owner);
    // Comes before the event, so listeners to creepDeath find the body already turned into a
    // corpse.
    BecomeCorpse();

    if (GameEvents* events = GameEvents::Get())
        events->creepDeath.Invoke(this);

    if (const tinystl::shared_ptr<AudioSourceComponent> audio = ComponentOf<AudioSourceComponent>(*this))
    {
        // Drawn in separate statements because the order in which call arguments are evaluated is
        // not fixed, and the pitch must be drawn before the gain.
        const float pitch = Random::Range(0.8f, 1.2f);
        const float gain = Random::Range(0.8f, 1.0f);
        audio->PlayOneShot(deathSound, gain, pitch, false);
    }
}

void EnemyCreepController::BecomeCorpse()
{
    const tinystl::shared_ptr<SphereCollider> collider = ComponentOf<SphereCollider>(*this);
    if (!rb || !collider)
        return;
    // Read before the body is switched off and written back once it is on again, so the corpse
    // carries on with the zombie's motion.
    const ke::Vector3 angVel = rb->GetAngularVelocity();
    const ke::Vector3 linVel = rb->GetLinearVelocity();
    rb->SetEnabled(false);
    collider->SetEnabled(false);
    rb->SetLayer("enemyCorpse");
    // The centre shrinks with the radius, so the whole sphere scales towards the object's origin.
    collider->center = collider->center * corpseRadiusScale;
    collider->radius *= corpseRadiusScale;
    rb->SetFriction(0.7f);
    // One unit along the body's own forward axis: the corpse tips over.
    rb->SetCenterOfMassOffset(ke::Vector3(0.0f, 0.0f, 1.0f));
    // Rebuilt with the new layer, shape and friction.
    collider->SetEnabled(true);
    // Switched on after the collider, the reverse of switching off, so the body comes back with
    // its new shape in place.
    rb->SetEnabled(true);
    rb->SetLinearDamping(0.5f);
    rb->SetAngularDamping(0.8f);
    rb->SetLinearVelocity(linVel);
    rb->SetAngularVelocity(angVel);
}
