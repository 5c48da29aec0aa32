#pragma once
// Named buttons and axes: which keys, mouse buttons, gamepad buttons and gamepad axes stand
// behind a name. The input system evaluates them every rendered frame.

#include "KEngine/Input/InputEnums.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

// Down while any one of its keys or buttons is held.
struct InputButtonMapping
{
    ke::string name;
    ke::vector<MouseButton> mouseKeys;
    ke::vector<SDL_Scancode> keyboardKeys;
    ke::vector<SDL_GamepadButton> gamepadKeys;

    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() const { return TypeOf(); }
};

// The sum of its held keys (+1 / -1) and mapped gamepad axes, clamped to [-1, 1].
struct InputAxisMapping
{
    ke::string name;
    ke::vector<SDL_Scancode> positiveKeyboardKeys;
    ke::vector<SDL_Scancode> negativeKeyboardKeys;
    ke::vector<SDL_GamepadButton> positiveGamepadKeys;
    ke::vector<SDL_GamepadButton> negativeGamepadKeys;
    ke::vector<SDL_GamepadAxis> positiveGamepadAxis;
    ke::vector<SDL_GamepadAxis> negativeGamepadAxis;

    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() const { return TypeOf(); }
};
