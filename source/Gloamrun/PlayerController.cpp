/*
 * Drives the player's object tick by tick, with Update fixing the order: movement and facing, then
 * shooting, grenades and jumping, then health, restart and footsteps. isDead switches between the
 * living and the dead paths; UpdateHealth sets it late in a tick, so a player who dies has already
 * finished that tick's living steps. OnEnable has to come first, since it caches the rigid body,
 * creates the shooting light and hands out the start gun. Steps look up what they need and return
 * early when it is absent.
 */
#include "Gloamrun/PlayerController.h"

#include "Gloamrun/EnemyCreepController.h"
#include "Gloamrun/GloamrunGame.h"
#include "Gloamrun/Grenade.h"
#include "Gloamrun/Gun.h"
#include "Gloamrun/Health.h"
#include "Gloamrun/PostProcessingEffect.h"
#include "Gloamrun/TouchGamepads.h"
#include "KEngine/Audio/AudioClip.h"
#include "KEngine/Audio/AudioSourceComponent.h"
#include "KEngine/Dbg.h"
#include "KEngine/GameObject.h"
#include "KEngine/Input/SceneInput.h"
#include "KEngine/KMath.h"
#include "KEngine/Logging.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/Physics/PhysicsWorld.h"
#include "KEngine/Physics/PrimitiveColliders.h"
#include "KEngine/Physics/RigidBody.h"
#include "KEngine/Render/Camera.h"
#include "KEngine/Render/Light.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"
#include "KEngine/TimeSystem.h"
#include "KEngine/Transform.h"
#include "KEngine/UI/UIComponents.h"

static TypeRegistrator playerControllerTypeRegistrator(PlayerController::TypeOf());

namespace
{
    constexpr float meleeRadius = 1.5f;
    constexpr float footstepDistance = 2.0f;
    constexpr float footstepGain = 0.5f;
    constexpr float minAimDistance = 0.1f;
    constexpr float sprintFactor = 3.0f;
    // Translation on all axes, rotation about z only.
    constexpr AllowedDOFs aliveDOFs = AllowedDOFs(39);

    double SceneTimeNow(const Component& component)
    {
        const SceneTime* sceneTime = SceneSystem<SceneTime>::Get(&component);
        return sceneTime ? sceneTime->time() : 0.0;
    }

    bool IsGodMode()
    {
        const GloamrunGame* game = GameSystem<GloamrunGame>::Get();
        return game && game->IsGodMode();
    }

    // The sticks count only while enabled.
    const TouchGamepadsSystem* ActiveSticks(const Component& component)
    {
        const TouchGamepadsSystem* sticks = SceneSystem<TouchGamepadsSystem>::Get(&component);
        return sticks && sticks->enabled ? sticks : nullptr;
    }

    // An unlimited magazine hides the second counter, so it is tested first. Counts of 7 and 21
    // give "7 / 21"; without the two tests an unlimited count would print as 2147483647.
    ke::string HudText(int32_t inMagazine, int32_t notInMagazine)
    {
        if (inMagazine == Gun::unlimitedAmmo)
            return ke::string("\xE2\x88\x9E");
        if (notInMagazine == Gun::unlimitedAmmo)
            return FormatString("%d / \xE2\x88\x9E", inMagazine);
        return FormatString("%d / %d", inMagazine, notInMagazine);
    }
}

