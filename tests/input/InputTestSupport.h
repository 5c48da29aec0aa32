#pragma once
// Fixtures of the input tests: scripted devices, a probe system that samples the queries in
// every fixed step and rendered frame, and a headless engine life with SDL's event queue.

#include "KEngine/Engine.h"
#include "KEngine/Input/Input.h"
#include "KEngine/Input/InputDevices.h"

#include "EngineTestSupport.h"
#include "TestSupport.h"

#include <SDL.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

// Devices whose mouse, gamepad and touch screens the test sets.
class FakeDevices : public InputDevices
{
public:
    uint32_t ReadMouse(ke::Vector2& position) override
    {
        position = mousePosition;
        return mouseMask;
    }
    void SelectGamepad() override {}
    void CloseGamepad() override {}
    bool IsGamepadButtonDown(int button) override { return button >= 0 && button < 26 && buttons[size_t(button)]; }
    int16_t GetGamepadAxis(int axis) override { return axis >= 0 && axis < 6 ? axes[size_t(axis)] : 0; }
    bool HasTouchScreen() override { return touchScreen; }

    uint32_t mouseMask = 0;
    ke::Vector2 mousePosition = ke::Vector2(0.0f, 0.0f);
    std::array<bool, 26> buttons{};
    std::array<int16_t, 6> axes{};
    bool touchScreen = false;
};

// Called from the probe system, which runs after every engine system (priority 1).
struct ProbeHooks
{
    static std::function<void()> onUpdate;
    static std::function<void()> onRenderUpdate;
};

// A started headless engine on a frozen clock, SDL's event queue up and the fake devices in
// place. The working directory is a scratch folder whose "assets/resources/settings.asset" holds
// the given text (no file when empty). With a window the engine renders through OpenGL on SDL's
// offscreen driver instead of the headless no-op layer.
class InputEngine
{
public:
    explicit InputEngine(const std::string& settingsAsset = std::string(), bool withWindow = false);
    ~InputEngine();

    // One main-loop tick that runs `fixedSteps` fixed steps before its render phase.
    void Tick(int fixedSteps);

    static void PushKey(SDL_Scancode key, bool down);
    static void PushMouseMotion(int dx, int dy);
    static void PushWheel(float y);
    static void PushQuit();

    FakeDevices devices;
    Engine engine;
    bool started = false;

private:
    ScratchDir scratch;
};
