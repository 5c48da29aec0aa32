/*
 * Forwards the engine's start-up, tick and shutdown calls to the scene manager, renderer, debug
 * UI, input and script profiler, which keeps their headers out of the main loop's code. The hooks
 * that need a renderer, scene manager, scene or debug text look it up on each call and do nothing
 * when it is absent, so a run without one of them still ticks.
 */
#include "KEngine/EngineHooks.h"

#include "KEngine/Input/Input.h"
#include "KEngine/Lua/LuaProfiler.h"
#include "KEngine/Render/Render.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"
#include "KEngine/UI/UIDebugTextSystem.h"

namespace EngineHooks
{
    void InstallScriptProfiler() { InitLuaProfiling(); }

    void RequestFirstScene(const ke::string& sceneName)
    {
        // An empty name asks for an empty scene.
        SceneManager::LoadScene(SceneManager::LoadSceneParams(sceneName));
    }

    void UpdateCurrentScene()
    {
        // The local shared_ptr keeps the scene alive through its own Update, even if the current
        // scene is replaced meanwhile.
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
        // The game UI draws the on-screen debug text; a frame without it shows the lines here.
        UIDebugTextSystemImpl* debugText = static_cast<UIDebugTextSystemImpl*>(UIDebugTextSystem::Get());
        // Has to come before the renderer's EndDebugUiFrame, while the debug UI frame is still
        // open to take the lines.
        if (debugText && !debugText->WasDrawnThisFrame())
            debugText->DrawOverlay(nullptr);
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
        return Input::GetQuit();
    }

    void DebugText(const ke::string& text)
    {
        if (UIDebugTextSystem* debugText = UIDebugTextSystem::Get())
            debugText->AddText(ke::string_view(text.c_str(), text.size()));
    }
}