// The fields registered here are tuning values and asset references. Live state such as guns,
// grenadesCount, isDead and won is left out, and jumpDelay has no entry either.
ReflectedTypeBase* PlayerController::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<PlayerController>(staticType, "PlayerController", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<PlayerController, Component>(type);
        type->AddAttribute<ComponentAttribute>(false, true);
        ReflectUtils::AddVar(type, "speed", &PlayerController::speed);
        ReflectUtils::AddVar(type, "jumpVelocity", &PlayerController::jumpVelocity);
        ReflectUtils::AddVar(type, "jumpPushImpulse", &PlayerController::jumpPushImpulse);
        ReflectUtils::AddVar(type, "jumpPushRadius", &PlayerController::jumpPushRadius);
        ReflectUtils::AddVar(type, "bulletSpeed", &PlayerController::bulletSpeed);
        ReflectUtils::AddVar(type, "bulletSpawnOffset", &PlayerController::bulletSpawnOffset);
        ReflectUtils::AddVar(type, "shootingLightPrefab", &PlayerController::shootingLightPrefab);
        ReflectUtils::AddVar(type, "shootingLightOffset", &PlayerController::shootingLightOffset);
        ReflectUtils::AddVar(type, "healPerSecond", &PlayerController::healPerSecond);
        ReflectUtils::AddVar(type, "healDelay", &PlayerController::healDelay);
        ReflectUtils::AddVar(type, "startGun", &PlayerController::startGun);
        ReflectUtils::AddVar(type, "grenadePrefab", &PlayerController::grenadePrefab);
        ReflectUtils::AddVar(type, "shootingSounds", &PlayerController::shootingSounds);
        ReflectUtils::AddVar(type, "footstepSounds", &PlayerController::footstepSounds);
        ReflectUtils::AddVar(type, "postprocessingEffect", &PlayerController::postprocessingEffect);
        ReflectUtils::AddMethod(type, GenerateMethodBinding("AddGun", types<void, PlayerController, tinystl::shared_ptr<Gun>>{},
                                                            &PlayerController::AddGun, "gun"));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("AddGrenades", types<void, PlayerController, int32_t>{},
                                                            &PlayerController::AddGrenades, "grenadesCount"));
    });
}

// Each part owns one bit of reportedMissing: a missing Health (2) followed by a missing camera (8)
// leaves 10, and later calls for either return at once. The lookups run every tick, so the log
// would otherwise fill up. Bits are not cleared, so a part that comes back and vanishes again is
// not reported twice.
void PlayerController::WarnMissingOnce(MissingPart part, const char* what)
{
    if (reportedMissing & part)
        return;
    reportedMissing |= part;
    const tinystl::shared_ptr<GameObject> owner = gameObject();
    Log(LogLevel::Warning, "PlayerController: '%s' has no %s; the steps that need it are skipped",
        owner ? owner->GetDbgName().c_str() : "?", what);
}

tinystl::shared_ptr<Health> PlayerController::GetHealth()
{
    const tinystl::shared_ptr<GameObject> owner = gameObject();
    tinystl::shared_ptr<Health> health = owner ? owner->GetComponent<Health>() : tinystl::shared_ptr<Health>();
    if (!health)
        WarnMissingOnce(MissingHealth, "Health");
    return health;
}

tinystl::shared_ptr<Camera> PlayerController::GetMainCamera()
{
    tinystl::shared_ptr<Camera> camera = Camera::GetMain(GetScene());
    if (!camera)
        WarnMissingOnce(MissingCamera, "main camera in its scene");
    return camera;
}

bool PlayerController::HasRigidBody()
{
    if (!rigidBody)
        WarnMissingOnce(MissingRigidBody, "RigidBody");
    return bool(rigidBody);
}

ke::Matrix4 PlayerController::GetPlayerMatrix() const
{
    const tinystl::shared_ptr<GameObject> owner = gameObject();
    const tinystl::shared_ptr<Transform> transform = owner ? owner->transform() : tinystl::shared_ptr<Transform>();
    return transform ? transform->GetMatrix() : ke::Matrix4::Identity();
}

void PlayerController::OnEnable()
{
    const tinystl::shared_ptr<GameObject> owner = gameObject();
    const tinystl::shared_ptr<Scene> scene = GetScene();
    rigidBody = owner ? owner->GetComponent<RigidBody>() : tinystl::shared_ptr<RigidBody>();
    HasRigidBody();
    if (owner && !owner->GetComponent<SphereCollider>())
        WarnMissingOnce(MissingSphereCollider, "SphereCollider");

    // One light for the controller's life, also across disable and enable.
    if (shootingLightPrefab && scene && !shootingLight)
    {
        shootingLight = Object::Instantiate(shootingLightPrefab);
        if (shootingLight)
            scene->AddGameObject(shootingLight);
    }
    const tinystl::shared_ptr<Health> health = GetHealth();
    if (health && IsGodMode())
        health->SetInvinsible(true);
    // Base for the sprint. UpdateGodMode computes speed from this value each tick, so holding
    // LSHIFT gives three times the base and does not compound.
    defaultSpeed = speed;
    // Enabling again finds guns filled and so does not add the start gun's ammo a second time.
    // Standing before the scene test, this also works without a scene.
    if (guns.empty())
        AddGun(startGun);

    if (!scene)
        return;
    for (const tinystl::shared_ptr<GameObject>& tagged : scene->FindAllGameObjectByTag(ke::string("PlayerBulletsUIText")))
    {
        if (tinystl::shared_ptr<UIText> text = tagged ? tagged->GetComponent<UIText>() : tinystl::shared_ptr<UIText>())
            buttetsOutputTexts.push_back(text);
    }
}

