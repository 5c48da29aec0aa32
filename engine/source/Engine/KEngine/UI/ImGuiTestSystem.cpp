/*
 * Creates, configures and starts the test engine on whichever Dear ImGui context is current when
 * Init runs, and takes it down again in Term.
 */
#include "KEngine/UI/ImGuiTestSystem.h"

#include <imgui.h>
#include <imgui_test_engine.h>
#include "KEngine/Config.h"

static SystemRegistrator<ImGuiTestSystem> imguiTestSystemRegistrator("ImGuiTestSystem");

bool ImGuiTestSystem::Init()
{
    engine = ImGuiTestEngine_CreateContext();
    ImGuiTestEngineIO& io = ImGuiTestEngine_GetIO(engine);
    io.ConfigSavedSettings = false;
    io.ConfigVerboseLevel = ImGuiTestVerboseLevel_Info;
    io.ConfigVerboseLevelOnError = ImGuiTestVerboseLevel_Debug;
    io.ConfigLogToTTY = true;
    io.ConfigLogToDebugger = true;
    io.ConfigBreakOnError = true;
    bool fastSpeed = false;
    // An absent key and a key set to false both give the cinematic speed; only a present, true key
    // gives the fast one.
    const bool hasKey = CfgTryGet(fastSpeedKey, fastSpeed);
    io.ConfigRunSpeed = hasKey && fastSpeed ? ImGuiTestRunSpeed_Fast : ImGuiTestRunSpeed_Cinematic;
    ImGuiTestEngine_Start(engine, ImGui::GetCurrentContext());
    return true;
}

void ImGuiTestSystem::Term()
{
    if (!engine)
        return;
    ImGuiTestEngine_Stop(engine);
    ImGuiTestEngine_DestroyContext(engine);
    engine = nullptr;
}
