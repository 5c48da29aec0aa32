#include "KEngine/Input/InputsState.h"

void ButtonState::Set(bool down)
{
    if (down && !isPressed)
        justPressed = true;
    if (!down && isPressed)
        justReleased = true;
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