// Adds in 64 bits and saturates: 2147483647 plus 1 stays 2147483647. A negative count is accepted
// and can take the total below zero, which UpdateGrenading treats as having none.
void PlayerController::AddGrenades(int count)
{
    const int64_t sum = int64_t(grenadesCount) + count;
    grenadesCount = int32_t(sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : sum));
}

void PlayerController::SetWon()
{
    if (won)
        return;
    won = true;
    winTime = static_cast<float>(SceneTimeNow(*this));
}

// Walks back from the newest gun: with ammo counts 5, 8 and 0 in the order gained, the second gun
// is returned. The index runs one above the slot because size_t cannot go below zero. An empty gun
// stays in the list and can be chosen again once it has ammo.
tinystl::shared_ptr<Gun> PlayerController::GetCurrentGun() const
{
    for (size_t i = guns.size(); i > 0; --i)
    {
        if (guns[i - 1] && guns[i - 1]->HasAmmo())
            return guns[i - 1];
    }
    return {};
}

void PlayerController::AddGun(tinystl::shared_ptr<Gun> gun)
{
    if (!gun)
        return;
    // When another gun arrives first, the start gun is added before it, which keeps it at index 0
    // and so the last choice of GetCurrentGun. The nested call passes startGun itself, so this
    // condition is false there and the recursion ends after one level; a null startGun returns at
    // once.
    if (guns.empty() && gun != startGun)
        AddGun(startGun);
    const auto owned = gunTemplateToAvailableGun.find(gun);
    if (owned != gunTemplateToAvailableGun.end())
    {
        owned->second->AddAmmo(gun->GetInitialAmmo());
        return;
    }
    tinystl::shared_ptr<Gun> copy = Object::Instantiate(gun);
    if (!copy)
        return;
    // Map and list hold the same copy, so ammo added through the map is seen by GetCurrentGun
    // through the list. A gun put in only one of them would break either pick-ups or selection.
    gunTemplateToAvailableGun[gun] = copy;
    guns.push_back(copy);
}

// lastJumpTime starts at 0, so the first jump also waits until the scene clock reaches jumpDelay.
// With a delay of 0.25 and a jump at 10.0, the next is possible from 10.25.
bool PlayerController::CanJump() const
{
    return IsGodMode() && SceneTimeNow(*this) - double(lastJumpTime) >= double(jumpDelay);
}

void PlayerController::Jump()
{
    if (!rigidBody || !CanJump())
        return;
    lastJumpTime = static_cast<float>(SceneTimeNow(*this));
    ke::Vector3 velocity = rigidBody->GetLinearVelocity();
    // Replaces the vertical speed instead of adding to it, so a jump starts equally fast from a
    // rising or a falling body.
    velocity.y = jumpVelocity;
    rigidBody->SetLinearVelocity(velocity);
}

void PlayerController::Update()
{
    PhysicsUpdate();
    const SceneInput* input = SceneSystem<SceneInput>::Get(this);
    if (!input)
        return;

    if (isDead)
        Dbg::Text(ke::string("SPACE - Restart"));
    else
        UpdateAlive(*input);

    if (IsGodMode())
        UpdateGodMode(*input);
    // Runs before UpdateRestart, which therefore sees isDead as of this tick.
    UpdateHealth();
    UpdateRestart(*input);
    UpdateFootsteps();
}

