/*
 * Refreshes the scene's input snapshot on every update and passes its raw part through the
 * recorder. If the scene has no GlobalInputsState system, Update copies the fixed-step state and
 * stops. Otherwise the same ReadOrWrite calls serve mouse and touch values in both directions,
 * while buttons travel as lists of indices, gathered from the flag arrays when recording and
 * turned back into flags when replaying. Both paths share the three temp lists as scratch space.
 */
#include "KEngine/Input/SceneInput.h"

#include "KEngine/Input/GlobalInputsState.h"
#include "KEngine/Input/Input.h"
#include "KEngine/Logging.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/Reflect.h"
#include "KEngine/Scene.h"

static SceneSystemRegistrator<SceneInput> sceneInputRegistrator("SceneInput");
static TypeRegistrator sceneInputTypeRegistrator(SceneInput::TypeOf());

namespace
{
    void Collect(const AllButtonsBoolArray& flags, size_t index, ke::vector<int>& list)
    {
        if (flags[index])
            list.push_back(int(index));
    }

    void WriteIfAny(GlobalInputsState& recorder, const char* name, ke::vector<int>& list)
    {
        // An empty list is left out of the recording, so a step without button activity adds no
        // button entries.
        if (!list.empty())
            recorder.ReadOrWrite(ke::string_view(name), &list, GetReflectedType<ke::vector<int>>());
    }
}

ReflectedTypeBase* SceneInput::TypeOf()
{
    // Initialised with a constant, so it is already null when the registrator above calls TypeOf
    // during static initialisation.
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<SceneInput>(staticType, "SceneInput", [](ReflectedTypeBase*) {});
}

bool SceneInput::Init()
{
    inputsState->Clear();
    return true;
}

void SceneInput::Update()
{
    // Emptied first because Collect only appends: indices left from the preceding step would be
    // recorded again.
    tempJustPressedButtons.clear();
    tempJustReleasedButtons.clear();
    tempPressedButtons.clear();

    const tinystl::shared_ptr<Scene> owner = GetScene();
    GlobalInputsState* recorder = owner ? static_cast<GlobalInputsState*>(owner->GetSystem(GlobalInputsState::TypeOf())) : nullptr;
    if (recorder == nullptr)
    {
        *inputsState = Input::GetFixedStepInputState();
        return;
    }
    const bool isReplaying = recorder->IsReading();
    // Replay does not copy the live state, so the old mouse mask must be moved to prevMouseState
    // here, before PassMouseAndTouch replaces mouseState. Mouse edges come from comparing the two:
    // a recorded mask of 0 followed by 1 reads as left down, and another 1 after that only as
    // held.
    if (isReplaying)
        inputsState->prevMouseState = inputsState->mouseState;
    else
        *inputsState = Input::GetFixedStepInputState();

    PassMouseAndTouch(*recorder);
    if (isReplaying)
        ReplayButtons(*recorder);
    else
        RecordButtons(*recorder);
}

void SceneInput::PassMouseAndTouch(GlobalInputsState& recorder)
{
    // prevMouseState is not passed to the recorder; on replay Update rebuilds it from the
    // preceding step's mouseState.
    InputsState& state = *inputsState;
    recorder.ReadOrWrite(ke::string_view("mouseScrollY"), &state.mouseScrollY, GetReflectedType<float>());
    recorder.ReadOrWrite(ke::string_view("mouseDeltaPos"), &state.mouseDeltaPos, GetReflectedType<ke::Vector2>());
    recorder.ReadOrWrite(ke::string_view("mousePos"), &state.mousePos, GetReflectedType<ke::Vector2>());
    recorder.ReadOrWrite(ke::string_view("mouseState"), &state.mouseState, GetReflectedType<uint32_t>());
    recorder.ReadOrWrite(ke::string_view("isTouchModeActive"), &state.isTouchModeActive, GetReflectedType<bool>());
}

void SceneInput::RecordButtons(GlobalInputsState& recorder)
{
    const InputsState& state = *inputsState;
    // The ascending loop leaves each list sorted. With scancode 4 newly pressed and gamepad button
    // 0 held for a while, the pressed list is 4, 512 and the just-pressed list is 4.
    for (size_t index = 0; index < size_t(allButtonsCount); ++index)
    {
        Collect(state.pressed, index, tempPressedButtons);
        Collect(state.justPressed, index, tempJustPressedButtons);
        Collect(state.justReleased, index, tempJustReleasedButtons);
    }
    WriteIfAny(recorder, "justPressedButtons", tempJustPressedButtons);
    WriteIfAny(recorder, "justReleasedButtons", tempJustReleasedButtons);
    WriteIfAny(recorder, "pressedButtons", tempPressedButtons);
}

void SceneInput::ReplayButtons(GlobalInputsState& recorder)
{
    ReflectedTypeBase* listType = GetReflectedType<ke::vector<int>>();
    recorder.ReadOrWrite(ke::string_view("justPressedButtons"), &tempJustPressedButtons, listType);
    recorder.ReadOrWrite(ke::string_view("justReleasedButtons"), &tempJustReleasedButtons, listType);
    recorder.ReadOrWrite(ke::string_view("pressedButtons"), &tempPressedButtons, listType);
    InputsState& state = *inputsState;
    // SetReplayed only sets flags, so the preceding step's flags have to be wiped or a released
    // button would stay pressed.
    state.justPressed.fill(false);
    state.pressed.fill(false);
    state.justReleased.fill(false);
    // Edges are restored as recorded, not derived from the pressed flags, so a tap that began and
    // ended within one step (both edges set, not pressed) survives replay.
    SetReplayed(tempJustReleasedButtons, state.justReleased);
    SetReplayed(tempJustPressedButtons, state.justPressed);
    SetReplayed(tempPressedButtons, state.pressed);
}

void SceneInput::SetReplayed(const ke::vector<int>& indices, AllButtonsBoolArray& target)
{
    for (int index : indices)
    {
        if (InputsState::IsValidButtonIndex(index))
        {
            target[size_t(index)] = true;
            continue;
        }
        if (!reportedIndexOutOfRange)
            Log(LogLevel::Warning, "Replayed input names button %d, outside 0..%d; such buttons are ignored", index,
                allButtonsCount - 1);
        // Stays set, so later bad indices, in this list or in later steps, are skipped without
        // another message.
        reportedIndexOutOfRange = true;
    }
}

bool SceneInput::GetKey(SDL_Scancode key) const
{
    // Keys and gamepad buttons share one array, so without this limit a key value of 512 would
    // read gamepad button 0. Negative values are rejected by IsPressed.
    return int(key) < keyboardButtonsCount && inputsState->IsPressed(int(key));
}

bool SceneInput::GetKeyDown(SDL_Scancode key) const
{
    return int(key) < keyboardButtonsCount && inputsState->IsJustPressed(int(key));
}

bool SceneInput::GetKeyUp(SDL_Scancode key) const
{
    return int(key) < keyboardButtonsCount && inputsState->IsJustReleased(int(key));
}

bool SceneInput::GetGamepadKey(SDL_GamepadButton key) const
{
    // GamepadIndex turns button 3 into index 515 and an out-of-range button into -1, which
    // IsPressed answers with false.
    return inputsState->IsPressed(InputsState::GamepadIndex(int(key)));
}

bool SceneInput::GetGamepadKeyDown(SDL_GamepadButton key) const
{
    return inputsState->IsJustPressed(InputsState::GamepadIndex(int(key)));
}

bool SceneInput::GetGamepadKeyUp(SDL_GamepadButton key) const
{
    return inputsState->IsJustReleased(InputsState::GamepadIndex(int(key)));
}
