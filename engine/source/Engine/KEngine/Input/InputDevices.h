#pragma once
// The devices the input system reads once per rendered frame besides the event queue: mouse,
// first gamepad and touch screens. The engine reads them through SDL; tests put scripted
// devices in their place (Input::SetDevices).

#include <stdint.h>
#include "KEngine/Math/Vector.h"

class InputDevices
{
public:
    virtual ~InputDevices() = default;

    // SDL's button mask (1 left, 2 middle, 4 right) and the cursor in window coordinates.
    virtual uint32_t ReadMouse(ke::Vector2& position) = 0;
    // Makes the first gamepad SDL lists the current one; keeps the current one when SDL cannot
    // list the joysticks.
    virtual void SelectGamepad() = 0;
    virtual void CloseGamepad() = 0;
    // Released without a gamepad; `button` is a SDL_GamepadButton value.
    virtual bool IsGamepadButtonDown(int button) = 0;
    // The raw axis value, 0 without a gamepad; `axis` is a SDL_GamepadAxis value.
    virtual int16_t GetGamepadAxis(int axis) = 0;
    // A touch screen (a direct touch device) is attached.
    virtual bool HasTouchScreen() = 0;

    // The devices as SDL reports them.
    static InputDevices& Sdl();
};
