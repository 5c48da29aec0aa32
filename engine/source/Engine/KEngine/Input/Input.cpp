#include "KEngine/Input/Input.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>
#include "KEngine/Engine.h"
#include "KEngine/Input/InputDevices.h"
#include "KEngine/Input/InputSettings.h"
#include "KEngine/Logging.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/Profiler.h"
#include "KEngine/Resources/Resources.h"
#include "KEngine/TimeSystem.h"

static TypeRegistrator inputSettingsTypeRegistrator(InputSettings::TypeOf());
static TypeRegistrator inputTypeRegistrator(Input::TypeOf());
static SystemRegistrator<Input> inputRegistrator("Input");

namespace
{
    InputsState inputState;
    InputsState inputRenderState;
    tinystl::shared_ptr<InputSettings> settings;
    InputDevices* devices = nullptr;

    InputDevices& Devices()
    {
        return devices != nullptr ? *devices : InputDevices::Sdl();
    }

    // The render-frame state inside the render phase, the fixed-step state everywhere else.
    InputsState& CurrentState()
    {
        const Engine* engine = Engine::Get();
        return engine != nullptr && engine->IsInRenderUpdate() ? inputRenderState : inputState;
    }

    int GamepadIndex(int button)
    {
        return InputsState::GamepadIndex(button);
    }

    // A stored key outside its range never reads as held; say which mapping names it.
    template <class Key>
    void WarnAboutKeysOutOfRange(const ke::string& mapping, const char* field, const ke::vector<Key>& keys, int64_t count)
    {
        for (Key key : keys)
        {
            const int64_t value = int64_t(key);
            if (value < 0 || value >= count)
                Log(LogLevel::Warning, "Input mapping '%s' in settings.asset: %s holds %lld, outside 0..%lld; it is ignored",
                    mapping.c_str(), field, (long long)value, (long long)(count - 1));
        }
    }

    void WarnAboutKeysOutOfRange(const InputSettings& loaded)
    {
        constexpr int64_t mouseButtonsCount = int64_t(MouseButton::Count);
        constexpr int64_t gamepadAxesCount = int64_t(SDL_GAMEPAD_AXIS_COUNT);
        for (const InputButtonMapping& mapping : loaded.buttons)
        {
            WarnAboutKeysOutOfRange(mapping.name, "mouseKeys", mapping.mouseKeys, mouseButtonsCount);
            WarnAboutKeysOutOfRange(mapping.name, "keyboardKeys", mapping.keyboardKeys, keyboardButtonsCount);
            WarnAboutKeysOutOfRange(mapping.name, "gamepadKeys", mapping.gamepadKeys, gamepadButtonsCount);
        }
        for (const InputAxisMapping& mapping : loaded.axis)
        {
            WarnAboutKeysOutOfRange(mapping.name, "positiveKeyboardKeys", mapping.positiveKeyboardKeys, keyboardButtonsCount);
            WarnAboutKeysOutOfRange(mapping.name, "negativeKeyboardKeys", mapping.negativeKeyboardKeys, keyboardButtonsCount);
            WarnAboutKeysOutOfRange(mapping.name, "positiveGamepadKeys", mapping.positiveGamepadKeys, gamepadButtonsCount);
            WarnAboutKeysOutOfRange(mapping.name, "negativeGamepadKeys", mapping.negativeGamepadKeys, gamepadButtonsCount);
            WarnAboutKeysOutOfRange(mapping.name, "positiveGamepadAxis", mapping.positiveGamepadAxis, gamepadAxesCount);
            WarnAboutKeysOutOfRange(mapping.name, "negativeGamepadAxis", mapping.negativeGamepadAxis, gamepadAxesCount);
        }
    }

    tinystl::shared_ptr<InputSettings> LoadSettings()
    {
        tinystl::shared_ptr<InputSettings> loaded;
        if (Resources* resources = System<Resources>::GetInternal())
            loaded = resources->Load<InputSettings>(ke::string_view("settings.asset"));
        if (!loaded)
            return tinystl::make_shared<InputSettings>();
        WarnAboutKeysOutOfRange(*loaded);
        return loaded;
    }

