#pragma once
// The scene system through which a scene's gameplay code reads input. Every fixed step it takes
// a snapshot of the engine's fixed-step input state, or, while the scene's recorder replays, the
// recorded raw values, and answers every query from that snapshot, so that everything in the
// scene sees the same input during a step. Recording passes the snapshot's raw part (mouse,
// touch mode, keys and gamepad buttons) to the recorder.
//
// Components update before the scene systems, so during fixed step N they read the snapshot of
// step N-1. While replaying, named buttons and axes keep the values they had when replay began.

#include <TINYSTL/unique_ptr.h>
#include "KEngine/Input/InputEnums.h"
#include "KEngine/Input/InputsState.h"
#include "KEngine/SceneSystem.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

class SceneInput : public SceneSystem<SceneInput>
{
public:
    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() override { return TypeOf(); }
    bool Init() override;
    void Update() override;
    void Term() override {}

    // Keys and gamepad buttons out of range read as released.
    bool GetKey(SDL_Scancode key) const;
    bool GetKeyDown(SDL_Scancode key) const;
    bool GetKeyUp(SDL_Scancode key) const;
    bool GetGamepadKey(SDL_GamepadButton key) const;
    bool GetGamepadKeyDown(SDL_GamepadButton key) const;
    bool GetGamepadKeyUp(SDL_GamepadButton key) const;
    // `button` is a MouseButton value.
    bool GetMouseButton(int button) const { return inputsState->IsMouseButtonHeld(button); }
    bool GetMouseButtonDown(int button) const { return inputsState->IsMouseButtonDown(button); }
    bool GetMouseButtonUp(int button) const { return inputsState->IsMouseButtonUp(button); }
    ke::Vector2 GetMousePosition() const { return inputsState->mousePos; }
    ke::Vector2 GetMouseDeltaPosition() const { return inputsState->mouseDeltaPos; }
    float GetMouseScrollY() const { return inputsState->mouseScrollY; }
    bool IsTouchModeActive() const { return inputsState->isTouchModeActive; }
    // The quit request of the snapshot (the engine takes its own from the input system).
    bool GetQuit() const { return inputsState->quitPressed; }
    bool GetButton(const ke::string& name) const { return inputsState->GetButtonStateWithChecks(name).isPressed; }
    bool GetButtonDown(const ke::string& name) const { return inputsState->GetButtonStateWithChecks(name).justPressed; }
    bool GetButtonUp(const ke::string& name) const { return inputsState->GetButtonStateWithChecks(name).justReleased; }
    float GetAxis(const ke::string& name) const { return inputsState->GetAxisWithChecks(name); }
    const InputsState& GetInputsState() const { return *inputsState; }

    tinystl::unique_ptr<InputsState> inputsState{new InputsState()};
    ke::vector<int> tempJustPressedButtons;
    ke::vector<int> tempJustReleasedButtons;
    ke::vector<int> tempPressedButtons;

private:
    void PassMouseAndTouch(class GlobalInputsState& recorder);
    void RecordButtons(GlobalInputsState& recorder);
    void ReplayButtons(GlobalInputsState& recorder);
    // Sets the replayed indices in `target`; indices outside the arrays are ignored (reported once).
    void SetReplayed(const ke::vector<int>& indices, AllButtonsBoolArray& target);

    bool reportedIndexOutOfRange = false;
};
