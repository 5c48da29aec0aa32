#pragma once
// Keeps the scene's corpses in the order they died and, every fixed step, removes the oldest from
// the current scene so that at most maxCorpsesCount remain. The list holds the corpses alive until
// they leave it.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Reflect.h"
#include "KEngine/SceneSystem.h"
#include "KEngine/Types/Vector.h"

class GameObject;

class CorpseRemoveSystem : public SceneSystem<CorpseRemoveSystem>
{
public:
    const int32_t maxCorpsesCount = 100;
    // Oldest first; a dying zombie appends its game object.
    ke::vector<tinystl::shared_ptr<GameObject>> corpses;

    void Update() override;

    ReflectedTypeBase* GetType() override { return TypeOf(); }
    static ReflectedTypeBase* TypeOf();
};
