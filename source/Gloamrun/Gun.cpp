/*
 * Turns the trigger state into pellets at a limited rate and keeps the ammunition count.
 * currentAmmo is the whole stock, loaded rounds included, and currentShotsInMagazine is the loaded
 * part. Each Update runs the timers first, then tests the trigger and stock, then fires and sets
 * the next wait. Reload only starts the magazine timer; the refill happens in Update when that
 * timer runs out.
 */
#include "Gloamrun/Gun.h"

#include "Gloamrun/BulletSystem.h"
#include "KEngine/Dbg.h"
#include "KEngine/KMath.h"
#include "KEngine/Logging.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/Scene.h"
#include "KEngine/TimeSystem.h"
#include "KEngine/Transform.h"

static TypeRegistrator gunTypeRegistrator(Gun::TypeOf());

namespace
{
    constexpr float minShotsPerSecond = 0.00001f;
    constexpr float cooldownWithoutRate = 100000.0f;
    // The cone is flattened vertically: a deviation up or down counts a fifth.
    constexpr float verticalSpreadDivisor = 5.0f;

    // One pellet's direction in the muzzle's space. Draws u1 (tilt) then u2 (roll).
    ke::Vector3 DrawPelletDirection(float spread, float spreadPow)
    {
        const float u1 = Random::Range(0.0f, 1.0f);
        // The spread is the full cone angle in degrees, so half of it is the largest tilt: spread
        // 10 with u1 = 1 tilts by 5 degrees. A spreadPow above 1 gathers pellets near the axis,
        // one below 1 pushes them outwards.
        const float tilt = Mathf::Pow(u1, spreadPow) * spread * 0.5f * Mathf::pi / 180.0f;
        const ke::Quaternion q1 = ke::Quaternion::FromEulerAngles(ke::Vector3(tilt, 0.0f, 0.0f));
        const float u2 = Random::Range(0.0f, 1.0f);
        const ke::Quaternion q2 = ke::Quaternion::FromAngleAxis(u2 * Mathf::pi2, ke::Vector3(0.0f, 0.0f, 1.0f));
        ke::Vector3 dir = (q2 * q1) * ke::Vector3(0.0f, 0.0f, 1.0f);
        // The vector is not normalised again, so pellets that deviate vertically fly slightly
        // slower than bulletSpeed.
        dir.y /= verticalSpreadDivisor;
        return dir;
    }
}

ReflectedTypeBase* Gun::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Gun>(staticType, "Gun", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<Gun, Object>(type);
        ReflectUtils::AddVar(type, "shootOnlyOnTrigger", &Gun::shootOnlyOnTrigger);
        ReflectUtils::AddVar(type, "shotsPerSecond", &Gun::shotsPerSecond);
        ReflectUtils::AddVar(type, "reloadingTime", &Gun::reloadingTime);
        ReflectUtils::AddVar(type, "shotsInMagazine", &Gun::shotsInMagazine);
        ReflectUtils::AddVar(type, "spread", &Gun::spread);
        ReflectUtils::AddVar(type, "spreadPow", &Gun::spreadPow);
        ReflectUtils::AddVar(type, "bulletSpeed", &Gun::bulletSpeed);
        ReflectUtils::AddVar(type, "bulletsInShot", &Gun::bulletsInShot);
        ReflectUtils::AddVar(type, "bulletColor", &Gun::bulletColor);
        ReflectUtils::AddVar(type, "ammo", &Gun::ammo);
    });
}

void Gun::OnAfterDeserializeCallback()
{
    currentShotsInMagazine = shotsInMagazine;
    currentAmmo = ammo < 0 ? unlimitedAmmo : ammo;
}

void Gun::AddAmmo(int32_t count)
{
    // Unlimited is absorbing: once either side is unlimited, no later count makes the stock finite
    // again.
    if (count == unlimitedAmmo || currentAmmo == unlimitedAmmo)
    {
        currentAmmo = unlimitedAmmo;
        return;
    }
    // Wide sum: a pick-up cannot wrap the count round; unlimitedAmmo stays the marker only.
    const int64_t sum = int64_t(currentAmmo) + count;
    // A negative count can take rounds away but stops at 0: 5 rounds plus -8 leaves 0.
    currentAmmo = int32_t(sum < 0 ? 0 : (sum >= unlimitedAmmo ? unlimitedAmmo - 1 : sum));
}

