#pragma once
// One weapon. Templates are stored assets and never fire; the player fires its own copy, made with
// Object::Instantiate, which also carries the live state (trigger, timers, ammo left).
//
// A copy is reloading (magazineReloadingTimer > 0, cannot fire), cooling down between shots
// (bulletReloadingTimer > 0) or ready, tested in that order by Update. `currentAmmo` equal to
// unlimitedAmmo never decreases.
//
// Random draws of one shot, in this order: per pellet u1 (tilt) then u2 (roll).

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Color.h"
#include "KEngine/Math/Matrix.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"

class Scene;

class Gun : public Object, public IOnAfterDeserializeCallback
{
    KE_REFLECTED_OBJECT()

public:
    static constexpr int32_t unlimitedAmmo = 2147483647;

    bool isTriggerPulled = false;
    bool wasTriggerPulled = false;
    int32_t currentShotsInMagazine = 0;
    float bulletReloadingTimer = 0.0f;
    float magazineReloadingTimer = 0.0f;
    int32_t currentAmmo = 0;

    // Fire only on the tick the trigger goes down.
    bool shootOnlyOnTrigger = false;
    float shotsPerSecond = 1.0f;
    // 0: the gun has no magazine.
    float reloadingTime = 0.0f;
    int32_t shotsInMagazine = 1;
    // Full cone angle in degrees; spreadPow above 1 bunches pellets towards the centre.
    float spread = 0.0f;
    float spreadPow = 1.0f;
    float bulletSpeed = 1.0f;
    int32_t bulletsInShot = 1;
    Color bulletColor{1.0f, 1.0f, 1.0f, 1.0f};
    // Ammo of a fresh copy and of every further pick-up; negative means unlimited.
    int32_t ammo = unlimitedAmmo;

    // Fills the magazine and the ammo from `ammo`; runs after every load or copy.
    void OnAfterDeserializeCallback() override;

    // Advances the timers and fires from `spawn` (translation: muzzle; local +z: direction) into
    // the scene's BulletSystem; true when a shot was fired.
    bool Update(const ke::Matrix4& spawn, const tinystl::shared_ptr<Scene>& scene);
    // Starts a magazine reload when the magazine is not full and a reload can refill it.
    void Reload();

    void PullTrigger() { isTriggerPulled = true; }
    void ReleaseTrigger() { isTriggerPulled = false; }
    const Color& GetBulletColor() const { return bulletColor; }
    bool HasAmmo() const { return currentAmmo > 0; }
    int32_t GetInitialAmmo() const { return ammo; }
    int32_t GetCurrentAmmo() const { return currentAmmo; }
    void AddAmmo(int32_t count);

    // The HUD's two counters; unlimitedAmmo stands for "∞".
    int32_t GetCurrentAmmoInMagazine() const;
    int32_t GetCurrentAmmoNotInMagazine() const;
};
