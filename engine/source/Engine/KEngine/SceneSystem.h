#pragma once
// Finding a scene's system of a class: from the scene, or from a component of one of the scene's
// game objects. SceneSystemBase and the registrators are in System.h; the scene creates one
// instance of each registered scene system in Scene::Init and owns it until Scene::Term.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/System.h"

class Scene;
class Component;

namespace scene_system_detail
{
    // The scene system stored under `type` in the scene of the component's game object, or null.
    void* FindForComponent(const Component* component, const ReflectedTypeBase* type);
    void* FindInScene(const tinystl::shared_ptr<Scene>& scene, const ReflectedTypeBase* type);
}

template <typename T>
class SceneSystem : public SceneSystemBase
{
public:
    // Null when the component, its game object or its scene is gone.
    static T* Get(const Component* component)
    {
        return static_cast<T*>(scene_system_detail::FindForComponent(component, T::TypeOf()));
    }
    static T* Get(const tinystl::shared_ptr<Scene>& scene)
    {
        return static_cast<T*>(scene_system_detail::FindInScene(scene, T::TypeOf()));
    }
};