int32_t Gun::GetCurrentAmmoInMagazine() const
{
    // Without a reloading time the magazine plays no part, and the whole stock counts as loaded.
    return reloadingTime > 0.0f ? currentShotsInMagazine : currentAmmo;
}

int32_t Gun::GetCurrentAmmoNotInMagazine() const
{
    if (currentAmmo == unlimitedAmmo)
        return unlimitedAmmo;
    // With 30 rounds in all and 8 loaded, 22 are in reserve.
    return reloadingTime > 0.0f ? currentAmmo - currentShotsInMagazine : 0;
}

void Gun::Reload()
{
    if (currentShotsInMagazine >= shotsInMagazine)
        return;
    // A limited gun needs rounds in reserve to start reloading. A call during a reload starts the
    // wait over.
    if (currentAmmo == unlimitedAmmo || (reloadingTime > 0.0f && currentAmmo - currentShotsInMagazine > 0))
        magazineReloadingTimer = reloadingTime;
}

bool Gun::Update(const ke::Matrix4& spawn, const tinystl::shared_ptr<Scene>& scene)
{
    const float dt = static_cast<float>(Time::deltaTime());
    // Taken before the early returns, so a pull made during a wait is used up; a
    // shootOnlyOnTrigger gun then needs a release and a fresh pull.
    const bool rising = isTriggerPulled && !wasTriggerPulled;
    wasTriggerPulled = isTriggerPulled;

    if (magazineReloadingTimer > 0.0f)
    {
        magazineReloadingTimer -= dt;
        if (magazineReloadingTimer > 0.0f)
        {
            Dbg::Text(FormatString("Reloading: %d", static_cast<int>(magazineReloadingTimer)));
            return false;
        }
        // A finished reload also cancels the wait between shots, so the gun can fire in this same
        // call.
        bulletReloadingTimer = 0.0f;
        // The stock itself is unchanged by loading; with 4 rounds left and a magazine of 10, only
        // 4 are loaded.
        currentShotsInMagazine = currentAmmo < shotsInMagazine ? currentAmmo : shotsInMagazine;
    }
    else if (bulletReloadingTimer > 0.0f)
    {
        bulletReloadingTimer -= dt;
        if (bulletReloadingTimer > 0.0f)
            return false;
    }

    if (shootOnlyOnTrigger && !rising)
        return false;
    if (!isTriggerPulled || currentAmmo <= 0)
        return false;

    BulletSystem* bullets = scene ? SceneSystem<BulletSystem>::Get(scene) : nullptr;
    const ke::Vector3 muzzle = Mathf::GetPos(spawn);
    const ke::Quaternion muzzleRotation = Transform::RotationOf(spawn);
    for (int32_t i = 0; i < bulletsInShot; ++i)
    {
        const ke::Vector3 velocity = (muzzleRotation * DrawPelletDirection(spread, spreadPow)) * bulletSpeed;
        if (bullets)
            bullets->CreateBullet(muzzle, velocity, bulletColor);
        // Four shots per second give a wait of 0.25 s; a rate near zero gets a fixed long wait
        // instead of a division by zero.
        bulletReloadingTimer = shotsPerSecond > minShotsPerSecond ? 1.0f / shotsPerSecond : cooldownWithoutRate;
    }

    // One round is spent per shot, however many pellets it fires and even when there is no bullet
    // system to receive them.
    if (currentAmmo != unlimitedAmmo)
        currentAmmo -= 1;
    currentShotsInMagazine -= 1;
    // With a reloadingTime of 0 this starts no wait, and currentAmmo alone limits firing.
    if (currentShotsInMagazine <= 0)
        magazineReloadingTimer = reloadingTime;
    return true;
}
