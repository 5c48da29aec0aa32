// The first game controller as SDL reports it, on SDL's virtual joystick driver.
#include "InputTestSupport.h"

namespace
{
    // A virtual game controller attached for the test's life.
    struct VirtualController
    {
        VirtualController()
        {
            REQUIRE(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0);
            deviceIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
            REQUIRE(deviceIndex >= 0);
            joystick = SDL_JoystickOpen(deviceIndex);
            REQUIRE(joystick != nullptr);
        }
        ~VirtualController()
        {
            Detach();
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        }
        void Detach()
        {
            if (joystick != nullptr)
                SDL_JoystickClose(joystick);
            joystick = nullptr;
            if (deviceIndex >= 0)
                SDL_JoystickDetachVirtual(deviceIndex);
            deviceIndex = -1;
        }

        int deviceIndex = -1;
        SDL_Joystick* joystick = nullptr;
    };

    const char* const stickAsset = R"(InputSettings$0:
  axis:
    - name: stick
      positiveGamepadAxis: [0]
)";
}

TEST_CASE("The first game controller's buttons and sticks reach the input, and its loss releases them")
{
    // Attached first, so the engine closes its gamepad before SDL's controller subsystem goes.
    VirtualController controller;
    InputEngine input(stickAsset);
    REQUIRE(SDL_IsGameController(controller.deviceIndex));
    Input::SetDevices(nullptr);

    // The virtual driver's buttons are the controller's in SDL's standard order.
    REQUIRE(SDL_JoystickSetVirtualButton(controller.joystick, SDL_CONTROLLER_BUTTON_A, 1) == 0);
    REQUIRE(SDL_JoystickSetVirtualAxis(controller.joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767) == 0);
    input.Tick(0);
    input.Tick(0);
    CHECK(Input::GetGamepadKey(SDL_GAMEPAD_BUTTON_SOUTH));
    CHECK(Input::GetGamepadKeyDown(SDL_GAMEPAD_BUTTON_SOUTH));
    CHECK_FALSE(Input::GetGamepadKey(SDL_GAMEPAD_BUTTON_EAST));
    CHECK(Input::GetAxis("stick") == 1.0f);
    // Face buttons by position, as the gamepad button names say.
    CHECK_FALSE(SDL_GetHintBoolean(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, SDL_TRUE));

    input.Tick(1);
    controller.Detach();
    input.Tick(0);
    CHECK_FALSE(Input::GetGamepadKey(SDL_GAMEPAD_BUTTON_SOUTH));
    CHECK(Input::GetGamepadKeyUp(SDL_GAMEPAD_BUTTON_SOUTH));
    CHECK(Input::GetAxis("stick") == Approx(1.0f / 65535.0f).margin(1e-7));
}
