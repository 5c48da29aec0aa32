#pragma once
// Fixtures of the game UI tests: a headless engine whose current scene is built from UI objects
// in code, and helpers to find them and to draw the scene's UI by hand.

#include "KEngine/GameObject.h"
#include "KEngine/Scene.h"
#include "KEngine/UI/UIComponents.h"
#include "KEngine/UI/UISystem.h"

#include "InputTestSupport.h"

#include <string>

// A UI object tagged `tag` under `parent` (a root when empty).
tinystl::shared_ptr<GameObject> MakeUiObject(const char* tag, const tinystl::shared_ptr<GameObject>& parent = {});
tinystl::shared_ptr<UITransform> AddUiTransform(const tinystl::shared_ptr<GameObject>& object, ke::Vector2 pivotMin,
                                                ke::Vector2 pivotMax, ke::Vector2 offsetMin = {0.0f, 0.0f},
                                                ke::Vector2 offsetMax = {0.0f, 0.0f});

// A running headless engine whose current scene is a copy of the given one; the game view is
// width x height pixels at the window's top-left corner.
class UiEngine
{
public:
    UiEngine(const tinystl::shared_ptr<Scene>& scene, int width, int height);

    // The copy of the object tagged `tag` in the current scene.
    tinystl::shared_ptr<GameObject> Find(const char* tag) const;
    template <class T>
    tinystl::shared_ptr<T> Get(const char* tag) const
    {
        const tinystl::shared_ptr<GameObject> object = Find(tag);
        return object ? object->GetComponent<T>() : tinystl::shared_ptr<T>();
    }
    UISystemImpl& Ui() const;
    // Puts the scene input's mouse at window pixel (x, y) with the left button as given.
    void SetMouse(float x, float y, bool leftDown) const;
    // One UI draw into views 20 (screen) and 21 (3D), submitted as a frame of the layer.
    void Draw() const;
    // One main-loop tick with one fixed step (the components' updates).
    void Step();

    InputEngine input;
    tinystl::shared_ptr<Scene> scene;

private:
    int width;
    int height;
};
