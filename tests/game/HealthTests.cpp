// Health: clamped damage and healing, invincibility, the damage time, the maximum taken at enable.

#include "GameTestSupport.h"
#include "Gloamrun/Health.h"
#include "KEngine/TimeSystem.h"

namespace
{
    // The amount is written before the component is attached, because enabling takes the amount it
    // finds as the maximum.
    tinystl::shared_ptr<Health> AddHealth(Arena& arena, int32_t amount)
    {
        auto object = arena.AddObject({0.0f, 0.0f, 0.0f});
        auto health = tinystl::make_shared<Health>();
        health->amount = amount;
        object->AddComponent(health);
        arena.Step();
        return health;
    }
}

TEST_CASE("Damage and healing stay within 0 and the amount the component was enabled with")
{
    struct Case
    {
        const char* name;
        int32_t start;
        std::vector<int> damages;
        int32_t expected;
    };
    // Each row's damages are applied in order. In the last row the largest int takes 100 down to
    // 0, then the smallest int heals back to 100. Its negation does not fit in 32 bits, so it must
    // not simply be negated in that type.
    const std::vector<Case> cases = {
        {"30 on 100", 100, {30}, 70},
        {"500 on 100 stops at 0", 100, {500}, 0},
        {"-50 on 70 heals up to the maximum", 100, {30, -50}, 100},
        {"0 keeps the amount", 100, {0}, 100},
        {"the largest damage does not wrap", 100, {2147483647, -2147483647 - 1}, 100},
    };
    Arena arena;
    for (const Case& c : cases)
    {
        INFO(c.name);
        auto health = AddHealth(arena, c.start);
        CHECK(health->GetMaxAmount() == c.start);
        for (int damage : c.damages)
            health->DoDamage(damage);
        CHECK(health->GetAmount() == c.expected);
        CHECK(health->IsDead() == (c.expected <= 0));
    }
}

TEST_CASE("Damage records the scene time unless the health is invincible")
{
    Arena arena;
    auto health = AddHealth(arena, 100);
    arena.Step(30);
    const float now = float(SceneSystem<SceneTime>::Get(arena.scene)->time());
    REQUIRE(now > 0.0f);
    // The value before any damage lies far in the past, so a fresh object does not look as if it
    // had just been hit. Even a damage of 0 replaces it.
    CHECK(health->GetLastDamageTime() == -100.0f);
    health->DoDamage(0);
    CHECK(health->GetLastDamageTime() == now);

    // Time has to move on here, or a wrongly recorded hit would carry the same time as `now`.
    arena.Step(10);
    health->SetInvinsible(true);
    health->DoDamage(40);
    health->DoDamage(-40);
    CHECK(health->GetAmount() == 100);
    CHECK(health->GetLastDamageTime() == now);
    // Healing ignores invincibility.
    health->SetInvinsible(false);
    health->DoDamage(60);
    health->SetInvinsible(true);
    health->DoHeal(25);
    // 100 - 60 + 25 = 65.
    CHECK(health->GetAmount() == 65);
}

TEST_CASE("The amount loaded at enable is the maximum, and re-enabling a hurt object lowers it")
{
    Arena arena;
    auto health = AddHealth(arena, 250);
    health->DoDamage(100);
    health->DoHeal(1000);
    CHECK(health->GetAmount() == 250);
    health->DoHeal(-1000);
    CHECK(health->GetAmount() == 0);
    // Health itself allows healing from 0. The 80 reached here is what the re-enabling below takes
    // as the new maximum in place of 250.
    health->DoHeal(80);
    health->SetEnabled(false);
    health->SetEnabled(true);
    health->DoHeal(1000);
    CHECK(health->GetMaxAmount() == 80);
    CHECK(health->GetAmount() == 80);
}
