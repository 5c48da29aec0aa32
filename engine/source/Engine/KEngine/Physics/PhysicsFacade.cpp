#include "KEngine/Physics/PhysicsSystem.h"
#include "KEngine/Physics/PhysicsWorld.h"
#include "KEngine/Physics/RigidBody.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"

namespace
{
    PhysicsWorld* CurrentWorld()
    {
        const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
        return scene ? scene->physicsWorld.get() : nullptr;
    }
}

ke::Vector3 Physics::GetGravity()
{
    const PhysicsWorld* world = CurrentWorld();
    return world ? world->GetGravity() : ke::Vector3();
}

void Physics::SetGravity(const ke::Vector3& gravity)
{
    if (PhysicsWorld* world = CurrentWorld())
        world->SetGravity(gravity);
}

int Physics::GetLayerAsMask(const ke::string& name)
{
    int group = 0, mask = 0;
    if (const PhysicsSystem* physics = PhysicsSystem::GetInternal())
        physics->GetGroupAndMask(name, group, mask);
    return group;
}

int Physics::GetLayerCollisionMask(const ke::string& name)
{
    int group = 0, mask = 0;
    if (const PhysicsSystem* physics = PhysicsSystem::GetInternal())
        physics->GetGroupAndMask(name, group, mask);
    return mask;
}
