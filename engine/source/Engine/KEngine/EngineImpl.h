#pragma once
// The state of a running engine and its start-up, tick and shutdown sequences.

#include "KEngine/Config.h"
#include "KEngine/GameLibrariesManager.h"
#include "KEngine/Logging.h"
#include "KEngine/SystemsManager.h"

#include <cstdint>

class EngineImpl
{
public:
    bool Init(int argc, const char** argv);
    void MainLoopTick(bool forceFixedTick);
    void Term();

    Config config;
    SystemsManager systemsManager;
    GameLibrariesManager libs;
    DefaultLogger logger;
    bool isQuitPending = false;
    bool initCalled = false;
    bool isInRenderUpdate = false;

private:
    void FixedStep();
    void RenderPhase();
    void WaitForTargetFps(uint64_t tickStartMs);
    void UpdateProfilerCapture();
};
