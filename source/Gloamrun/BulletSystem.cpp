#include "Gloamrun/BulletSystem.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include "Gloamrun/Health.h"
#include "KEngine/Audio/AudioClip.h"
#include "KEngine/Audio/AudioSystem.h"
#include "KEngine/GameObject.h"
#include "KEngine/KMath.h"
#include "KEngine/Logging.h"
#include "KEngine/Math/Geometry.h"
#include "KEngine/Math/Matrix.h"
#include "KEngine/Math/Quaternion.h"
#include "KEngine/Physics/PhysicsWorld.h"
#include "KEngine/Physics/RigidBody.h"
#include "KEngine/Prefab.h"
#include "KEngine/Render/InstancedMeshRenderer.h"
#include "KEngine/Render/Light.h"
#include "KEngine/Render/MeshRenderer.h"
#include "KEngine/Resources/Resources.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"
#include "KEngine/TimeSystem.h"
#include "KEngine/Transform.h"

static SceneSystemRegistrator<BulletSystem> bulletSystemRegistrator("BulletSystem");
static TypeRegistrator bulletSystemTypeRegistrator(BulletSystem::TypeOf());
static TypeRegistrator bulletSettingsTypeRegistrator(BulletSettings::TypeOf());
static TypeRegistrator bulletSystemSettingsTypeRegistrator(BulletSystemSettings::TypeOf());

ReflectedTypeBase* BulletSettings::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<BulletSettings>(staticType, "BulletSettings", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<BulletSettings, Object>(type);
        ReflectUtils::AddVar(type, "renderer", &BulletSettings::renderer);
        ReflectUtils::AddVar(type, "light", &BulletSettings::light);
        ReflectUtils::AddVar(type, "radius", &BulletSettings::radius);
        ReflectUtils::AddVar(type, "damage", &BulletSettings::damage);
        ReflectUtils::AddVar(type, "impulse", &BulletSettings::impulse);
        ReflectUtils::AddVar(type, "hasColision", &BulletSettings::hasColision);
        ReflectUtils::AddVar(type, "lifeTime", &BulletSettings::lifeTime);
        ReflectUtils::AddVar(type, "lifeTimeToScale", &BulletSettings::lifeTimeToScale);
        ReflectUtils::AddVar(type, "applyGravity", &BulletSettings::applyGravity);
    });
}

ReflectedTypeBase* BulletSystemSettings::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<BulletSystemSettings>(staticType, "BulletSystemSettings", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<BulletSystemSettings, Object>(type);
        ReflectUtils::AddVar(type, "bulletSettings", &BulletSystemSettings::bulletSettings);
        ReflectUtils::AddVar(type, "bulletDamageParticleSettings", &BulletSystemSettings::bulletDamageParticleSettings);
        ReflectUtils::AddVar(type, "bloodParticle", &BulletSystemSettings::bloodParticle);
        ReflectUtils::AddVar(type, "bulletHole", &BulletSystemSettings::bulletHole);
        ReflectUtils::AddVar(type, "bulletHitSound", &BulletSystemSettings::bulletHitSound);
        ReflectUtils::AddVar(type, "bulletEnemyHitSound", &BulletSystemSettings::bulletEnemyHitSound);
    });
}

ReflectedTypeBase* BulletSystem::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<BulletSystem>(staticType, "BulletSystem", [](ReflectedTypeBase*) {});
}

namespace
{
    constexpr float kGravity = 10.0f;
    constexpr float kNormalizeMin = 0.000001f;
    // Faster projectiles are drawn stretched along their flight by speed / this.
    constexpr float kStretchSpeed = 7.0f;
    const ke::Vector3 kUp{0.0f, 1.0f, 0.0f};

    bool IsFinite(const ke::Vector3& v)
    {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    }

    ke::Vector3 NormalizedOrSelf(const ke::Vector3& v)
    {
        return v.Length() < kNormalizeMin ? v : v.Normalized();
    }

    // The rotation whose z axis is forward, y up as far as it can be (Quaternion::LookAt's, as a
    // matrix); straight up or down, where y gives no side axis, z takes its place.
    ke::Matrix3 LookAlong(const ke::Vector3& forward)
    {
        const ke::Vector3 side = ke::Vector3::CrossProduct(kUp, forward);
        const bool alongUp = side.LengthSquared() <= kNormalizeMin * kNormalizeMin * forward.LengthSquared();
        return ke::Matrix3::LookAt(forward, ke::Vector3{0.0f, 0.0f, 0.0f}, alongUp ? ke::Vector3{0.0f, 0.0f, 1.0f} : kUp)
            .Transpose();
    }

