/*
 * Supplies the reflected types of the input enums. Scancodes get a type of their own, whose
 * entries are read from SDL's names at run time and whose values pass through uint64_t to the base
 * class; the other enums take theirs from GetEnumDescription.
 */
#include "KEngine/Input/InputEnums.h"

#include <SDL_keyboard.h>

namespace
{
    constexpr int scancodesCount = SDL_NUM_SCANCODES;

    ke::vector<EnumEntry> BuildScancodeEntries()
    {
        ke::vector<EnumEntry> entries;
        entries.reserve(scancodesCount);
        // Added by hand because SDL gives scancode 0 an empty name, which the loop skips; 0 is
        // therefore listed once.
        entries.push_back(EnumEntry{0, ke::string_view("Unknown")});
        for (int code = 0; code < scancodesCount; ++code)
        {
            // SDL's own static text; it lives as long as the program.
            const char* name = SDL_GetScancodeName(SDL_Scancode(code));
            if (name != nullptr && name[0] != '\0')
                entries.push_back(EnumEntry{uint64_t(code), ke::string_view(name)});
        }
        return entries;
    }
}

ReflectedTypeScancodeEnum::ReflectedTypeScancodeEnum() : ReflectedTypeEnumBase("SDL_Scancode", sizeof(SDL_Scancode)) {}

void ReflectedTypeScancodeEnum::Construct(void* p) const
{
    (void)p;
}

void ReflectedTypeScancodeEnum::Serialize(SerializationContext& ctx, const void* p) const
{
    SerializeBase(ctx, CastToU64(p));
}

void ReflectedTypeScancodeEnum::Deserialize(const SerializationContext& ctx, void* p) const
{
    // Starts from the present value and writes back only on success, so a failed read leaves the
    // scancode as it was.
    uint64_t value = CastToU64(p);
    if (DeserializeBase(ctx, value))
        CastFromU64(p, value);
}

const ke::vector<EnumEntry>& ReflectedTypeScancodeEnum::GetEnumEntries() const
{
    static const ke::vector<EnumEntry> entries = BuildScancodeEntries();
    return entries;
}

template <>
ReflectedTypeBase* GetReflectedType<MouseButton>()
{
    return GetEnumDescription<MouseButton, false>("MouseButton");
}

template <>
ReflectedTypeBase* GetReflectedType<SDL_Scancode>()
{
    // Being local to the function, it is built on first use and is ready for registrators that run
    // during static initialization.
    static ReflectedTypeScancodeEnum type;
    return &type;
}

template <>
ReflectedTypeBase* GetReflectedType<SDL_GamepadButton>()
{
    return GetEnumDescription<SDL_GamepadButton, false>("SDL_GamepadButton");
}

template <>
ReflectedTypeBase* GetReflectedType<SDL_GamepadAxis>()
{
    return GetEnumDescription<SDL_GamepadAxis, false>("SDL_GamepadAxis");
}
