/*
 * Runs one engine from start-up through its ticks to shutdown. Init brings up configuration,
 * libraries and systems in that order, and Term takes them down in reverse. A tick moves the
 * render clock forward, runs fixed steps until the simulation has caught up, then renders once and
 * submits the frame.
 */
#include "KEngine/EngineImpl.h"

#include "KEngine/Cmd.h"
#include "KEngine/Engine.h"
#include "KEngine/EngineHooks.h"
#include "KEngine/Profiler.h"
#include "KEngine/TimeSystem.h"
#include "KEngine/YamlErrors.h"

#include <SDL.h>

#include <sys/stat.h>
#include <thread>

namespace
{
    constexpr int maxFixedStepsPerTick = 100;
    constexpr const char* captureFile = "temp/optickCapture.txt";

    bool captureInProgress = false;

    void BeginProfilerFrame()
    {
        kprof::RegisterThread("MainThread");
        kprof::NextFrame();
        TinyProfilerFrame();
    }
}

// Headless runs: a failed assertion is logged and ignored from then on; any thread may call it.
SDL_AssertState LogFailedAssertion(const SDL_AssertData* data, void* userData)
{
    (void)userData;
    Log(LogLevel::Error, "Assert '%s' failed at file %s:%d in function '%s'.", data->condition, data->filename,
        data->linenum, data->function);
    return SDL_ASSERTION_ALWAYS_IGNORE;
}

bool EngineImpl::Init(int argc, const char** argv)
{
    if (initCalled)
    {
        Log(LogLevel::Error, "Engine::Init called twice");
        return false;
    }
    BeginProfilerFrame();
    EngineHooks::InstallScriptProfiler();
    KPROFILE_SCOPE("Init");
    Log(LogLevel::Log, "Engine Init started");
    // Set before the steps that can fail: Term refuses to run without it, and Engine::Initialize
    // relies on Term to clean up after a failed Init.
    initCalled = true;
    logHandlers.push_back(&logger);
    InstallYamlErrorHook();

    if (!config.Init(argc, argv))
    {
        return false;
    }
    if (CfgGet<bool>("headless", false))
    {
        // Needs the configuration, and comes before the libraries start so that their assertions
        // are already logged.
        SDL_SetAssertionHandler(LogFailedAssertion, nullptr);
    }
    if (!libs.Init())
    {
        return false;
    }
    if (!systemsManager.Init())
    {
        return false;
    }
    if (Cmd::Get() != nullptr)
    {
        Cmd::Get()->ProcessCommands(argc, argv);
    }
    EngineHooks::RequestFirstScene(Engine::Get() != nullptr ? Engine::Get()->GetFirstSceneName() : ke::string());
    Log(LogLevel::Log, "Engine Inited");
    return true;
}

void EngineImpl::MainLoopTick(bool forceFixedTick)
{
    BeginProfilerFrame();
    KPROFILE_SCOPE("MainLoopTick");
    uint64_t tickStartMs = SDL_GetTicks64();
    EngineHooks::BeginDebugUiFrame();

    // The render clock never ends more than the step cap ahead of the fixed-step clock.
    double cap = Time::unscaledTime() - Time::getRenderTime() + maxFixedStepsPerTick * Time::unscaledDeltaTime();
    // With the fixed clock at 10.00, the render clock at 9.99 and a step of 0.02, the cap is 0.01
    // + 100 * 0.02 = 2.01, so the render clock can reach 12.00 at most.
    if (Time::Get() != nullptr)
    {
        Time::Get()->BeginRenderFrame(cap);
    }
    if (forceFixedTick)
    {
        FixedStep();
    }
    // Equal clocks still run a step. From 10.00 with a render time of 10.05 and steps of 0.02,
    // steps start at 10.00, 10.02 and 10.04. The count limit also ends the loop if the fixed clock
    // stands still.
    for (int steps = 0; steps < maxFixedStepsPerTick && Time::unscaledTime() <= Time::getRenderTime(); steps++)
    {
        FixedStep();
    }
    RenderPhase();
    // A quit already pending is kept, and input is then not asked again.
    isQuitPending = isQuitPending || EngineHooks::InputQuitRequested();
    EngineHooks::EndDebugUiFrame();
    EngineHooks::RenderSubmitFrame();

    if (dbg_force30fps || dbg_force10fps)
    {
        WaitForTargetFps(tickStartMs);
    }
    UpdateProfilerCapture();
}

void EngineImpl::FixedStep()
{
    systemsManager.Update();
    EngineHooks::UpdateCurrentScene();
}

void EngineImpl::RenderPhase()
{
    // Lets Engine::IsInRenderUpdate tell code called from here that it runs in the render phase,
    // not in a fixed step.
    isInRenderUpdate = true;
    EngineHooks::RenderBeginFrame();
    systemsManager.RenderUpdate();
    EngineHooks::RenderDrawMain();
    isInRenderUpdate = false;
}

void EngineImpl::WaitForTargetFps(uint64_t tickStartMs)
{
    KPROFILE_SCOPE("WaitForTargetFps");
    float target = dbg_force10fps ? 0.1f : 1.0f / 30.0f;
    // Counts from the start of the tick, so the tick's own work is included: at 30 fps a 20 ms
    // tick waits until 34 ms, the first whole millisecond past the target. When both limits are
    // on, 10 fps wins.
    while (static_cast<float>(SDL_GetTicks64() - tickStartMs) / 1000.0f < target)
    {
        std::this_thread::yield();
    }
}

void EngineImpl::UpdateProfilerCapture()
{
    // Comparing the debug variable with captureInProgress starts and stops a capture once per
    // change, not once per frame.
    if (dbg_capturePerf && !captureInProgress)
    {
        captureInProgress = true;
        kprof::StartCapture(kprof::DEFAULT);
    }
    else if (!dbg_capturePerf && captureInProgress)
    {
        captureInProgress = false;
        kprof::StopCapture();
        // The result is not checked, as the directory may already exist; if it cannot be created,
        // the save below reports the failure.
        mkdir("temp", 0755);
        if (!kprof::SaveCapture(captureFile))
        {
            Log(LogLevel::Error, "Failed to save profiler capture '%s'", captureFile);
        }
    }
}

void EngineImpl::Term()
{
    if (!initCalled)
    {
        Log(LogLevel::Error, "Engine::Term called without init");
        return;
    }
    initCalled = false;
    Log(LogLevel::Log, "Engine Term started");
    // The scene goes first, while the systems it may use are still running.
    EngineHooks::PreTermScenes();
    systemsManager.Term();
    libs.Term();
    config.Term();
    if (captureInProgress)
    {
        // A capture still running at the end of a run is dropped, not saved.
        kprof::StopCapture();
        captureInProgress = false;
    }
    SDL_SetAssertionHandler(nullptr, nullptr);
    RemoveYamlErrorHook();
    Log(LogLevel::Log, "Engine Terminated");
    // Takes back the entry Init added, so another Init does not register the logger twice. It
    // comes last so that the messages above still reach the logger.
    for (size_t i = 0; i < logHandlers.size(); i++)
    {
        if (logHandlers[i] == &logger)
        {
            logHandlers.erase(logHandlers.begin() + i);
            break;
        }
    }
}