    // A copy of the prefab that carries a Light, else null.
    tinystl::shared_ptr<GameObject> InstantiateLight(const tinystl::shared_ptr<GameObject>& prefab)
    {
        tinystl::shared_ptr<GameObject> instance = Object::Instantiate(prefab);
        return instance && instance->GetComponent<Light>() ? instance : tinystl::shared_ptr<GameObject>();
    }

    // Four floats of a projectile's record moved as one: a Vector3 and the float after it.
    typedef float Float4 __attribute__((vector_size(16)));
    static_assert(offsetof(BulletSystem::Bullet, pos) == offsetof(BulletSystem::Bullet, prevPos) + 12 &&
                      offsetof(BulletSystem::Bullet, dir) == offsetof(BulletSystem::Bullet, pos) + 12 &&
                      offsetof(BulletSystem::Bullet, color) == offsetof(BulletSystem::Bullet, dir) + 12,
                  "MoveAll stores prevPos, pos and dir four floats at a time, each store's fourth over the next field");

    Float4 LoadFloat4(const BulletSystem::Bullet& bullet, size_t offset)
    {
        Float4 value;
        std::memcpy(&value, reinterpret_cast<const unsigned char*>(&bullet) + offset, sizeof(value));
        return value;
    }

    void StoreFloat4(BulletSystem::Bullet& bullet, size_t offset, Float4 value)
    {
        std::memcpy(reinterpret_cast<unsigned char*>(&bullet) + offset, &value, sizeof(value));
    }

    // Lifetime, gravity and move of every projectile, with the same arithmetic per component as
    // `dir.y -= fall / speed; prevPos = pos; pos += dir * speed * dt`. The stores go in field
    // order, so each one's spare fourth float is overwritten by the next; dir's fourth is the
    // colour's red less zero, which is the same value. True when some projectile's time is up.
    bool MoveAll(ke::vector<BulletSystem::Bullet>& bullets, float dt, float fall)
    {
        using Bullet = BulletSystem::Bullet;
        const Float4 dt4 = {dt, dt, dt, dt};
        bool anyExpired = false;
        for (Bullet& bullet : bullets)
        {
            const float speed = bullet.speed;
            const float timeLeft = bullet.timeLeft - dt;
            const Float4 pos = LoadFloat4(bullet, offsetof(Bullet, pos));
            const Float4 bend = {0.0f, fall / speed, 0.0f, 0.0f};
            const Float4 dir = LoadFloat4(bullet, offsetof(Bullet, dir)) - bend;
            const Float4 speed4 = {speed, speed, speed, speed};
            anyExpired |= timeLeft <= 0.0f;
            bullet.timeLeft = timeLeft;
            StoreFloat4(bullet, offsetof(Bullet, prevPos), pos);
            StoreFloat4(bullet, offsetof(Bullet, pos), pos + dir * speed4 * dt4);
            StoreFloat4(bullet, offsetof(Bullet, dir), dir);
        }
        return anyExpired;
    }

    // The first field of the settings that cannot drive a projectile, or null: the sweeps need a
    // finite radius of 0 or more, lifetimes and impulses must be finite.
    const char* FirstBadValue(const BulletSettings& kind)
    {
        if (!std::isfinite(kind.radius) || kind.radius < 0.0f)
            return "radius";
        if (!std::isfinite(kind.lifeTime))
            return "lifeTime";
        if (!std::isfinite(kind.impulse))
            return "impulse";
        return nullptr;
    }

    // The first warning of a broken optional asset; the pool or the hit runs without it.
    void WarnUnusable(const char* what, const tinystl::shared_ptr<Object>& asset)
    {
        Log(LogLevel::Warning, "BulletSystem: %s '%s' is not usable; bullets go without it", what,
            asset->GetDbgName().c_str());
    }
}

BulletSystem::~BulletSystem() = default;