    // Both states: the changes of one frame reach the render-frame and the fixed-step state alike.
    template <class Change>
    void ApplyToBoth(Change&& change)
    {
        change(inputState);
        change(inputRenderState);
    }

    // The Dear ImGui platform backend keeps its data in the debug UI context; without it there
    // is nobody to pass events to.
    void PassToDebugUi(const SDL_Event& event)
    {
        if (ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().BackendPlatformUserData != nullptr)
            ImGui_ImplSDL2_ProcessEvent(&event);
    }

    void ApplyEvent(const SDL_Event& event)
    {
        switch (event.type)
        {
        case SDL_QUIT:
            ApplyToBoth([](InputsState& state) { state.quitPressed = true; });
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        {
            const int scancode = int(event.key.keysym.scancode);
            if (scancode < 0 || scancode >= keyboardButtonsCount)
                break;
            const bool down = event.type == SDL_KEYDOWN;
            ApplyToBoth([&](InputsState& state) { state.SetButton(scancode, down); });
            break;
        }
        case SDL_MOUSEMOTION:
        {
            const ke::Vector2 delta(float(event.motion.xrel), float(event.motion.yrel));
            ApplyToBoth([&](InputsState& state) {
                state.mouseDeltaPos = ke::Vector2(state.mouseDeltaPos.x + delta.x, state.mouseDeltaPos.y + delta.y);
            });
            break;
        }
        case SDL_MOUSEWHEEL:
            ApplyToBoth([&](InputsState& state) { state.mouseScrollY += event.wheel.preciseY; });
            break;
        default:
            break;
        }
    }

