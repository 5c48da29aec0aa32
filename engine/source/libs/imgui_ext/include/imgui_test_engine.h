#pragma once
// A Dear ImGui test engine context: its configuration, and an idle run on a Dear ImGui context.
//
// Started on a context, it installs context hooks that see every frame of that context and starts
// its worker thread, which waits for queued tests; stopping removes the hooks and joins the
// thread. Nothing here queues tests. All calls belong on the thread that runs the Dear ImGui frames.
// When the Dear ImGui context is destroyed first, the engine lets go of it on the context's
// shutdown hook, so a later stop or destroy is still safe.

struct ImGuiContext;
struct ImGuiTestEngine;

enum ImGuiTestVerboseLevel_
{
    ImGuiTestVerboseLevel_Silent = 0,
    ImGuiTestVerboseLevel_Error = 1,
    ImGuiTestVerboseLevel_Warning = 2,
    ImGuiTestVerboseLevel_Info = 3,
    ImGuiTestVerboseLevel_Debug = 4,
    ImGuiTestVerboseLevel_Trace = 5,
    ImGuiTestVerboseLevel_COUNT = 6,
};
typedef int ImGuiTestVerboseLevel;

enum ImGuiTestRunSpeed_
{
    ImGuiTestRunSpeed_Fast = 0,       // as fast as the frames come
    ImGuiTestRunSpeed_Normal = 1,     // with pauses a user can follow
    ImGuiTestRunSpeed_Cinematic = 2,  // slowed further, for watching or recording
    ImGuiTestRunSpeed_COUNT = 3,
};
typedef int ImGuiTestRunSpeed;

struct ImGuiTestEngineIO
{
    bool ConfigSavedSettings = true;  // load and save the test engine's own settings
    ImGuiTestRunSpeed ConfigRunSpeed = ImGuiTestRunSpeed_Fast;
    ImGuiTestVerboseLevel ConfigVerboseLevel = ImGuiTestVerboseLevel_Warning;
    ImGuiTestVerboseLevel ConfigVerboseLevelOnError = ImGuiTestVerboseLevel_Info;
    bool ConfigLogToTTY = false;
    bool ConfigLogToDebugger = false;
    bool ConfigBreakOnError = false;
};

ImGuiTestEngine* ImGuiTestEngine_CreateContext();
// Stops the engine first when it runs. Null is allowed.
void ImGuiTestEngine_DestroyContext(ImGuiTestEngine* engine);
ImGuiTestEngineIO& ImGuiTestEngine_GetIO(ImGuiTestEngine* engine);

// Hooks into `uiContext` and starts the worker thread. A running engine is stopped first; a null
// context starts nothing.
void ImGuiTestEngine_Start(ImGuiTestEngine* engine, ImGuiContext* uiContext);
// Removes the hooks and joins the worker thread; nothing when not started.
void ImGuiTestEngine_Stop(ImGuiTestEngine* engine);

// The context the engine runs on (null when stopped or when that context was destroyed), and the
// number of frames of it the engine has seen begin and end since its start.
ImGuiContext* ImGuiTestEngine_GetUiContext(const ImGuiTestEngine* engine);
int ImGuiTestEngine_GetFramesBegun(const ImGuiTestEngine* engine);
int ImGuiTestEngine_GetFramesEnded(const ImGuiTestEngine* engine);