void PlayerController::PhysicsUpdate()
{
    // A dead body must not reach the last step: it would put aliveDOFs back and undo the freedom
    // OnDeath gave the body.
    if (isDead)
        return;
    UpdateZombiesAttacking();
    UpdateMovement();
    UpdateLook();
    if (rigidBody)
        rigidBody->SetAllowedDOFs(aliveDOFs);
}

void PlayerController::UpdateAlive(const SceneInput& input)
{
    UpdateShooting();
    UpdateGrenading();
    if (CanJump() && input.GetKeyDown(SDL_SCANCODE_SPACE))
        Jump();

    if (const tinystl::shared_ptr<Gun> gun = GetCurrentGun())
    {
        const ke::string text = HudText(gun->GetCurrentAmmoInMagazine(), gun->GetCurrentAmmoNotInMagazine());
        for (const tinystl::shared_ptr<UIText>& output : buttetsOutputTexts)
        {
            if (output)
                output->text = text;
        }
        if (input.GetKeyDown(SDL_SCANCODE_R))
            gun->Reload();
    }
    if (grenadesCount > 0)
        Dbg::Text(FormatString("Grenades: %d", grenadesCount));
    Dbg::Text(ke::string("MOUSE LEFT - Shoot"));
    if (grenadesCount > 0)
        Dbg::Text(ke::string("MOUSE RIGHT - Throw grenade"));
}

void PlayerController::UpdateGodMode(const SceneInput& input)
{
    const bool sprinting = input.GetKey(SDL_SCANCODE_LSHIFT);
    // Written every tick, sprinting or not, so letting go of LSHIFT restores the base. Movement
    // has already run in this tick, so a change shows in the next one.
    speed = sprinting ? sprintFactor * defaultSpeed : defaultSpeed;
    if (!sprinting || !input.GetKeyDown(SDL_SCANCODE_K))
        return;
    const tinystl::shared_ptr<Scene> scene = GetScene();
    const tinystl::shared_ptr<GameObject> owner = gameObject();
    if (!scene)
        return;
    // A copy: damage may change what the scene holds.
    const ke::vector<tinystl::shared_ptr<GameObject>> objects = scene->GetAllGameObjects();
    for (const tinystl::shared_ptr<GameObject>& object : objects)
    {
        if (!object || object == owner)
            continue;
        // Damage equal to the current amount brings it to exactly 0. It goes through DoDamage, so
        // invincible objects survive.
        if (const tinystl::shared_ptr<Health> health = object->GetComponent<Health>())
            health->DoDamage(health->GetAmount());
    }
}

void PlayerController::UpdateRestart(const SceneInput& input)
{
    if (!isDead || isRestarting)
        return;
    const TouchGamepadsSystem* sticks = ActiveSticks(*this);
    const bool restartPressed = input.GetKeyDown(SDL_SCANCODE_SPACE) || (sticks && sticks->shoot.Length() > 0.0f);
    if (!restartPressed)
        return;
    // Set before the load is requested, so further presses do not make this controller ask for the
    // level again.
    isRestarting = true;
    SceneManager::LoadScene(SceneManager::LoadSceneParams(SceneManager::GetCurrentScenePath()));
}

// Measures the straight line from the last footstep, height included, not the path walked: pacing
// within 2 units of that spot makes no sound. prevFootstepPos starts at the origin, so a player
// who spawns farther away than that triggers a step on the first tick.
void PlayerController::UpdateFootsteps()
{
    const ke::Vector3 position = Mathf::GetPos(GetPlayerMatrix());
    if (ke::Vector3::Distance(prevFootstepPos, position) <= footstepDistance)
        return;
    prevFootstepPos = position;
    if (footstepSounds.empty())
        return;
    const int32_t index = Random::Range(0, int32_t(footstepSounds.size()));
    const tinystl::shared_ptr<GameObject> owner = gameObject();
    const tinystl::shared_ptr<AudioSourceComponent> audio =
        owner ? owner->GetComponent<AudioSourceComponent>() : tinystl::shared_ptr<AudioSourceComponent>();
    if (audio && footstepSounds[size_t(index)])
        audio->PlayOneShot(footstepSounds[size_t(index)], footstepGain, 1.0f, false);
}