bool BulletSystem::Init()
{
    if (Resources* resources = Resources::Get())
        settings = resources->Load<BulletSystemSettings>("bulletSystemSettings.asset");
    if (!settings || !settings->bulletSettings || !settings->bulletDamageParticleSettings || !settings->bloodParticle ||
        !settings->bulletHole)
    {
        Log(LogLevel::Warning, "Failed to find assets required by bulletSystem");
        return true;
    }

    const tinystl::shared_ptr<BulletSettings> poolSettings[] = {settings->bulletDamageParticleSettings,
                                                               settings->bloodParticle, settings->bulletSettings};
    for (const tinystl::shared_ptr<BulletSettings>& kind : poolSettings)
    {
        if (const char* field = FirstBadValue(*kind))
        {
            Log(LogLevel::Error, "BulletSystem: the %s of bullet settings '%s' is not usable; the scene runs without bullets",
                field, kind->GetDbgName().c_str());
            return true;
        }
    }
    for (const tinystl::shared_ptr<BulletSettings>& kind : poolSettings)
    {
        BulletsVector pool;
        pool.settings = kind;
        if (kind->renderer)
        {
            pool.renderer = tinystl::make_shared<InstancedMeshRenderer>();
            pool.renderer->material = kind->renderer->material;
            pool.renderer->mesh = kind->renderer->mesh;
        }
        if (kind->light)
        {
            // The first copy proves the prefab and waits in the pool for the first projectile.
            tinystl::shared_ptr<GameObject> firstLight = InstantiateLight(kind->light);
            if (firstLight)
            {
                pool.light = kind->light;
                pool.lightsPool.push_back(firstLight);
            }
            else
                WarnUnusable("light prefab without a Light", kind->light);
        }
        bullets.push_back(pool);
    }

    holePrefab = settings->bulletHole;
    if (!Object::Instantiate(holePrefab))
    {
        WarnUnusable("bullet hole", settings->bulletHole);
        holePrefab = nullptr;
    }

    for (BulletsVector& pool : bullets)
        if (pool.renderer)
            pool.renderer->hasColor = true;
    const tinystl::shared_ptr<Scene> owner = GetScene();
    for (BulletsVector& pool : bullets)
        if (pool.renderer)
            pool.renderer->Init(owner);
    return true;
}

void BulletSystem::Update()
{
    for (BulletsVector& pool : bullets)
        UpdateBullets(pool);
}

void BulletSystem::Draw(const ICamera& camera)
{
    (void)camera;
    for (BulletsVector& pool : bullets)
        if (pool.renderer)
            DrawBullets(pool);
}

void BulletSystem::Term()
{
    for (BulletsVector& pool : bullets)
        if (pool.renderer)
            pool.renderer->Term();
}

void BulletSystem::CreateBullet(const ke::Vector3& pos, const ke::Vector3& velocity, const Color& color)
{
    CreateBullet(kPlayerBulletsPool, pos, velocity, color);
}

void BulletSystem::CreateBullet(int idx, const ke::Vector3& pos, const ke::Vector3& velocity, const Color& color)
{
    if (idx < 0 || idx >= int(bullets.size()))
        return;
    // A projectile that does not move has no direction; one that is not finite would poison the sweeps.
    const float speed = velocity.Length();
    if (!(speed > 0.0f) || !std::isfinite(speed) || !IsFinite(pos))
        return;

    BulletsVector& pool = bullets[size_t(idx)];
    if (pool.bullets.size() >= kMaxProjectilesPerPool)
    {
        if (!pool.fullReported)
            Log(LogLevel::Warning, "BulletSystem: pool %d of '%s' holds %zu projectiles; no more are made", idx,
                pool.settings->GetDbgName().c_str(), kMaxProjectilesPerPool);
        pool.fullReported = true;
        return;
    }
    pool.bullets.push_back(Bullet{pos, pos, velocity * (1.0f / speed), color, speed, pool.settings->lifeTime});
    if (!pool.light)
        return;

    tinystl::shared_ptr<GameObject> lightInstance;
    if (!pool.lightsPool.empty())
    {
        lightInstance = pool.lightsPool.back();
        pool.lightsPool.pop_back();
    }
    else
        lightInstance = InstantiateLight(pool.light);
    // A copy that failed leaves an empty slot: the projectile flies unlit.
    const tinystl::shared_ptr<Transform> transform = lightInstance ? lightInstance->transform() : nullptr;
    if (transform)
    {
        transform->teleportedThisFrame = true;
        transform->SetPosition(pos);
        lightInstance->GetComponent<Light>()->color = Color::Lerp(color, Colors::black, 0.2f);
        if (const tinystl::shared_ptr<Scene> owner = GetScene())
            owner->AddGameObject(lightInstance);
    }
    pool.lights.push_back(transform ? lightInstance : nullptr);
}

// The particles of one kind of hit: their colour ranges, and how their velocity is spread about
// the hit's (by a ball of spread times its speed) and then scaled.
struct BulletSystem::ParticleSpray
{
    float red[2];
    float green[2];
    float blue[2];
    float spread;
    float scale;
};

namespace
{
    constexpr BulletSystem::ParticleSpray kSparks{{0.3f, 0.5f}, {0.3f, 0.4f}, {0.3f, 0.4f}, 1.0f, 1.0f};
    constexpr BulletSystem::ParticleSpray kBlood{{0.4f, 0.5f}, {0.0f, 0.1f}, {0.0f, 0.1f}, 0.5f, 0.4f};

