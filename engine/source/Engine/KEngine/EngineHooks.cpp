#include "KEngine/EngineHooks.h"

namespace EngineHooks
{
    void InstallScriptProfiler() {}

    void RequestFirstScene(const ke::string& sceneName)
    {
        (void)sceneName;
    }

    void UpdateCurrentScene() {}

    void PreTermScenes() {}

    void BeginDebugUiFrame() {}

    void EndDebugUiFrame() {}

    void RenderBeginFrame() {}

    void RenderDrawMain() {}

    void RenderSubmitFrame() {}

    bool InputQuitRequested()
    {
        return false;
    }

    void DebugText(const ke::string& text)
    {
        (void)text;
    }
}