    void DrainEvents()
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
        {
            PassToDebugUi(event);
            ApplyEvent(event);
        }
    }

    void ReadGamepadButtons(InputDevices& source)
    {
        source.SelectGamepad();
        for (int button = 0; button < gamepadButtonsCount; ++button)
        {
            const bool down = source.IsGamepadButtonDown(button);
            ApplyToBoth([&](InputsState& state) { state.SetButton(gamepadButtonsOffset + button, down); });
        }
    }

    void ReadMouse(InputDevices& source)
    {
        ke::Vector2 position(0.0f, 0.0f);
        const uint32_t mask = source.ReadMouse(position);
        ApplyToBoth([&](InputsState& state) {
            state.mouseState = mask;
            state.mousePos = position;
        });
    }

    // Both states hold the same keys and mouse mask at this point; the fixed-step one is read.
    bool IsButtonMappingDown(const InputButtonMapping& mapping)
    {
        for (SDL_Scancode key : mapping.keyboardKeys)
        {
            if (inputState.IsPressed(int(key)))
                return true;
        }
        for (MouseButton button : mapping.mouseKeys)
        {
            if (inputState.IsMouseButtonHeld(int(button)))
                return true;
        }
        for (SDL_GamepadButton button : mapping.gamepadKeys)
        {
            if (inputState.IsPressed(GamepadIndex(int(button))))
                return true;
        }
        return false;
    }

    bool IsFirstOfItsName(const ke::vector<InputButtonMapping>& mappings, size_t index)
    {
        for (size_t earlier = 0; earlier < index; ++earlier)
        {
            if (mappings[earlier].name == mappings[index].name)
                return false;
        }
        return true;
    }

    bool IsNamedButtonDown(const ke::vector<InputButtonMapping>& mappings, size_t first)
    {
        for (size_t index = first; index < mappings.size(); ++index)
        {
            if (mappings[index].name == mappings[first].name && IsButtonMappingDown(mappings[index]))
                return true;
        }
        return false;
    }

    // Mappings that share a name make one button, down while any of them is down; set one after
    // the other, a released mapping would undo a held one and raise both edges every frame.
    void EvaluateButtons()
    {
        const ke::vector<InputButtonMapping>& mappings = settings->buttons;
        for (size_t index = 0; index < mappings.size(); ++index)
        {
            if (!IsFirstOfItsName(mappings, index))
                continue;
            const bool down = IsNamedButtonDown(mappings, index);
            const ke::string& name = mappings[index].name;
            ApplyToBoth([&](InputsState& state) { state.buttonStates[name].Set(down); });
        }
    }

    float CountHeld(const ke::vector<SDL_Scancode>& keys)
    {
        float count = 0.0f;
        for (SDL_Scancode key : keys)
            count += inputState.IsPressed(int(key)) ? 1.0f : 0.0f;
        return count;
    }

    float CountHeld(const ke::vector<SDL_GamepadButton>& buttons)
    {
        float count = 0.0f;
        for (SDL_GamepadButton button : buttons)
            count += inputState.IsPressed(GamepadIndex(int(button))) ? 1.0f : 0.0f;
        return count;
    }

    // The raw value mapped onto [-1, 1]; at rest (0) this is 1/65535, there is no dead zone.
    float MappedAxisValue(InputDevices& source, SDL_GamepadAxis axis)
    {
        const float t = (float(source.GetGamepadAxis(int(axis))) + 32768.0f) / 65535.0f;
        if (t > 1.0f)
            return 1.0f;
        if (t < 0.0f)
            return -1.0f;
        return 2.0f * t - 1.0f;
    }

    // Axes outside SDL's list are no axis at all; they add nothing, not the value at rest.
    float SumAxes(InputDevices& source, const ke::vector<SDL_GamepadAxis>& axes)
    {
        float sum = 0.0f;
        for (SDL_GamepadAxis axis : axes)
        {
            if (axis >= 0 && axis < SDL_GAMEPAD_AXIS_COUNT)
                sum += MappedAxisValue(source, axis);
        }
        return sum;
    }

    float EvaluateAxis(InputDevices& source, const InputAxisMapping& mapping)
    {
        float value = CountHeld(mapping.positiveKeyboardKeys) - CountHeld(mapping.negativeKeyboardKeys);
        value += CountHeld(mapping.positiveGamepadKeys) - CountHeld(mapping.negativeGamepadKeys);
        value += SumAxes(source, mapping.positiveGamepadAxis) - SumAxes(source, mapping.negativeGamepadAxis);
        return value < -1.0f ? -1.0f : value > 1.0f ? 1.0f : value;
    }

    void EvaluateAxes(InputDevices& source)
    {
        for (const InputAxisMapping& mapping : settings->axis)
        {
            const float value = EvaluateAxis(source, mapping);
            ApplyToBoth([&](InputsState& state) { state.axisStates[mapping.name] = value; });
        }
    }

    // Once on, touch mode stays on until the states are cleared.
    void UpdateTouchMode(InputDevices& source)
    {
        const bool touch = source.HasTouchScreen() || settings->forceTouchMode;
        ApplyToBoth([&](InputsState& state) { state.isTouchModeActive = state.isTouchModeActive || touch; });
    }
}

ReflectedTypeBase* Input::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Input>(staticType, "Input", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<Input, SystemBase>(t);
        using NameArg = const ke::string&;
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetButtonDown", types<bool, void, NameArg>{}, &Input::GetButtonDown, "buttonName"));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetButton", types<bool, void, NameArg>{}, &Input::GetButton, "buttonName"));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetButtonUp", types<bool, void, NameArg>{}, &Input::GetButtonUp, "buttonName"));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetAxis", types<float, void, NameArg>{}, &Input::GetAxis, "axisName"));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetMousePosition", types<ke::Vector2, void>{}, &Input::GetMousePosition));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetKeyDown", types<bool, void, SDL_Scancode>{}, &Input::GetKeyDown, "key"));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetKeyUp", types<bool, void, SDL_Scancode>{}, &Input::GetKeyUp, "key"));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetKey", types<bool, void, SDL_Scancode>{}, &Input::GetKey, "key"));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetGamepadKeyDown", types<bool, void, SDL_GamepadButton>{},
                                                         &Input::GetGamepadKeyDown, "key"));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetGamepadKeyUp", types<bool, void, SDL_GamepadButton>{},
                                                         &Input::GetGamepadKeyUp, "key"));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("GetGamepadKey", types<bool, void, SDL_GamepadButton>{},
                                                         &Input::GetGamepadKey, "key"));
    });
}

