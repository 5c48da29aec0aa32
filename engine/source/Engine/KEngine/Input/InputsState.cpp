/*
 * Keeps held input together with the edges derived from it. The setters compare the new state with
 * the stored one and raise an edge on a change; edges pile up until ClearEdges, so a press and a
 * release between two clears leave both flags set with the button up. Mouse buttons differ: their
 * edges are worked out at query time from the current and the previous mask.
 */
#include "KEngine/Input/InputsState.h"

#include "KEngine/Input/InputEnums.h"
#include "KEngine/Logging.h"

namespace
{
    uint32_t MouseMaskOf(int button)
    {
        switch (MouseButton(button))
        {
        case MouseButton::Left: return mouseMaskLeft;
        case MouseButton::Right: return mouseMaskRight;
        case MouseButton::Middle: return mouseMaskMiddle;
        // An empty mask fails the non-zero test in each of the three mouse queries, so an unknown
        // button reads as neither held, down nor up.
        default: return 0;
        }
    }
}

void ButtonState::Set(bool down)
{
    if (down && !isPressed)
        justPressed = true;
    if (!down && isPressed)
        justReleased = true;
    // Stored last, because both tests above need the old state.
    isPressed = down;
}

void InputsState::Clear()
{
    justPressed.fill(false);
    pressed.fill(false);
    justReleased.fill(false);
    isTouchModeActive = false;
}

void InputsState::ClearEdges(bool clearQuit)
{
    justPressed.fill(false);
    justReleased.fill(false);
    for (auto& entry : buttonStates)
    {
        entry.second.justPressed = false;
        entry.second.justReleased = false;
    }
    mouseDeltaPos = ke::Vector2(0.0f, 0.0f);
    mouseScrollY = 0.0f;
    // Once the masks are equal, neither mouse edge is reported until mouseState changes: masks 1
    // (now) and 0 (before) read as left down, 1 and 1 only as held.
    prevMouseState = mouseState;
    if (clearQuit)
        quitPressed = false;
}

void InputsState::SetButton(int index, bool down)
{
    if (!IsValidButtonIndex(index))
        return;
    const size_t i = size_t(index);
    if (down && !pressed[i])
        justPressed[i] = true;
    if (!down && pressed[i])
        justReleased[i] = true;
    pressed[i] = down;
}

bool InputsState::IsMouseButtonHeld(int button) const
{
    return (mouseState & MouseMaskOf(button)) != 0;
}

bool InputsState::IsMouseButtonDown(int button) const
{
    const uint32_t mask = MouseMaskOf(button);
    return (mouseState & mask) != 0 && (prevMouseState & mask) == 0;
}

bool InputsState::IsMouseButtonUp(int button) const
{
    const uint32_t mask = MouseMaskOf(button);
    return (mouseState & mask) == 0 && (prevMouseState & mask) != 0;
}

ButtonState InputsState::GetButtonStateWithChecks(const ke::string& name) const
{
    const auto found = buttonStates.find(name);
    if (found == buttonStates.end())
    {
        Log(LogLevel::Warning, "Unknown button name: %s", name.c_str());
        return ButtonState();
    }
    return found->second;
}

float InputsState::GetAxisWithChecks(const ke::string& name) const
{
    const auto found = axisStates.find(name);
    if (found == axisStates.end())
    {
        Log(LogLevel::Warning, "Unknown axis name: %s", name.c_str());
        return 0.0f;
    }
    return found->second;
}
