/*
 * Picks one entry of a weighted list at random and places a copy of its prefab in a scene. Spawn
 * sums the weights, draws a number up to that sum and hands it to Choose, which walks the list in
 * the same order until its running total reaches the draw. The weights need not add up to 1.
 */
#include "Gloamrun/RandomObjectSpawner.h"

#include "KEngine/GameObject.h"
#include "KEngine/KMath.h"
#include "KEngine/Scene.h"
#include "KEngine/Transform.h"

#include <cassert>

static TypeRegistrator prefabWithWeightTypeRegistrator(PrefabWithWeight::TypeOf());
static TypeRegistrator randomObjectSpawnerTypeRegistrator(RandomObjectSpawner::TypeOf());

ReflectedTypeBase* PrefabWithWeight::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<PrefabWithWeight>(staticType, "PrefabWithWeight", [](ReflectedTypeBase* type) {
        ReflectUtils::AddVar(type, "prefab", &PrefabWithWeight::prefab);
        ReflectUtils::AddVar(type, "weight", &PrefabWithWeight::weight);
    });
}

ReflectedTypeBase* RandomObjectSpawner::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<RandomObjectSpawner>(staticType, "RandomObjectSpawner", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<RandomObjectSpawner, Object>(type);
        ReflectUtils::AddVar(type, "availableObjects", &RandomObjectSpawner::availableObjects);
    });
}

const PrefabWithWeight& RandomObjectSpawner::Choose(float t) const
{
    assert(!availableObjects.empty());
    float runningTotal = 0.0f;
    for (const PrefabWithWeight& entry : availableObjects)
    {
        // With weights 1, 3 and 6 and t = 3.5, the total goes 1, then 4, and the second entry is
        // returned.
        runningTotal += entry.weight;
        if (runningTotal >= t)
            return entry;
    }
    return availableObjects.back();
}

void RandomObjectSpawner::Spawn(const tinystl::shared_ptr<Scene>& scene, ke::Vector3 position)
{
    if (availableObjects.empty())
        return;
    float totalWeight = 0.0f;
    for (const PrefabWithWeight& entry : availableObjects)
        totalWeight += entry.weight;
    // Written as a negation so that a NaN total is rejected too.
    if (!(totalWeight > 1e-05f))
        return;

    const PrefabWithWeight& chosen = Choose(Random::Range(0.0f, totalWeight));
    if (!chosen.prefab || !scene)
        return;
    // A prefab that does not copy drops nothing.
    const tinystl::shared_ptr<GameObject> spawned = Object::Instantiate(chosen.prefab);
    if (!spawned)
        return;
    // Positioned before it joins the scene, so the scene does not receive it at the prefab's own
    // position.
    if (const tinystl::shared_ptr<Transform> transform = spawned->transform())
        transform->SetPosition(position);
    scene->AddGameObject(spawned);
}
