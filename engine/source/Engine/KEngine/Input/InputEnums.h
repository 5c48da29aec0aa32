#pragma once
// The enums through which input mappings store keys. Every one is stored as its number.
//
// SDL_GamepadButton and SDL_GamepadAxis keep the names and values of SDL3's gamepad enums so
// stored mappings and scripts read the same on every SDL version; SDL2 reports buttons 0..20
// only, the rest read as released. SDL_Scancode is SDL's own; its enumerator names are SDL's
// key names, read at run time.

#include <stdint.h>
#include <SDL_scancode.h>
#include "KEngine/ReflectEnum.h"

enum class MouseButton : int32_t
{
    Left = 0,
    Right = 1,
    Middle = 2,
    Count = 3,
};

enum SDL_GamepadButton : int32_t
{
    SDL_GAMEPAD_BUTTON_INVALID = -1,
    SDL_GAMEPAD_BUTTON_SOUTH,
    SDL_GAMEPAD_BUTTON_EAST,
    SDL_GAMEPAD_BUTTON_WEST,
    SDL_GAMEPAD_BUTTON_NORTH,
    SDL_GAMEPAD_BUTTON_BACK,
    SDL_GAMEPAD_BUTTON_GUIDE,
    SDL_GAMEPAD_BUTTON_START,
    SDL_GAMEPAD_BUTTON_LEFT_STICK,
    SDL_GAMEPAD_BUTTON_RIGHT_STICK,
    SDL_GAMEPAD_BUTTON_LEFT_SHOULDER,
    SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER,
    SDL_GAMEPAD_BUTTON_DPAD_UP,
    SDL_GAMEPAD_BUTTON_DPAD_DOWN,
    SDL_GAMEPAD_BUTTON_DPAD_LEFT,
    SDL_GAMEPAD_BUTTON_DPAD_RIGHT,
    SDL_GAMEPAD_BUTTON_MISC1,
    SDL_GAMEPAD_BUTTON_RIGHT_PADDLE1,
    SDL_GAMEPAD_BUTTON_LEFT_PADDLE1,
    SDL_GAMEPAD_BUTTON_RIGHT_PADDLE2,
    SDL_GAMEPAD_BUTTON_LEFT_PADDLE2,
    SDL_GAMEPAD_BUTTON_TOUCHPAD,
    SDL_GAMEPAD_BUTTON_MISC2,
    SDL_GAMEPAD_BUTTON_MISC3,
    SDL_GAMEPAD_BUTTON_MISC4,
    SDL_GAMEPAD_BUTTON_MISC5,
    SDL_GAMEPAD_BUTTON_MISC6,
    SDL_GAMEPAD_BUTTON_COUNT,
};

enum SDL_GamepadAxis : int32_t
{
    SDL_GAMEPAD_AXIS_INVALID = -1,
    SDL_GAMEPAD_AXIS_LEFTX,
    SDL_GAMEPAD_AXIS_LEFTY,
    SDL_GAMEPAD_AXIS_RIGHTX,
    SDL_GAMEPAD_AXIS_RIGHTY,
    SDL_GAMEPAD_AXIS_LEFT_TRIGGER,
    SDL_GAMEPAD_AXIS_RIGHT_TRIGGER,
    SDL_GAMEPAD_AXIS_COUNT,
};

// "SDL_Scancode": entries (0, "Unknown") and then every scancode below 512 that SDL names.
class ReflectedTypeScancodeEnum : public ReflectedTypeEnumBase
{
public:
    ReflectedTypeScancodeEnum();

    void Construct(void* p) const override;
    void Serialize(SerializationContext& ctx, const void* p) const override;
    void Deserialize(const SerializationContext& ctx, void* p) const override;
    // Built on the first call; the same list from then on.
    const ke::vector<EnumEntry>& GetEnumEntries() const override;
};

template <>
ReflectedTypeBase* GetReflectedType<MouseButton>();
template <>
ReflectedTypeBase* GetReflectedType<SDL_Scancode>();
template <>
ReflectedTypeBase* GetReflectedType<SDL_GamepadButton>();
template <>
ReflectedTypeBase* GetReflectedType<SDL_GamepadAxis>();
