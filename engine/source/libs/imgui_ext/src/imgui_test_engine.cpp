/*
 * Runs an idle test engine beside a Dear ImGui context. Start installs three context hooks and a
 * worker thread; the hooks count frames and notice the context's shutdown, while the worker sleeps
 * until Stop wakes it. The hooks and the worker each hold a plain pointer to the engine, so Stop
 * has to detach both before the engine is deleted. The mutex guards only the stop flag, as the
 * worker touches no other engine data.
 */
#include "imgui_test_engine.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <condition_variable>
#include <mutex>
#include <thread>

struct ImGuiTestEngine
{
    ImGuiTestEngineIO io;
    ImGuiContext* uiContext = nullptr;
    // Zero means no hook is installed in that slot.
    ImGuiID hookIds[3] = {};
    int framesBegun = 0;
    int framesEnded = 0;

    std::thread worker;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopRequested = false;
};

namespace
{
    ImGuiTestEngine* EngineOf(ImGuiContextHook* hook)
    {
        return static_cast<ImGuiTestEngine*>(hook->UserData);
    }

    void OnNewFramePre(ImGuiContext*, ImGuiContextHook* hook)
    {
        EngineOf(hook)->framesBegun++;
    }

    void OnEndFramePost(ImGuiContext*, ImGuiContextHook* hook)
    {
        EngineOf(hook)->framesEnded++;
    }

    // The context goes away with its hooks: nothing is left to remove.
    void OnShutdown(ImGuiContext*, ImGuiContextHook* hook)
    {
        // The worker keeps waiting after this; a later Stop still joins it, but skips the hook
        // removal because uiContext is null.
        ImGuiTestEngine* engine = EngineOf(hook);
        engine->uiContext = nullptr;
        for (ImGuiID& id : engine->hookIds)
            id = 0;
    }

    ImGuiID AddHook(ImGuiTestEngine* engine, ImGuiContextHookType type, ImGuiContextHookCallback callback)
    {
        ImGuiContextHook hook;
        hook.Type = type;
        hook.Owner = 0;
        hook.Callback = callback;
        hook.UserData = engine;
        return ImGui::AddContextHook(engine->uiContext, &hook);
    }

    // No test can be queued, so the worker only waits for the stop.
    void WorkerMain(ImGuiTestEngine* engine)
    {
        std::unique_lock<std::mutex> lock(engine->mutex);
        // The predicate covers spurious wake-ups and a stop requested before the wait began.
        engine->wake.wait(lock, [engine] { return engine->stopRequested; });
    }
}

ImGuiTestEngine* ImGuiTestEngine_CreateContext()
{
    return new ImGuiTestEngine();
}

void ImGuiTestEngine_DestroyContext(ImGuiTestEngine* engine)
{
    if (!engine)
        return;
    ImGuiTestEngine_Stop(engine);
    delete engine;
}

ImGuiTestEngineIO& ImGuiTestEngine_GetIO(ImGuiTestEngine* engine)
{
    IM_ASSERT(engine != nullptr);
    return engine->io;
}

void ImGuiTestEngine_Start(ImGuiTestEngine* engine, ImGuiContext* uiContext)
{
    IM_ASSERT(engine != nullptr);
    // Needed before a restart: assigning to a std::thread that is still joinable ends the program.
    ImGuiTestEngine_Stop(engine);
    if (!uiContext)
        return;
    engine->uiContext = uiContext;
    engine->framesBegun = 0;
    engine->framesEnded = 0;
    engine->hookIds[0] = AddHook(engine, ImGuiContextHookType_NewFramePre, OnNewFramePre);
    engine->hookIds[1] = AddHook(engine, ImGuiContextHookType_EndFramePost, OnEndFramePost);
    engine->hookIds[2] = AddHook(engine, ImGuiContextHookType_Shutdown, OnShutdown);
    // No lock is needed, since Stop has joined the previous worker and the new one does not exist
    // yet.
    engine->stopRequested = false;
    engine->worker = std::thread(WorkerMain, engine);
}

void ImGuiTestEngine_Stop(ImGuiTestEngine* engine)
{
    if (!engine)
        return;
    // Tested apart from uiContext, because the worker outlives a context that was destroyed first.
    if (engine->worker.joinable())
    {
        {
            // Setting the flag under the lock keeps the wake-up from being missed. The lock is
            // released before join, because the worker must take the mutex again to leave its
            // wait.
            std::lock_guard<std::mutex> lock(engine->mutex);
            engine->stopRequested = true;
        }
        engine->wake.notify_all();
        engine->worker.join();
    }
    if (engine->uiContext)
    {
        for (ImGuiID& id : engine->hookIds)
        {
            if (id != 0)
                ImGui::RemoveContextHook(engine->uiContext, id);
            id = 0;
        }
    }
    engine->uiContext = nullptr;
}

ImGuiContext* ImGuiTestEngine_GetUiContext(const ImGuiTestEngine* engine)
{
    return engine ? engine->uiContext : nullptr;
}

// The count stays readable after a stop; only a start on a non-null context resets it.
int ImGuiTestEngine_GetFramesBegun(const ImGuiTestEngine* engine)
{
    return engine ? engine->framesBegun : 0;
}

int ImGuiTestEngine_GetFramesEnded(const ImGuiTestEngine* engine)
{
    return engine ? engine->framesEnded : 0;
}
