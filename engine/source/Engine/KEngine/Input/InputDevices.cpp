/*
 * Answers the device reads from SDL's polling calls and holds at most one open game controller
 * between frames. SelectGamepad decides which controller that is; the button and axis reads use
 * its handle and report released or 0 while there is none. Mouse and touch reads keep no state and
 * ask SDL each time. One static instance serves every caller of Sdl(), so they share the open
 * handle.
 */
#include "KEngine/Input/InputDevices.h"

#include <SDL.h>

namespace
{
    class SdlInputDevices final : public InputDevices
    {
    public:
        uint32_t ReadMouse(ke::Vector2& position) override
        {
            int x = 0;
            int y = 0;
            const uint32_t mask = SDL_GetMouseState(&x, &y);
            position = ke::Vector2(float(x), float(y));
            return mask;
        }

        // Reopening a gamepad costs a device open on Linux, so the open one stays while it is
        // still the first in SDL's list.
        void SelectGamepad() override
        {
            const int count = SDL_NumJoysticks();
            if (count < 0)
                return;
            for (int index = 0; index < count; ++index)
            {
                // Joysticks without a controller mapping are passed over: with a plain joystick at
                // index 0 and a gamepad at 1, index 1 is taken.
                if (!SDL_IsGameController(index))
                    continue;
                // Device indices shift as devices come and go, while an instance id stays with a
                // connected device, so ids are compared.
                if (!IsOpen(SDL_JoystickGetDeviceInstanceID(index)))
                {
                    CloseGamepad();
                    // Button 0 is the bottom face button on every controller, whatever its label;
                    // SDL's default follows the labels, which swaps A/B and X/Y on Nintendo pads.
                    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
                    // A failed open leaves null, which IsOpen reports as not open, so the next
                    // call tries again.
                    gameController = SDL_GameControllerOpen(index);
                }
                return;
            }
            CloseGamepad();
        }

        void CloseGamepad() override
        {
            if (gameController != nullptr)
                SDL_GameControllerClose(gameController);
            gameController = nullptr;
        }

        bool IsGamepadButtonDown(int button) override
        {
            if (gameController == nullptr || button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX)
                return false;
            return SDL_GameControllerGetButton(gameController, SDL_GameControllerButton(button)) != 0;
        }

        int16_t GetGamepadAxis(int axis) override
        {
            if (gameController == nullptr || axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX)
                return 0;
            return SDL_GameControllerGetAxis(gameController, SDL_GameControllerAxis(axis));
        }

        bool HasTouchScreen() override
        {
            const int count = SDL_GetNumTouchDevices();
            for (int index = 0; index < count; ++index)
            {
                if (SDL_GetTouchDeviceType(SDL_GetTouchDevice(index)) == SDL_TOUCH_DEVICE_DIRECT)
                    return true;
            }
            return false;
        }

    private:
        // A detached controller counts as not open even while its handle is held, which makes
        // SelectGamepad replace it.
        bool IsOpen(SDL_JoystickID id) const
        {
            return gameController != nullptr && SDL_GameControllerGetAttached(gameController) &&
                   SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gameController)) == id;
        }

        SDL_GameController* gameController = nullptr;
    };
}

InputDevices& InputDevices::Sdl()
{
    static SdlInputDevices devices;
    return devices;
}
