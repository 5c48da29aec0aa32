/*
 * Entry points that forward gravity and layer questions to the current scene's PhysicsWorld or to
 * the PhysicsSystem. Without a scene or world, reading gravity gives a default ke::Vector3 and
 * setting it does nothing.
 */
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

    struct LayerBits
    {
        int group = 0;
        int mask = 0;
    };

    // Both 0 without a physics system or for an unknown name.
    LayerBits LayerBitsOf(const ke::string& name)
    {
        // Starts at zero because GetGroupAndMask is skipped when there is no system.
        LayerBits bits;
        if (const PhysicsSystem* physics = PhysicsSystem::GetInternal())
            physics->GetGroupAndMask(name, bits.group, bits.mask);
        return bits;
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
    // The third runtime layer, index 2, has group 1 << 2 = 4.
    return LayerBitsOf(name).group;
}

int Physics::GetLayerCollisionMask(const ke::string& name)
{
    return LayerBitsOf(name).mask;
}