    // The pitch is drawn whether or not there is a clip or audio, so the sequence stays the same.
    void PlayHitSound(const tinystl::shared_ptr<AudioClip>& clip, const ke::Vector3& pos, float gain, float minPitch,
                      float maxPitch)
    {
        const float pitch = Random::Range(minPitch, maxPitch);
        AudioSystem* audio = AudioSystem::Get();
        if (audio && clip)
            audio->PlayOneShot(clip, pos, gain, pitch);
    }
}

void BulletSystem::SprayParticles(int pool, const ParticleSpray& spray, const ke::Vector3& pos, const ke::Vector3& velocity)
{
    // Range can return its upper end: the count stays within 3..9.
    const int count = std::min(int(Random::Range(3.0f, 10.0f)), 9);
    const float speed = velocity.Length();
    for (int i = 0; i < count; ++i)
    {
        const float r = Random::Range(spray.red[0], spray.red[1]);
        const float g = Random::Range(spray.green[0], spray.green[1]);
        const float b = Random::Range(spray.blue[0], spray.blue[1]);
        const ke::Vector3 offset = Random::InsideUnitSphere() * speed * spray.spread;
        CreateBullet(pool, pos, (velocity + offset) * spray.scale, Color(r, g, b, 1.0f));
    }
}

void BulletSystem::CreateDamageParticle(const ke::Vector3& pos, const ke::Vector3& velocity)
{
    if (bullets.empty())
        return;
    SprayParticles(kDamageParticlesPool, kSparks, pos, velocity);

    const tinystl::shared_ptr<Scene> current = SceneManager::GetCurrentScene();
    const tinystl::shared_ptr<GameObject> hole = holePrefab && current ? Object::Instantiate(holePrefab) : nullptr;
    const tinystl::shared_ptr<Transform> holeTransform = hole ? hole->transform() : nullptr;
    if (holeTransform)
    {
        holeTransform->SetPosition(pos);
        holeTransform->SetRotation(ke::Quaternion::FromMatrix(LookAlong(NormalizedOrSelf(velocity))));
        current->AddGameObject(hole);
    }
    PlayHitSound(settings ? settings->bulletHitSound : nullptr, pos, 1.0f, 0.8f, 1.2f);
}

void BulletSystem::CreateBloodParticle(const ke::Vector3& pos, const ke::Vector3& velocity)
{
    if (bullets.empty())
        return;
    SprayParticles(kBloodParticlesPool, kBlood, pos, velocity);
    PlayHitSound(settings ? settings->bulletEnemyHitSound : nullptr, pos, 0.25f, 0.9f, 1.1f);
}

void BulletSystem::RemoveAt(BulletsVector& pool, size_t index, Scene* owner)
{
    pool.bullets[index] = pool.bullets.back();
    pool.bullets.pop_back();
    if (!pool.light)
        return;
    tinystl::shared_ptr<GameObject>& light = pool.lights[index];
    if (light)
    {
        if (owner)
            owner->RemoveGameObject(light);
        pool.lightsPool.push_back(light);
    }
    light = pool.lights.back();
    pool.lights.pop_back();
}

void BulletSystem::RemoveExpired(BulletsVector& pool, Scene* owner)
{
    // From the back, so that each gap is filled with a projectile already checked.
    for (size_t i = pool.bullets.size(); i-- > 0;)
        if (pool.bullets[i].timeLeft <= 0.0f)
            RemoveAt(pool, i, owner);
}

void BulletSystem::OnHit(BulletsVector& pool, size_t index, const Physics::RaycastHit& hit)
{
    // Copied: the effects below may grow this very pool.
    Bullet& bullet = pool.bullets[index];
    bullet.timeLeft = hit.fraction * float(Time::deltaTime());
    const ke::Vector3 dir = bullet.dir;
    const ke::Vector3 movedPos = bullet.pos;
    const float speed = bullet.speed;
    const BulletSettings& kind = *pool.settings;

    bool hitCharacter = false;
    if (hit.rigidBody)
    {
        bool needImpulse = true;
        const tinystl::shared_ptr<GameObject> target = hit.rigidBody->gameObject();
        if (const tinystl::shared_ptr<Health> health = target ? target->GetComponent<Health>() : nullptr)
        {
            hitCharacter = true;
            // A target that is already dead is still damaged, but not pushed.
            needImpulse = health->amount > 0;
            health->DoDamage(kind.damage);
        }
        if (needImpulse)
            hit.rigidBody->ApplyLinearImpulse(dir * kind.impulse, movedPos);
    }

    if (hitCharacter)
    {
        CreateBloodParticle(hit.point, dir * speed);
        return;
    }
    // Half of the flight along the surface and half of the normal, at 0.7 of the bullet's speed.
    const ke::Vector3& n = hit.normal;
    const ke::Vector3 alongSurface = dir - n * ke::Vector3::DotProduct(n, dir);
    CreateDamageParticle(hit.point, ((alongSurface - n) * 0.5f + n) * speed * 0.7f);
}

