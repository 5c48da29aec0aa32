/*
 * Registers the component with reflection and changes hit points through one clamp, so healing and
 * damage both stay between 0 and the maximum taken on enable; damage alone checks invincibility
 * and stamps the scene time.
 */
#include "Gloamrun/Health.h"

#include "KEngine/SceneSystem.h"
#include "KEngine/TimeSystem.h"

static TypeRegistrator healthTypeRegistrator(Health::TypeOf());

ReflectedTypeBase* Health::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Health>(staticType, "Health", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<Health, Component>(type);
        type->AddAttribute<ComponentAttribute>(false, false);
        ReflectUtils::AddVar(type, "amount", &Health::amount);
    });
}

// Wide arithmetic: a damage near the int range cannot overflow.
static int32_t ClampedSum(int32_t amount, int64_t change, int32_t maxAmount)
{
    const int64_t sum = int64_t(amount) + change;
    return int32_t(sum < 0 ? 0 : (sum > maxAmount ? maxAmount : sum));
}

void Health::OnEnable()
{
    maxAmount = amount;
}

void Health::DoHeal(int heal)
{
    amount = ClampedSum(amount, heal, maxAmount);
}

void Health::DoDamage(int damage)
{
    if (isInvinsible)
        return;
    // Widened before the minus, because negating the lowest int would overflow. With amount 30 of
    // 100, a damage of 50 sums to -20 and gives 0.
    amount = ClampedSum(amount, -int64_t(damage), maxAmount);
    const SceneTime* sceneTime = SceneSystem<SceneTime>::Get(this);
    lastDamageTime = sceneTime ? static_cast<float>(sceneTime->time()) : 0.0f;
}
