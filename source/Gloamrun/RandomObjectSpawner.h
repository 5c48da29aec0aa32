#pragma once
// A weighted drop table kept as an asset: Spawn places one prefab, chosen with probability
// proportional to its weight, at a position in a scene. An entry without a prefab is a chance of
// dropping nothing. Each call draws the shared random generator once, or not at all when the
// table is empty or its total weight is at most 1e-5.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Math/Vector.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/Types/Vector.h"

class GameObject;
class Scene;

struct PrefabWithWeight
{
    // Null drops nothing.
    tinystl::shared_ptr<GameObject> prefab;
    // Relative chance; its sign is not checked.
    float weight = 0.0f;

    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() const { return TypeOf(); }
};

class RandomObjectSpawner : public Object
{
    KE_REFLECTED_OBJECT()

public:
    // The cumulative walk follows this order.
    ke::vector<PrefabWithWeight> availableObjects;

    void Spawn(const tinystl::shared_ptr<Scene>& scene, ke::Vector3 position);
    // The entry the draw t in [0, total weight] falls on: the first whose running total reaches
    // t, the last when rounding leaves none. The list must not be empty.
    const PrefabWithWeight& Choose(float t) const;
};
