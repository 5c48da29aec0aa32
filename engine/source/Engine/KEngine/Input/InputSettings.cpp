/*
 * Describes the input settings object to the reflection system as a child of Object; the strings
 * passed to AddVar are the names its fields get there.
 */
#include "KEngine/Input/InputSettings.h"

ReflectedTypeBase* InputSettings::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<InputSettings>(staticType, "InputSettings", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<InputSettings, Object>(t);
        ReflectUtils::AddVar(t, "buttons", &InputSettings::buttons);
        ReflectUtils::AddVar(t, "axis", &InputSettings::axis);
        ReflectUtils::AddVar(t, "forceTouchMode", &InputSettings::forceTouchMode);
    });
}
