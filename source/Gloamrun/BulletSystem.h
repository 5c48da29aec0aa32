#pragma once
// Projectiles as plain records: the player's bullets and the particles a hit throws off. Each kind
// of projectile (a BulletSettings asset) has a pool, drawn in one instanced batch and optionally
// giving every projectile a pooled light object that follows it. Bullets move in fixed steps, one
// sphere cast per bullet per step on the "playerBullet" mask; a hit damages a Health, pushes the
// body and makes blood, or grey sparks with a bullet hole and a hit sound.
//
// The pools stand in a fixed order and are named by index: 0 damage particles, 1 blood
// particles, 2 player bullets. Without "bulletSystemSettings.asset" (or one of its three pools or
// the bullet hole) there are no pools and every operation does nothing.
//
// Invariant: a pool with a light keeps lights.size() == bullets.size(); lights[i] follows
// bullets[i] and is in the scene exactly while that projectile lives (null when its copy failed).

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Color.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/SceneSystem.h"
#include "KEngine/Types/Vector.h"

class AudioClip;
class GameObject;
class InstancedMeshRenderer;
class MeshRenderer;
class Prefab;
class Scene;

namespace Physics
{
    struct RaycastHit;
}

// One kind of projectile.
class BulletSettings : public Object
{
    KE_REFLECTED_OBJECT()

public:
    // Mesh and material of the pool's instanced batch; none: simulated but never drawn.
    tinystl::shared_ptr<MeshRenderer> renderer;
    // Copied for every projectile and kept at its position; should carry a Light.
    tinystl::shared_ptr<GameObject> light;
    // Of the sphere cast; the drawn size is twice this.
    float radius = 0.04f;
    int32_t damage = 1;
    // Length of the impulse given to a body that is hit.
    float impulse = 1.0f;
    bool hasColision = true;
    // Seconds.
    float lifeTime = 5.0f;
    // The drawn size shrinks with the remaining life.
    bool lifeTimeToScale = false;
    // Falls at 10 units per second squared.
    bool applyGravity = false;
};

// "resources/bulletSystemSettings.asset".
class BulletSystemSettings : public Object
{
    KE_REFLECTED_OBJECT()

public:
    // Pool 2.
    tinystl::shared_ptr<BulletSettings> bulletSettings;
    // Pool 0: hits on anything without Health.
    tinystl::shared_ptr<BulletSettings> bulletDamageParticleSettings;
    // Pool 1: hits on something with Health.
    tinystl::shared_ptr<BulletSettings> bloodParticle;
    // Placed where a bullet hits something without Health.
    tinystl::shared_ptr<Prefab> bulletHole;
    // Optional.
    tinystl::shared_ptr<AudioClip> bulletHitSound;
    tinystl::shared_ptr<AudioClip> bulletEnemyHitSound;
};

class BulletSystem : public SceneSystem<BulletSystem>
{
public:
    struct Bullet
    {
        // Where the last step began; drawing interpolates from here.
        ke::Vector3 prevPos;
        ke::Vector3 pos;
        // Unit at creation; gravity bends it.
        ke::Vector3 dir;
        Color color;
        // Units per second along dir.
        float speed;
        // Removed at 0 or less.
        float timeLeft;
    };

    struct BulletsVector
    {
        tinystl::shared_ptr<BulletSettings> settings;
        // Live projectiles, unordered.
        ke::vector<Bullet> bullets;
        // lights[i] belongs to bullets[i] when the settings have a light.
        ke::vector<tinystl::shared_ptr<GameObject>> lights;
        // Light objects out of the scene, kept for reuse.
        ke::vector<tinystl::shared_ptr<GameObject>> lightsPool;
        // Null without a renderer in the settings; shared by copies.
        tinystl::shared_ptr<InstancedMeshRenderer> renderer;
        // The settings' light when its copies carry a Light, else null: the pool runs unlit.
        tinystl::shared_ptr<GameObject> light;
        bool fullReported = false;
    };

    // A pool takes no more projectiles than this (one Warning the first time): settings whose
    // particles collide would otherwise make hits that make hits without end.
    static constexpr size_t kMaxProjectilesPerPool = 100000;

    static constexpr int kDamageParticlesPool = 0;
    static constexpr int kBloodParticlesPool = 1;
    static constexpr int kPlayerBulletsPool = 2;

    ke::vector<BulletsVector> bullets;
    tinystl::shared_ptr<BulletSystemSettings> settings;

    ~BulletSystem() override;

    // Loads the settings and builds the pools; true in every case.
    bool Init() override;
    // One fixed step of every pool in index order.
    void Update() override;
    // Refills the pools' batches; the scene's renderer draws them.
    void Draw(const ICamera& camera) override;
    void Term() override;

    // One projectile in pool idx. Ignored without that pool, with a zero or non-finite velocity, or
    // when the pool is full.
    void CreateBullet(int idx, const ke::Vector3& pos, const ke::Vector3& velocity, const Color& color);
    // A player bullet.
    void CreateBullet(const ke::Vector3& pos, const ke::Vector3& velocity, const Color& color);
    // Sparks, a bullet hole and the hit sound; nothing without the pools. Draws the shared
    // generator: the count, each particle's colour and spread, then the pitch.
    void CreateDamageParticle(const ke::Vector3& pos, const ke::Vector3& velocity);
    // Blood and the flesh-hit sound, drawn in the same order.
    void CreateBloodParticle(const ke::Vector3& pos, const ke::Vector3& velocity);

    // One fixed step of a pool: the lifetime pass, gravity, the move and, with collision, one
    // sphere cast per projectile on the "playerBullet" mask with the hits' response.
    void UpdateBullets(BulletsVector& pool);
    // Rebuilds the pool's instances: interpolated in the step, stretched above 7 units per second,
    // shrunk with the life when asked, and left out once the drawn moment passes a hit.
    void DrawBullets(BulletsVector& pool);

    ReflectedTypeBase* GetType() override { return TypeOf(); }
    static ReflectedTypeBase* TypeOf();

    // Colour ranges and velocity spread of one kind of hit particle.
    struct ParticleSpray;

private:
    // 3 to 9 particles into the pool, each drawing its colour and then its spread.
    void SprayParticles(int pool, const ParticleSpray& spray, const ke::Vector3& pos, const ke::Vector3& velocity);
    // Moves the last projectile into the gap; the light of the removed one leaves the scene for
    // the light pool.
    void RemoveAt(BulletsVector& pool, size_t index, Scene* owner);
    // Every projectile whose time is up, through RemoveAt.
    void RemoveExpired(BulletsVector& pool, Scene* owner);
    // Gravity, move and one sphere cast per projectile, in index order; hits respond at once.
    void SweepBullets(BulletsVector& pool, float dt, float fall);
    // Damage, push and hit effects of pool.bullets[index].
    void OnHit(BulletsVector& pool, size_t index, const Physics::RaycastHit& hit);

    // The settings' bullet hole when it copies, else null: hits leave no hole.
    tinystl::shared_ptr<Prefab> holePrefab;
};