void PlayerController::UpdateZombiesAttacking()
{
    const tinystl::shared_ptr<Scene> scene = GetScene();
    if (!scene || !scene->physicsWorld)
        return;
    const ke::Vector3 position = Mathf::GetPos(GetPlayerMatrix());
    const ke::vector<RigidBody*> bodies =
        scene->physicsWorld->OverlapSphere(position, meleeRadius, Physics::GetLayerAsMask(ke::string("enemy")));
    for (RigidBody* body : bodies)
    {
        // The overlap returns raw pointers; this shared pointer keeps the object alive while
        // Attack runs. Enemy-layer bodies without an EnemyCreepController are passed over.
        const tinystl::shared_ptr<GameObject> zombie = body ? body->gameObject() : tinystl::shared_ptr<GameObject>();
        if (const tinystl::shared_ptr<EnemyCreepController> creep =
                zombie ? zombie->GetComponent<EnemyCreepController>() : tinystl::shared_ptr<EnemyCreepController>())
            creep->Attack();
    }
}

void PlayerController::UpdateMovement()
{
    if (!HasRigidBody())
        return;
    const SceneInput* input = SceneSystem<SceneInput>::Get(this);
    const tinystl::shared_ptr<Camera> camera = GetMainCamera();
    const tinystl::shared_ptr<GameObject> cameraObject = camera ? camera->gameObject() : tinystl::shared_ptr<GameObject>();
    const tinystl::shared_ptr<Transform> cameraTransform =
        cameraObject ? cameraObject->transform() : tinystl::shared_ptr<Transform>();
    if (!input || !cameraTransform)
        return;
    rigidBody->Activate();

    ke::Vector3 d(0.0f, 0.0f, 0.0f);
    if (input->GetKey(SDL_SCANCODE_W))
        d.z += 1.0f;
    if (input->GetKey(SDL_SCANCODE_S))
        d.z -= 1.0f;
    if (input->GetKey(SDL_SCANCODE_A))
        d.x -= 1.0f;
    if (input->GetKey(SDL_SCANCODE_D))
        d.x += 1.0f;
    if (const TouchGamepadsSystem* sticks = ActiveSticks(*this))
    {
        d.x += sticks->move.x;
        d.z += sticks->move.y;
    }
    // Clamped before scaling: W and D together have length 1.41, which is cut to 1, so a diagonal
    // is no faster. A stick pushed to 0.5 stays under the limit and walks at half speed.
    d = Mathf::ClampLength(d, 1.0f) * speed;

    // Only the yaw is taken, so a camera tilted downwards does not turn forward movement into the
    // ground.
    const float yaw = cameraTransform->GetEulerAngles().y;
    const ke::Vector3 v = ke::Quaternion::FromEulerAngles(ke::Vector3(0.0f, yaw, 0.0f)) * d;
    ke::Vector3 velocity = rigidBody->GetLinearVelocity();
    // Only x and z are replaced. Keeping y leaves falling and jumping alone, while a zero input
    // stops the player at once instead of letting the body slide on.
    velocity.x = v.x;
    velocity.z = v.z;
    rigidBody->SetLinearVelocity(velocity);
    // UpdateLook sets the facing directly, so spin picked up from collisions is cleared here.
    rigidBody->SetAngularVelocity(ke::Vector3(0.0f, 0.0f, 0.0f));
}

