/*
 * Builds UI objects in code and runs them in a headless engine that a test advances by hand. The
 * constructor loads the scene, ticks once and then holds on to the current scene, which the
 * lookups, the mouse and the draw all go through. A test typically sets the mouse, draws and then
 * steps, reading results by tag in between.
 */
#include "UiTestSupport.h"

#include "KEngine/Input/SceneInput.h"
#include "KEngine/Render/Render.h"
#include "KEngine/SceneManager.h"

#include <kgfx/kgfx.h>

tinystl::shared_ptr<GameObject> MakeUiObject(const char* tag, const tinystl::shared_ptr<GameObject>& parent)
{
    tinystl::shared_ptr<GameObject> object = tinystl::make_shared<GameObject>();
    object->tag = tag;
    if (parent)
        object->SetParent(parent);
    return object;
}

tinystl::shared_ptr<UITransform> AddUiTransform(const tinystl::shared_ptr<GameObject>& object, ke::Vector2 pivotMin,
                                                ke::Vector2 pivotMax, ke::Vector2 offsetMin, ke::Vector2 offsetMax)
{
    tinystl::shared_ptr<UITransform> transform = tinystl::make_shared<UITransform>();
    transform->pivotMin = pivotMin;
    transform->pivotMax = pivotMax;
    transform->offsetMin = offsetMin;
    transform->offsetMax = offsetMax;
    object->AddComponent(transform);
    return transform;
}

UiEngine::UiEngine(const tinystl::shared_ptr<Scene>& given, int viewWidth, int viewHeight)
    : width(viewWidth), height(viewHeight)
{
    SceneManager::LoadScene(SceneManager::LoadSceneParams(given));
    // The tick comes between the load and the read of the current scene; without a scene the test
    // ends here.
    input.Tick(1);
    scene = SceneManager::GetCurrentScene();
    REQUIRE(scene);
}

tinystl::shared_ptr<GameObject> UiEngine::Find(const char* tag) const
{
    return scene->FindGameObjectByTag(ke::string(tag));
}

UISystemImpl& UiEngine::Ui() const
{
    UISystem* ui = SceneSystem<UISystem>::Get(scene);
    REQUIRE(ui != nullptr);
    return static_cast<UISystemImpl&>(*ui);
}

void UiEngine::SetMouse(float x, float y, bool leftDown) const
{
    SceneInput* sceneInput = SceneSystem<SceneInput>::Get(scene);
    REQUIRE(sceneInput != nullptr);
    sceneInput->inputsState->mousePos = ke::Vector2(x, y);
    // Replaces the whole button state, so other buttons count as up.
    sceneInput->inputsState->mouseState = leftDown ? mouseMaskLeft : 0;
}

void UiEngine::Draw() const
{
    // The renderer leaves the game view where the last frame put it; the UI reads it here.
    Render* render = Render::Get();
    REQUIRE(render != nullptr);
    // With the view at the origin, window pixels and view pixels are the same.
    render->gameViewMin = ke::Vector2Int(0, 0);
    render->gameViewMax = ke::Vector2Int(width, height);
    Ui().DrawTo(20, 21);
    kgfx::frame();
}

void UiEngine::Step()
{
    input.Tick(1);
}