void BulletSystem::UpdateBullets(BulletsVector& pool)
{
    const BulletSettings& kind = *pool.settings;
    const float dt = float(Time::deltaTime());
    const tinystl::shared_ptr<Scene> owner = pool.light ? GetScene() : nullptr;
    const float fall = kind.applyGravity ? kGravity * dt : 0.0f;

    if (!kind.hasColision)
    {
        // Lifetime, gravity and move of every projectile without a branch; the expired ones are
        // moved too and then removed from the back, which leaves the order one pass would.
        if (MoveAll(pool.bullets, dt, fall))
            RemoveExpired(pool, owner.get());
    }
    else
    {
        for (Bullet& bullet : pool.bullets)
            bullet.timeLeft -= dt;
        RemoveExpired(pool, owner.get());
        SweepBullets(pool, dt, fall);
    }

    // Lights follow the simulated position, not the drawn one.
    if (pool.light)
        for (size_t k = 0; k < pool.lights.size(); ++k)
            if (const tinystl::shared_ptr<Transform> transform = pool.lights[k] ? pool.lights[k]->transform() : nullptr)
                transform->SetPosition(pool.bullets[k].pos);
}

void BulletSystem::SweepBullets(BulletsVector& pool, float dt, float fall)
{
    const int collisionMask = Physics::GetLayerCollisionMask("playerBullet");
    const tinystl::shared_ptr<Scene> current = SceneManager::GetCurrentScene();
    const PhysicsWorld* world = current ? current->physicsWorld.get() : nullptr;
    const float radius = pool.settings->radius;
    // Projectiles that hits add to this pool wait for the next step; they are added in index order.
    const size_t count = pool.bullets.size();
    for (size_t i = 0; i < count; ++i)
    {
        Bullet& bullet = pool.bullets[i];
        bullet.dir.y -= fall / bullet.speed;
        bullet.prevPos = bullet.pos;
        bullet.pos += bullet.dir * bullet.speed * dt;
        if (!world)
            continue;
        const Ray ray(bullet.prevPos - bullet.dir * radius, NormalizedOrSelf(bullet.dir * 2.0f * radius));
        Physics::RaycastHit hit;
        if (world->SphereCast(hit, ray, radius, bullet.speed * dt + 2.0f * radius, collisionMask))
            OnHit(pool, i, hit);
    }
}

void BulletSystem::DrawBullets(BulletsVector& pool)
{
    // The instances are built here and swapped in, so that the list's storage is reused from
    // draw to draw (main thread only); the projectiles need no instance ids.
    static ke::vector<InstancedMeshRenderer::InstanceInfo> instances;
    InstancedMeshRenderer& renderer = *pool.renderer;
    const BulletSettings& kind = *pool.settings;
    renderer.Clear();
    instances.clear();
    const float scaleMult = kind.radius * 2.0f;
    const float timeLeftToScaleMult = kind.lifeTime > 0.0f ? 1.0f / kind.lifeTime : 0.0f;
    const float interpolationT = float(Time::getRenderInterpolationFactor());
    const float drawnTime = float(Time::deltaTime()) * interpolationT;
    const float t = std::clamp(interpolationT, 0.0f, 1.0f);
    for (const Bullet& bullet : pool.bullets)
    {
        // A projectile that hit something this step goes once the drawn moment passes the hit.
        if (drawnTime > bullet.timeLeft)
            continue;
        const float scale = kind.lifeTimeToScale ? timeLeftToScaleMult * bullet.timeLeft * scaleMult : scaleMult;
        const ke::Vector3 size{scale, scale, scale * std::max(1.0f, bullet.speed / kStretchSpeed)};
        const ke::Vector3 position = bullet.prevPos + (bullet.pos - bullet.prevPos) * t;
        const ke::Matrix4 matrix = ke::Matrix4::Transform(position, LookAlong(bullet.dir), size);
        instances.push_back(InstancedMeshRenderer::InstanceInfo{ke::Matrix4::ToAffineTransform(matrix), bullet.color});
    }
    renderer.SetInstances(std::move(instances));
}