void PlayerController::UpdateLook()
{
    if (!HasRigidBody())
        return;
    const tinystl::shared_ptr<Camera> camera = GetMainCamera();
    const SceneInput* input = SceneSystem<SceneInput>::Get(this);
    if (!camera || !input)
        return;
    const ke::Matrix4 m = rigidBody->GetTransform();
    const ke::Vector3 p = Mathf::GetPos(m);
    const ke::Vector3 n(0.0f, 1.0f, 0.0f);

    ke::Vector3 dir;
    const TouchGamepadsSystem* sticks = ActiveSticks(*this);
    if (sticks && (sticks->shoot.x != 0.0f || sticks->shoot.y != 0.0f))
    {
        const tinystl::shared_ptr<GameObject> cameraObject = camera->gameObject();
        const tinystl::shared_ptr<Transform> cameraTransform =
            cameraObject ? cameraObject->transform() : tinystl::shared_ptr<Transform>();
        if (!cameraTransform)
            return;
        dir = cameraTransform->GetUp() * sticks->shoot.y + cameraTransform->GetRight() * sticks->shoot.x;
        // Removes the vertical part so the facing stays level under a tilted camera: (1, 2, 0)
        // becomes (1, 0, 0).
        dir = dir - n * ke::Vector3::DotProduct(dir, n);
    }
    else
    {
        const Ray ray = camera->ScreenPointToRay(input->GetMousePosition());
        // Intersects the cursor ray with the horizontal plane through the player's position. A ray
        // starting 10 above it with a dir.y of -0.5 gives t = -10 / -0.5 = 20. A negative t means
        // the plane lies behind the ray.
        const float t = -ke::Vector3::DotProduct(ray.origin - p, n) / ke::Vector3::DotProduct(n, ray.dir);
        // Also rejects the not-a-number of a ray parallel to the ground.
        if (!(t > 0.0f) || !std::isfinite(t))
            return;
        dir = ray.GetPoint(t) - p;
        // With the cursor almost on the player, tiny mouse movements would swing the facing
        // widely, so the old facing is kept.
        if (dir.Length() < minAimDistance)
            return;
    }
    // A zero direction (a stick along the view axis) has no facing.
    if (dir.LengthSquared() <= 0.0f)
        return;
    const ke::Quaternion rotation = ke::Quaternion::LookAt(dir, ke::Vector3(0.0f, 1.0f, 0.0f));
    rigidBody->SetTransform(ke::Matrix4::Transform(p, rotation.ToMatrix(), Mathf::GetScale(m)));
}

void PlayerController::UpdateHealth()
{
    const tinystl::shared_ptr<Health> health = GetHealth();
    if (!health)
        return;
    const double now = SceneTimeNow(*this);
    const bool pastHealDelay = now - double(health->GetLastDamageTime()) > double(healDelay);
    // Regeneration cannot revive: this branch only rereads the amount, so health raised from
    // elsewhere is what clears isDead. Before the delay has passed, a dead player takes the other
    // branch, where pastHealDelay is false and blocks the healing too.
    if (pastHealDelay && isDead)
    {
        isDead = health->GetAmount() <= 0;
    }
    else
    {
        // Gives at most one point per tick, with more than 1 / healPerSecond seconds between
        // points: a rate of 4 means an interval of 0.25. A rate of 0 makes the interval infinite,
        // so nothing is healed.
        if (pastHealDelay && now - double(prevHealTime) > 1.0 / double(healPerSecond))
        {
            prevHealTime = static_cast<float>(now);
            health->DoHeal(1);
        }
        // OnDeath shrinks the collider by a factor, so it must run on the change from alive to
        // dead and not on every dead tick.
        const bool wasDead = isDead;
        isDead = health->GetAmount() <= 0;
        if (isDead && !wasDead)
            OnDeath();
    }
    WriteScreenEffect(*health, now);
}

void PlayerController::WriteScreenEffect(const Health& health, double now)
{
    if (!postprocessingEffect)
        return;
    if (isDead)
    {
        postprocessingEffect->intensityFromLastHit = 1.0f;
        postprocessingEffect->intensity = 1.0f;
    }
    else
    {
        const float maxAmount = float(health.GetMaxAmount());
        // The share of health lost: 25 left of 100 gives 0.75. The test keeps a maximum of 0 from
        // being a divisor.
        const float missing = maxAmount > 0.0f ? 1.0f - float(health.GetAmount()) / maxAmount : 0.0f;
        postprocessingEffect->intensity = Mathf::Max(0.0f, missing);
        // The flash fades over half a second: 0.2 s after a hit b is 0.4 and the value 0.6. A
        // damage time later than now gives full strength.
        const float b = 2.0f * static_cast<float>(now - double(health.GetLastDamageTime()));
        postprocessingEffect->intensityFromLastHit = b < 0.0f ? 1.0f : (b < 1.0f ? Mathf::Max(0.0f, 1.0f - b) : 0.0f);
    }
    // Rises from 0 to 1 during the second after winTime; 0.25 s after the win it is 0.25.
    postprocessingEffect->winScreenFade = won ? Mathf::Clamp01(static_cast<float>(now - double(winTime))) : 0.0f;
}

