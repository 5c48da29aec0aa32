/*
 * Makes the input enums and both mapping structs known to reflection before main runs. Each
 * registrator takes the type that a GetReflectedType or TypeOf call returns, and each TypeOf lists
 * its struct's fields in a lambda passed to DescribeType.
 */
#include "KEngine/Input/InputMappings.h"

// Within this source file these run from top to bottom, so the enum types are registered ahead of
// the structs whose lists hold them.
static TypeRegistrator scancodeTypeRegistrator(GetReflectedType<SDL_Scancode>());
static TypeRegistrator gamepadButtonTypeRegistrator(GetReflectedType<SDL_GamepadButton>());
static TypeRegistrator gamepadAxisTypeRegistrator(GetReflectedType<SDL_GamepadAxis>());
static TypeRegistrator mouseButtonTypeRegistrator(GetReflectedType<MouseButton>());
static TypeRegistrator buttonMappingTypeRegistrator(InputButtonMapping::TypeOf());
static TypeRegistrator axisMappingTypeRegistrator(InputAxisMapping::TypeOf());

ReflectedTypeBase* InputButtonMapping::TypeOf()
{
    // Null by constant initialization, hence already set when the registrators above call in
    // during startup.
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<InputButtonMapping>(staticType, "InputButtonMapping", [](ReflectedTypeBase* t) {
        // The string is given apart from the member pointer; renaming the member alone keeps the
        // reflected name, and changing the string changes it.
        ReflectUtils::AddVar(t, "name", &InputButtonMapping::name);
        ReflectUtils::AddVar(t, "mouseKeys", &InputButtonMapping::mouseKeys);
        ReflectUtils::AddVar(t, "keyboardKeys", &InputButtonMapping::keyboardKeys);
        ReflectUtils::AddVar(t, "gamepadKeys", &InputButtonMapping::gamepadKeys);
    });
}

ReflectedTypeBase* InputAxisMapping::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<InputAxisMapping>(staticType, "InputAxisMapping", [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "name", &InputAxisMapping::name);
        ReflectUtils::AddVar(t, "positiveKeyboardKeys", &InputAxisMapping::positiveKeyboardKeys);
        ReflectUtils::AddVar(t, "negativeKeyboardKeys", &InputAxisMapping::negativeKeyboardKeys);
        ReflectUtils::AddVar(t, "positiveGamepadKeys", &InputAxisMapping::positiveGamepadKeys);
        ReflectUtils::AddVar(t, "negativeGamepadKeys", &InputAxisMapping::negativeGamepadKeys);
        ReflectUtils::AddVar(t, "positiveGamepadAxis", &InputAxisMapping::positiveGamepadAxis);
        ReflectUtils::AddVar(t, "negativeGamepadAxis", &InputAxisMapping::negativeGamepadAxis);
    });
}
