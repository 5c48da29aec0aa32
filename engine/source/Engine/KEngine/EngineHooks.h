#pragma once
// Where the engine's start-up, tick and shutdown call into subsystems that arrive later
// (scenes from assets, rendering, the debug UI, input, scripting). Each hook is empty until its
// subsystem lands; the call sites stay as they are.

#include "KEngine/Types/String.h"

namespace EngineHooks
{
    // Scripting: the script profiler's symbol resolver.
    void InstallScriptProfiler();
    // Scene manager: records the request for the first scene; it loads in the first fixed step.
    void RequestFirstScene(const ke::string& sceneName);
    // Scene manager: the current scene's Update after the systems' Update of a fixed step.
    void UpdateCurrentScene();
    // Scene manager: unloads the current scene before the systems terminate.
    void PreTermScenes();
    // Debug UI: the Dear ImGui frame around the tick.
    void BeginDebugUiFrame();
    void EndDebugUiFrame();
    // Rendering: the frame begin, the main draw and the hand-over of the frame.
    void RenderBeginFrame();
    void RenderDrawMain();
    void RenderSubmitFrame();
    // Input: the window's quit request of this tick.
    bool InputQuitRequested();
    // On-screen debug text: one line for the current phase's text list.
    void DebugText(const ke::string& text);
}