void PlayerController::OnDeath()
{
    const tinystl::shared_ptr<GameObject> owner = gameObject();
    const tinystl::shared_ptr<SphereCollider> sphere =
        owner ? owner->GetComponent<SphereCollider>() : tinystl::shared_ptr<SphereCollider>();
    if (!sphere)
        WarnMissingOnce(MissingSphereCollider, "SphereCollider");
    if (rigidBody)
    {
        // The shape changes while both body and collider are disabled, and the collider returns
        // first, so the body is enabled with the new shape in place. A sphere of radius 0.5
        // centred at height 0 becomes radius 0.35 at height 0.35, with the centre of mass at 0.35
        // - 0.175 = 0.175.
        rigidBody->SetEnabled(false);
        if (sphere)
        {
            sphere->SetEnabled(false);
            sphere->radius *= 0.7f;
            sphere->center += ke::Vector3(0.0f, 0.35f, 0.0f);
            sphere->SetEnabled(true);
            rigidBody->SetCenterOfMassOffset(sphere->center - ke::Vector3(0.0f, sphere->radius * 0.5f, 0.0f));
        }
        rigidBody->SetEnabled(true);
        rigidBody->SetFriction(0.5f);
        rigidBody->SetAllowedDOFs(AllowedDOFs::All);
        rigidBody->SetAngularDamping(0.6f);
        rigidBody->SetLinearDamping(0.6f);
        rigidBody->Activate();
    }
    // UpdateShooting, which fades the light, does not run for a dead player, so a light from the
    // last shot would otherwise stay lit.
    DisableShootingLight();
}

void PlayerController::UpdateShooting()
{
    const SceneInput* input = SceneSystem<SceneInput>::Get(this);
    if (!input)
        return;
    const ke::Matrix4 player = GetPlayerMatrix();
    const ke::Matrix4 spawn = ke::Matrix4::Transform(Mathf::GetPos(player) + ke::Vector3(0.0f, bulletSpawnOffset, 0.0f),
                                                     Transform::RotationOf(player).ToMatrix(), ke::Vector3(1.0f, 1.0f, 1.0f));
    const TouchGamepadsSystem* sticks = SceneSystem<TouchGamepadsSystem>::Get(this);
    const bool sticksEnabled = sticks && sticks->enabled;
    const bool wantToShoot = input->GetKey(SDL_SCANCODE_Z) ||
                             (!sticksEnabled && (input->GetMouseButton(0) || input->GetMouseButtonDown(0))) ||
                             (sticks && sticks->shoot.Length() > 0.5f);

    // The trigger is state kept on the gun, so it needs the release branch as well: without it
    // isTriggerPulled would stay true after the button is let go. It has to be set before the
    // gun's Update in the same tick.
    if (const tinystl::shared_ptr<Gun> gun = GetCurrentGun())
    {
        if (wantToShoot)
            gun->PullTrigger();
        else
            gun->ReleaseTrigger();
    }
    const tinystl::shared_ptr<Gun> gun = GetCurrentGun();
    if (gun && gun->Update(spawn, GetScene()))
    {
        PlayShotSound();
        SetRandomShootingLight();
        return;
    }
    FadeAwayShootingLight();
}

// Draws clip, gain and pitch whenever there are clips, with or without an audio source.
void PlayerController::PlayShotSound()
{
    if (shootingSounds.empty())
        return;
    const int32_t index = Random::Range(0, int32_t(shootingSounds.size()));
    const float gain = Random::Range(0.8f, 1.0f);
    const float pitch = Random::Range(0.8f, 1.2f);
    const tinystl::shared_ptr<GameObject> owner = gameObject();
    const tinystl::shared_ptr<AudioSourceComponent> audio =
        owner ? owner->GetComponent<AudioSourceComponent>() : tinystl::shared_ptr<AudioSourceComponent>();
    if (audio && shootingSounds[size_t(index)])
        audio->PlayOneShot(shootingSounds[size_t(index)], gain, pitch, false);
}

