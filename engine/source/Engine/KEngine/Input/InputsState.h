#pragma once
// One moment of the whole input: keys and gamepad buttons with their edges, the named buttons
// and axes of the mappings, the mouse, touch mode and the quit request.
//
// Edges (justPressed, justReleased, mouse motion and scroll, the mouse mask of the last
// hand-over) gather until ClearEdges; held state stays.

#include <stdint.h>
#include <array>
#include "KEngine/Math/Vector.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/UnorderedMap.h"

// Indices 0..511 are keyboard scancodes, 512..537 the gamepad buttons.
constexpr int keyboardButtonsCount = 512;
constexpr int gamepadButtonsOffset = keyboardButtonsCount;
constexpr int gamepadButtonsCount = 26;
constexpr int allButtonsCount = gamepadButtonsOffset + gamepadButtonsCount;

using AllButtonsBoolArray = std::array<bool, allButtonsCount>;

// SDL's mouse mask bits.
constexpr uint32_t mouseMaskLeft = 1;
constexpr uint32_t mouseMaskMiddle = 2;
constexpr uint32_t mouseMaskRight = 4;

struct ButtonState
{
    bool isPressed = false;
    bool justPressed = false;
    bool justReleased = false;

    // An edge is raised only when the held state changes.
    void Set(bool down);
};

struct InputsState
{
    AllButtonsBoolArray justPressed{};
    AllButtonsBoolArray pressed{};
    AllButtonsBoolArray justReleased{};
    ke::unordered_map<ke::string, ButtonState> buttonStates;
    ke::unordered_map<ke::string, float> axisStates;
    uint32_t mouseState = 0;
    uint32_t prevMouseState = 0;
    ke::Vector2 mousePos = ke::Vector2(0.0f, 0.0f);
    ke::Vector2 mouseDeltaPos = ke::Vector2(0.0f, 0.0f);
    float mouseScrollY = 0.0f;
    bool isTouchModeActive = false;
    bool quitPressed = false;
    // A fixed step has taken over the current edges (fixed-step state only).
    bool consumed = false;
    uint64_t renderFrameRecorded = 0;

    // The three button arrays and touch mode; the rest stays.
    void Clear();
    // Drops the edges gathered so far; the quit request too when clearQuit.
    void ClearEdges(bool clearQuit);

    static bool IsValidButtonIndex(int index) { return index >= 0 && index < allButtonsCount; }
    // The held state of button `index` (0..537); edges only on a change. Other indices are ignored.
    void SetButton(int index, bool down);
    // False for indices outside 0..537.
    bool IsPressed(int index) const { return IsValidButtonIndex(index) && pressed[size_t(index)]; }
    bool IsJustPressed(int index) const { return IsValidButtonIndex(index) && justPressed[size_t(index)]; }
    bool IsJustReleased(int index) const { return IsValidButtonIndex(index) && justReleased[size_t(index)]; }
    // The button index of a gamepad button, -1 outside 0..25.
    static int GamepadIndex(int button)
    {
        return button >= 0 && button < gamepadButtonsCount ? gamepadButtonsOffset + button : -1;
    }

    // `button` is a MouseButton value; other values read as released. Edges compare the mask
    // with the one of the last hand-over.
    bool IsMouseButtonHeld(int button) const;
    bool IsMouseButtonDown(int button) const;
    bool IsMouseButtonUp(int button) const;
    // The named button or axis; an unknown name logs a warning and reads as released / 0.
    ButtonState GetButtonStateWithChecks(const ke::string& name) const;
    float GetAxisWithChecks(const ke::string& name) const;
};
