#pragma once
// The input settings object of "settings.asset": the named buttons and axes, and the switch
// that turns the touch controls on without a touch screen.

#include "KEngine/Input/InputMappings.h"
#include "KEngine/Object.h"

class InputSettings : public Object
{
    KE_REFLECTED_OBJECT()

public:
    ke::vector<InputButtonMapping> buttons;
    ke::vector<InputAxisMapping> axis;
    bool forceTouchMode = false;
};
