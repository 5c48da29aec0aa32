#pragma once
// Hit points of everything that can be hurt. No per-tick work: owners read it, and every kind of
// damage goes through DoDamage. The stored `amount` is the maximum: OnEnable takes it as such.
// Invariant: 0 <= amount <= maxAmount once enabled.

#include "KEngine/Component.h"
#include "KEngine/Reflect.h"

class Health : public Component
{
    KE_REFLECTED_OBJECT()

public:
    int32_t GetAmount() const { return amount; }
    int32_t GetMaxAmount() const { return maxAmount; }
    bool IsDead() const { return amount <= 0; }
    float GetLastDamageTime() const { return lastDamageTime; }
    void SetInvinsible(bool invinsible) { isInvinsible = invinsible; }

    // Clamped to [0, maxAmount]; works on invincible objects and leaves lastDamageTime alone.
    void DoHeal(int heal);
    // No effect while invincible. A negative damage heals; any damage records the scene time.
    void DoDamage(int damage);

    void OnEnable() override;

    int32_t maxAmount = 100;
    int32_t amount = 100;
    float lastDamageTime = -100.0f;
    bool isInvinsible = false;
};
