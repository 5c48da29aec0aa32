#pragma once
// Fixtures of the light and camera tests: scenes and placed game objects built in code.

#include <string>
#include <TINYSTL/shared_ptr.h>
#include "TestSupport.h"
#include "KEngine/GameObject.h"
#include "KEngine/Scene.h"

namespace render_scene_test
{
    tinystl::shared_ptr<Scene> MakeInitedScene(bool isEditMode = false);
    // An object with a Transform and the given tag.
    tinystl::shared_ptr<GameObject> MakePlacedObject(const char* tag = "");

    // Adds a new component of type C to a new placed object, then the object to the scene.
    template <class C>
    tinystl::shared_ptr<C> AddWithObject(Scene& scene, const char* tag = "")
    {
        tinystl::shared_ptr<GameObject> go = MakePlacedObject(tag);
        tinystl::shared_ptr<C> component = tinystl::make_shared<C>();
        go->AddComponent(component);
        scene.AddGameObject(go);
        return component;
    }

    // The reflected fields of an object as YAML text.
    std::string SerializedText(const ReflectedTypeBase* type, const void* object);
}
