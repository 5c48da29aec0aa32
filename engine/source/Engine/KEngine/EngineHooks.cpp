#include "KEngine/EngineHooks.h"

#include "KEngine/Render/Render.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"

namespace EngineHooks
{
    void InstallScriptProfiler() {}

    void RequestFirstScene(const ke::string& sceneName)
    {
        // An empty name asks for an empty scene.
        SceneManager::LoadScene(SceneManager::LoadSceneParams(sceneName));
    }

    void UpdateCurrentScene()
    {
        if (tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene())
            scene->Update();
    }

    void PreTermScenes()
    {
        if (SceneManager* manager = SceneManager::Get())
            manager->PreTerm();
    }

    void BeginDebugUiFrame()
    {
        if (Render* render = Render::Get())
            render->BeginDebugUiFrame();
    }

    void EndDebugUiFrame()
    {
        if (Render* render = Render::Get())
            render->EndDebugUiFrame();
    }

    void RenderBeginFrame()
    {
        if (Render* render = Render::Get())
            render->BeginFrame();
    }

    void RenderDrawMain()
    {
        if (Render* render = Render::Get())
            render->DrawMain();
    }

    void RenderSubmitFrame()
    {
        if (Render* render = Render::Get())
            render->SubmitFrame();
    }

    bool InputQuitRequested()
    {
        return false;
    }

    void DebugText(const ke::string& text)
    {
        (void)text;
    }
}
