#pragma once
// The engine-wide input system. Once per rendered frame it drains SDL's event queue, reads the
// mouse, the first gamepad and the touch devices, and evaluates the named buttons and axes of
// the input settings.
//
// Two states are kept: the render-frame state describes exactly the last rendered frame; the
// fixed-step state gathers everything since the last fixed step took it over (`consumed`), so
// the edges of all frames between two hand-overs reach exactly one fixed step. The static
// queries answer from the render-frame state while the engine is in its render phase and from
// the fixed-step state at all other times.

#include <stdint.h>
#include "KEngine/Input/InputEnums.h"
#include "KEngine/Input/InputsState.h"
#include "KEngine/System.h"
#include "KEngine/Types/String.h"

class InputDevices;

class Input : public System<Input>
{
public:
    bool Init() override;
    void RenderUpdate() override;
    void Update() override;
    void Term() override;
    ReflectedTypeBase* GetType() override { return TypeOf(); }
    static ReflectedTypeBase* TypeOf();

    // Keys and gamepad buttons out of range read as released.
    static bool GetKey(SDL_Scancode key);
    static bool GetKeyDown(SDL_Scancode key);
    static bool GetKeyUp(SDL_Scancode key);
    static bool GetGamepadKey(SDL_GamepadButton key);
    static bool GetGamepadKeyDown(SDL_GamepadButton key);
    static bool GetGamepadKeyUp(SDL_GamepadButton key);
    // `button` is a MouseButton value; other values read as released. Edges compare the mask
    // with the one of the last hand-over, so a click inside one hand-over is not seen.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static ke::Vector2 GetMousePosition();
    static ke::Vector2 GetMouseDeltaPosition();
    static float GetMouseScrollY();
    static bool IsTouchModeActive();
    static bool GetQuit();
    // Named buttons and axes exist once a rendered frame has evaluated the mappings; an unknown
    // name logs a warning and reads as released / 0.
    static bool GetButton(const ke::string& name);
    static bool GetButtonDown(const ke::string& name);
    static bool GetButtonUp(const ke::string& name);
    static float GetAxis(const ke::string& name);
    static InputsState& GetInputState();
    // The fixed-step state, whatever the phase; scenes take their snapshot of it.
    static InputsState& GetFixedStepInputState();

    // The devices read each rendered frame; null restores SDL's. The previous devices' gamepad
    // is closed.
    static void SetDevices(InputDevices* devices);
};
