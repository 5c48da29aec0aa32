#pragma once
// The component of the player's object (tagged "Player"). Each fixed step, while alive: tells
// zombies within 1.5 units to attack, moves the body from WASD or the left touch stick relative
// to the main camera's yaw, turns it towards the cursor on the ground (or along the right stick),
// fires the current gun, throws grenades, jumps (god mode only) and writes the ammo HUD. Dead or
// alive it regenerates health, detects death (the body becomes a loose ragdoll), restarts the
// level on SPACE once dead, and writes the screen effect's values.
//
// God mode (GloamrunGame::IsGodMode): the Health is invincible, LSHIFT triples the speed,
// LSHIFT+K kills every other object with a Health, SPACE jumps.
//
// Random draws of one tick, in this order: the gun's pellets (Gun.h), then per shot the sound's
// clip, gain and pitch, then the shooting light's colour and radius; a footstep clip per 2 units
// walked.
//
// The controller needs the object's RigidBody, Health and SphereCollider and the scene's main
// camera: without one it logs one Warning naming it and skips the steps that need it.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Component.h"
#include "KEngine/Math/Matrix.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Reflect.h"
#include "KEngine/Types/SharedPtrHash.h"
#include "KEngine/Types/UnorderedMap.h"
#include "KEngine/Types/Vector.h"

class AudioClip;
class Camera;
class GameObject;
class Gun;
class Health;
class PostProcessingEffect;
class RigidBody;
class SceneInput;
class SphereCollider;
class UIText;

class PlayerController : public Component
{
    KE_REFLECTED_OBJECT()

public:
    float speed = 1.0f;
    // Kept with the component; bullet speed comes from the gun.
    float bulletSpeed = 10.0f;
    float jumpVelocity = 10.0f;
    float lastJumpTime = 0.0f;
    float jumpDelay = 0.25f;
    // Kept with the component; not read.
    float jumpPushImpulse = 100.0f;
    float jumpPushRadius = 5.0f;
    // Height above the origin where bullets and grenades start.
    float bulletSpawnOffset = 1.0f;
    // In the player's local space.
    ke::Vector3 shootingLightOffset{0.0f, 0.0f, 0.0f};
    float healPerSecond = 1.0f;
    float healDelay = 5.0f;
    float prevHealTime = -1000.0f;
    ke::vector<tinystl::shared_ptr<AudioClip>> shootingSounds;
    ke::vector<tinystl::shared_ptr<AudioClip>> footstepSounds;
    ke::vector<tinystl::shared_ptr<UIText>> buttetsOutputTexts;
    ke::Vector3 prevFootstepPos{0.0f, 0.0f, 0.0f};
    tinystl::shared_ptr<RigidBody> rigidBody;
    tinystl::shared_ptr<GameObject> shootingLightPrefab;
    tinystl::shared_ptr<GameObject> shootingLight;
    tinystl::shared_ptr<Gun> startGun;
    // Template -> the player's own copy.
    ke::unordered_map<tinystl::shared_ptr<Gun>, tinystl::shared_ptr<Gun>> gunTemplateToAvailableGun;
    // Copies in the order gained; the start gun first.
    ke::vector<tinystl::shared_ptr<Gun>> guns;
    tinystl::shared_ptr<GameObject> grenadePrefab;
    int32_t grenadesCount = 0;
    tinystl::shared_ptr<PostProcessingEffect> postprocessingEffect;
    bool isDead = false;
    bool isRestarting = false;
    float defaultSpeed = 1.0f;
    bool won = false;
    float winTime = 0.0f;

    // A new gun, or the template's ammo added to the copy already owned.
    void AddGun(tinystl::shared_ptr<Gun> gun);
    void AddGrenades(int count);
    // The first call records the win time; later calls do nothing.
    void SetWon();
    // The most recently gained gun that has ammo; null when none has.
    tinystl::shared_ptr<Gun> GetCurrentGun() const;
    bool CanJump() const;
    void Jump();
    void PhysicsUpdate();

    void Update() override;
    void OnEnable() override;

    void UpdateZombiesAttacking();
    void UpdateMovement();
    void UpdateLook();
    void UpdateHealth();
    void OnDeath();

    void UpdateShooting();
    void SetRandomShootingLight();
    void FadeAwayShootingLight();
    void DisableShootingLight();
    void UpdateGrenading();

private:
    enum MissingPart : uint8_t
    {
        MissingRigidBody = 1,
        MissingHealth = 2,
        MissingSphereCollider = 4,
        MissingCamera = 8,
    };

    void WarnMissingOnce(MissingPart part, const char* what);
    // The lookups of what the player needs, each warning once when it is missing.
    bool HasRigidBody();
    tinystl::shared_ptr<Health> GetHealth();
    tinystl::shared_ptr<Camera> GetMainCamera();
    ke::Matrix4 GetPlayerMatrix() const;

    void UpdateAlive(const SceneInput& input);
    void UpdateGodMode(const SceneInput& input);
    void UpdateRestart(const SceneInput& input);
    void UpdateFootsteps();
    void WriteScreenEffect(const Health& health, double now);
    void PlayShotSound();

    uint8_t reportedMissing = 0;
};