bool Input::Init()
{
    KPROFILE_FUNCTION();
    settings = LoadSettings();
    inputState.Clear();
    inputRenderState.Clear();
    return true;
}

void Input::RenderUpdate()
{
    KPROFILE_FUNCTION();
    if (!settings)
        Init();
    if (inputState.consumed)
    {
        inputState.ClearEdges(true);
        inputState.consumed = false;
    }
    inputState.renderFrameRecorded = Time::renderFramesCount();
    inputRenderState.ClearEdges(true);

    InputDevices& source = Devices();
    DrainEvents();
    ReadGamepadButtons(source);
    ReadMouse(source);
    EvaluateButtons();
    EvaluateAxes(source);
    UpdateTouchMode(source);
}

void Input::Update()
{
    // A second step since the last rendered frame sees held keys only; the quit request stays
    // until the next frame.
    if (inputState.consumed)
        inputState.ClearEdges(false);
    inputState.consumed = true;
}

void Input::Term()
{
    KPROFILE_FUNCTION();
    // Fresh records rather than Clear(): a quit request, mouse motion or named buttons of this
    // run must not reach the next engine run in the process.
    inputState = InputsState();
    inputRenderState = InputsState();
    Devices().CloseGamepad();
    // Loaded assets do not outlive the engine run; the next Init loads them again.
    settings.reset();
}

void Input::SetDevices(InputDevices* newDevices)
{
    Devices().CloseGamepad();
    devices = newDevices;
}

bool Input::GetKey(SDL_Scancode key)
{
    return int(key) < keyboardButtonsCount && CurrentState().IsPressed(int(key));
}

bool Input::GetKeyDown(SDL_Scancode key)
{
    return int(key) < keyboardButtonsCount && CurrentState().IsJustPressed(int(key));
}

bool Input::GetKeyUp(SDL_Scancode key)
{
    return int(key) < keyboardButtonsCount && CurrentState().IsJustReleased(int(key));
}

bool Input::GetGamepadKey(SDL_GamepadButton key)
{
    return CurrentState().IsPressed(GamepadIndex(int(key)));
}

bool Input::GetGamepadKeyDown(SDL_GamepadButton key)
{
    return CurrentState().IsJustPressed(GamepadIndex(int(key)));
}

bool Input::GetGamepadKeyUp(SDL_GamepadButton key)
{
    return CurrentState().IsJustReleased(GamepadIndex(int(key)));
}

bool Input::GetMouseButton(int button)
{
    return CurrentState().IsMouseButtonHeld(button);
}

bool Input::GetMouseButtonDown(int button)
{
    return CurrentState().IsMouseButtonDown(button);
}

bool Input::GetMouseButtonUp(int button)
{
    return CurrentState().IsMouseButtonUp(button);
}

ke::Vector2 Input::GetMousePosition()
{
    return CurrentState().mousePos;
}

ke::Vector2 Input::GetMouseDeltaPosition()
{
    return CurrentState().mouseDeltaPos;
}

float Input::GetMouseScrollY()
{
    return CurrentState().mouseScrollY;
}

bool Input::IsTouchModeActive()
{
    return CurrentState().isTouchModeActive;
}

bool Input::GetQuit()
{
    return CurrentState().quitPressed;
}

bool Input::GetButton(const ke::string& name)
{
    return CurrentState().GetButtonStateWithChecks(name).isPressed;
}

bool Input::GetButtonDown(const ke::string& name)
{
    return CurrentState().GetButtonStateWithChecks(name).justPressed;
}

bool Input::GetButtonUp(const ke::string& name)
{
    return CurrentState().GetButtonStateWithChecks(name).justReleased;
}

float Input::GetAxis(const ke::string& name)
{
    return CurrentState().GetAxisWithChecks(name);
}

InputsState& Input::GetInputState()
{
    return CurrentState();
}

InputsState& Input::GetFixedStepInputState()
{
    return inputState;
}