namespace
{
    tinystl::shared_ptr<PointLight> PointLightOf(const tinystl::shared_ptr<GameObject>& object)
    {
        return object ? object->GetComponent<PointLight>() : tinystl::shared_ptr<PointLight>();
    }
}

void PlayerController::SetRandomShootingLight()
{
    const tinystl::shared_ptr<PointLight> light = PointLightOf(shootingLight);
    const tinystl::shared_ptr<PointLight> prefabLight = PointLightOf(shootingLightPrefab);
    if (!light || !prefabLight)
        return;
    if (const tinystl::shared_ptr<Transform> transform = shootingLight->transform())
    {
        transform->SetPosition(GetPlayerMatrix() * shootingLightOffset);
        transform->SetTeleportedFlag();
    }
    // Starts from the prefab's colour, not the light's current one, so the random brightness does
    // not build up from shot to shot. A red of 1.0 mixed with a bullet red of 0.5 gives 0.75, and
    // a brightness of 1.2 makes it 0.9.
    Color c = prefabLight->color;
    if (const tinystl::shared_ptr<Gun> gun = GetCurrentGun())
        c = Color::Lerp(c, gun->GetBulletColor(), 0.5f);
    const float brightness = Random::Range(0.7f, 1.3f);
    c.r *= brightness;
    c.g *= brightness;
    c.b *= brightness;
    const float radius = prefabLight->radius * Random::Range(0.7f, 1.2f);
    light->color = c;
    light->radius = radius;
}

void PlayerController::FadeAwayShootingLight()
{
    const tinystl::shared_ptr<PointLight> light = PointLightOf(shootingLight);
    if (!light)
        return;
    // The blend factor is the time step times 60: a step of 1/120 gives 0.5 and halves the colour,
    // so white drops below the threshold after 17 steps. Halving alone would take far longer to
    // reach exact black, hence the threshold.
    light->color = Color::Lerp(light->color, Colors::black, static_cast<float>(Time::deltaTime()) * 60.0f);
    if (light->color.r < 0.00001f && light->color.g < 0.00001f && light->color.b < 0.00001f)
        DisableShootingLight();
}

void PlayerController::DisableShootingLight()
{
    const tinystl::shared_ptr<PointLight> light = PointLightOf(shootingLight);
    if (!light)
        return;
    // The light object stays in the scene, black and with no radius, so SetRandomShootingLight
    // only has to write colour and radius to light it again.
    light->color = Color(0.0f, 0.0f, 0.0f, 1.0f);
    light->radius = 0.0f;
}

void PlayerController::UpdateGrenading()
{
    const SceneInput* input = SceneSystem<SceneInput>::Get(this);
    if (!input || !(input->GetKey(SDL_SCANCODE_G) || input->GetMouseButtonDown(1)))
        return;
    if (grenadesCount <= 0 || !grenadePrefab)
        return;
    const tinystl::shared_ptr<Scene> scene = GetScene();
    const tinystl::shared_ptr<Camera> camera = GetMainCamera();
    if (!scene || !scene->physicsWorld || !camera)
        return;
    const Ray ray = camera->ScreenPointToRay(input->GetMousePosition());
    Physics::RaycastHit hit;
    // A mask of -1 has every bit set, so no layer is filtered out. With no hit within 100 units
    // nothing is thrown and no grenade is spent.
    if (!scene->physicsWorld->Raycast(hit, ray, 100.0f, -1))
        return;

    const tinystl::shared_ptr<GameObject> grenade = Object::Instantiate(grenadePrefab);
    if (!grenade)
        return;
    // Counted only once the copy exists, so a failed Instantiate costs nothing.
    grenadesCount -= 1;
    if (const tinystl::shared_ptr<Transform> transform = grenade->transform())
        transform->SetPosition(Mathf::GetPos(GetPlayerMatrix()) + ke::Vector3(0.0f, bulletSpawnOffset, 0.0f));
    if (const tinystl::shared_ptr<Grenade> component = grenade->GetComponent<Grenade>())
        component->ThrowAt(hit.point);
    // Added last, so the grenade enters the scene with its start position and target already set.
    scene->AddGameObject(grenade);
}
