/*
 * Caps the number of live decals per name by fading out surplus ones. OnEnable appends the limiter
 * to its name's list and may call StartDestruction on an earlier entry. That call switches the
 * component off and on so that OnEnable turns its updates on, and Update then lowers the alphas
 * until the game object is removed. The insideStartDestruction flag keeps this restart from
 * touching the list.
 */
#include "KEngine/Render/DecalAmountLimiter.h"

#include <algorithm>
#include "KEngine/GameObject.h"
#include "KEngine/Render/Decal.h"
#include "KEngine/Scene.h"
#include "KEngine/TimeSystem.h"

namespace
{
    // f on the Decal of the object and of each direct child, where present.
    template <class F>
    void ForEachDecal(const tinystl::shared_ptr<GameObject>& object, F&& f)
    {
        // Goes one level deep: decals on grandchildren are neither measured nor faded.
        if (!object)
            return;
        if (const tinystl::shared_ptr<Decal> decal = object->GetComponent<Decal>())
            f(*decal);
        for (const tinystl::shared_ptr<GameObject>& child : object->GetDirectChildren())
            if (const tinystl::shared_ptr<Decal> decal = child->GetComponent<Decal>())
                f(*decal);
    }
}

ReflectedTypeBase* DecalAmountLimiterSystem::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<DecalAmountLimiterSystem>(staticType, "DecalAmountLimiterSystem",
                                                                [](ReflectedTypeBase*) {});
}

ReflectedTypeBase* DecalAmountLimiter::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    // The fade progress (timeSpent, originalAlpha and the two flags) is runtime state and is not
    // described.
    return ReflectUtils::DescribeType<DecalAmountLimiter>(staticType, "DecalAmountLimiter", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<DecalAmountLimiter, Component>(t);
        t->AddAttribute<ComponentAttribute>(false, true);
        ReflectUtils::AddVar(t, "fadeDuration", &DecalAmountLimiter::fadeDuration);
        ReflectUtils::AddVar(t, "decalTypeName", &DecalAmountLimiter::decalTypeName);
    });
}

void DecalAmountLimiter::OnEnable()
{
    // Runs before the early return below, because clearing IGNORE_UPDATE is what the restart in
    // StartDestruction is for.
    SetFlags(destructionActivated ? FLAGS(GetFlags() & ~IGNORE_UPDATE) : FLAGS(GetFlags() | IGNORE_UPDATE));
    // The limiter is still listed during the restart; going on would add it twice and change the
    // list while another limiter's OnEnable holds a reference to it.
    if (insideStartDestruction)
        return;
    DecalAmountLimiterSystem* system = SceneSystem<DecalAmountLimiterSystem>::Get(this);
    if (!system)
        return;
    ke::vector<DecalAmountLimiter*>& list = system->limiters[decalTypeName];
    list.push_back(this);
    if (list.size() <= DecalAmountLimiterSystem::maxPerName)
        return;
    // With 51 entries the index is 51 - 50 = 1, with 52 it is 2. Fading limiters still count, so
    // the index moves past them as more are enabled, and an entry that already fades is left
    // alone.
    DecalAmountLimiter* oldest = list[list.size() - DecalAmountLimiterSystem::maxPerName];
    if (!oldest->destructionActivated)
        oldest->StartDestruction();
}

void DecalAmountLimiter::OnDisable()
{
    if (insideStartDestruction)
        return;
    DecalAmountLimiterSystem* system = SceneSystem<DecalAmountLimiterSystem>::Get(this);
    if (!system)
        return;
    // Looks under the current decalTypeName, so the name must not change while the limiter is
    // enabled, or its raw pointer would stay in the old list.
    auto found = system->limiters.find(decalTypeName);
    if (found == system->limiters.end())
        return;
    ke::vector<DecalAmountLimiter*>& list = found->second;
    DecalAmountLimiter** entry = std::find(list.begin(), list.end(), this);
    if (entry != list.end())
        list.erase(entry);
}

void DecalAmountLimiter::StartDestruction()
{
    insideStartDestruction = true;
    // Must be set before the restart, as OnEnable reads it to decide whether updates run.
    destructionActivated = true;
    // Takes the lowest alpha, at most 1, as the common start of the fade: decals at 0.8 and 0.5
    // give 0.5, and both fade from there.
    ForEachDecal(gameObject(), [this](Decal& decal) { originalAlpha = std::min(originalAlpha, decal.alpha); });
    SetEnabled(false);
    SetEnabled(true);
    insideStartDestruction = false;
}

void DecalAmountLimiter::Update()
{
    const SceneTime* time = SceneSystem<SceneTime>::Get(this);
    // Without a SceneTime the fade stands still, unless fadeDuration is 0 or less.
    timeSpent += time ? float(time->deltaTime()) : 0.0f;
    // After 2 of 5 seconds fade is 1 - 2 / 5 = 0.6, so an originalAlpha of 0.5 gives 0.3. A
    // duration of 0 or less skips the division and goes straight to 0.
    const float fade = fadeDuration > 0.0f ? 1.0f - timeSpent / fadeDuration : 0.0f;
    // Computed from originalAlpha rather than the current alpha, so that the steps do not
    // compound. In the last step fade can fall below 0, which counts as not drawn.
    ForEachDecal(gameObject(), [this, fade](Decal& decal) { decal.alpha = fade * originalAlpha; });
    if (timeSpent > fadeDuration || fadeDuration <= 0.0f)
    {
        const tinystl::shared_ptr<Scene> scene = GetScene();
        // Stays the last action, since the object that owns this component is being removed.
        if (scene)
            scene->RemoveGameObject(gameObject());
    }
}
