/*
 * Looks up a scene's system for SceneSystem::Get, going from component to scene to GetSystem, with
 * null for a missing component or scene.
 */
#include "KEngine/SceneSystem.h"

#include "KEngine/Component.h"
#include "KEngine/GameObject.h"
#include "KEngine/Scene.h"

void* scene_system_detail::FindInScene(const tinystl::shared_ptr<Scene>& scene, const ReflectedTypeBase* type)
{
    return scene ? scene->GetSystem(type) : nullptr;
}

void* scene_system_detail::FindForComponent(const Component* component, const ReflectedTypeBase* type)
{
    return component ? FindInScene(component->GetScene(), type) : nullptr;
}
