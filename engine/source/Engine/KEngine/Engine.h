#pragma once
// The life of one engine run: Initialize brings the engine up in a fixed order, MainLoop ticks
// until a quit is pending, Terminate shuts everything down in reverse. EngineMain owns the engine.

#include "KEngine/System.h"
#include "KEngine/Types/String.h"

#include <cstdint>

enum class Platform : int32_t
{
    Windows = 0,
    Linux = 1,
    Web = 2,
    Android = 3,
    Count = 4,
};

template <typename T>
ReflectedTypeBase* GetReflectedType();
template <>
ReflectedTypeBase* GetReflectedType<Platform>();

class EngineImpl;

class Engine : public System<Engine>
{
public:
    Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    // Terminates an engine that is still running.
    ~Engine() override;

    // False when start-up failed; what was started has been shut down again.
    bool Initialize(int argc, const char** argv);
    void MainLoop();
    // One frame; forceFixedTick runs one fixed step more than the clocks alone would.
    void MainLoopTick(bool forceFixedTick);
    // Does nothing when the engine is not running.
    void Terminate();
    void Quit();

    bool IsQuitPending() const;
    bool IsInRenderUpdate() const;
    bool IsEditorMode() const { return false; }
    const ke::string& GetExePath() const { return exePath; }
    // The configuration key `scene`; empty when absent.
    ke::string GetFirstSceneName() const;
    Platform GetCurrentPlatform() const { return Platform::Linux; }
    void SetReturnCode(int code) const;

    ReflectedTypeBase* GetType() override;
    static ReflectedTypeBase* TypeOf();

private:
    ke::string exePath;
    EngineImpl* impl = nullptr;
};

// The process entry: runs the built-in tests when the command line asks for them, else the engine.
int EngineMain(int argc, const char** argv);

extern bool needToStartEngine;
extern int kengineReturnCode;
extern ke::string exePathForTests;

// Debug variables of the main loop.
extern bool dbg_force30fps;
extern bool dbg_force10fps;
extern bool dbg_capturePerf;
