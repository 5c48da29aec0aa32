/*
 * Two text checks: one accepts relative paths below temp/, the other printf formats that consume
 * exactly one floating-point value. Both work on a pointer with an explicit length, keep no state
 * and answer with a plain bool.
 */
#include "imgui_lua_bindings.h"

#include <cstring>

namespace ImGuiLua
{
    bool IsScriptFilePath(const char* path, size_t length)
    {
        static const char kRoot[] = "temp/";
        const size_t rootLength = sizeof(kRoot) - 1;
        // The length test also turns down the bare root: "temp/" names no file.
        if (!path || length <= rootLength || std::strncmp(path, kRoot, rootLength) != 0)
            return false;
        size_t componentStart = 0;
        for (size_t i = 0; i <= length; ++i)
        {
            const bool atEnd = i == length;
            // The end counts as one more slash, so the last component gets the same tests.
            // "temp/a/" fails here, because an empty component follows its final slash.
            const unsigned char c = atEnd ? '/' : static_cast<unsigned char>(path[i]);
            if (c < 0x20 || c == 0x7f || c == '\\' || c == ':')
                return false;
            if (c != '/')
                continue;
            const size_t componentLength = i - componentStart;
            if (componentLength == 0)
                return false;
            if (componentLength == 2 && path[componentStart] == '.' && path[componentStart + 1] == '.')
                return false;
            if (componentLength == 1 && path[componentStart] == '.')
                return false;
            componentStart = i + 1;
        }
        return true;
    }

    bool IsSingleFloatFormat(const char* format, size_t length)
    {
        int conversions = 0;
        size_t i = 0;
        while (i < length)
        {
            const char c = format[i++];
            if (c == '\0')
                return false;
            if (c != '%')
                continue;
            if (i < length && format[i] == '%')
            {
                ++i;
                continue;
            }
            // strchr also matches the terminating zero of its list, hence the separate test for
            // '\0'.
            while (i < length && std::strchr("-+ #0", format[i]) && format[i] != '\0')
                ++i;
            int digits = 0;
            // At most three digits are taken; in "%1234f" the 4 then fails as a conversion letter.
            while (i < length && format[i] >= '0' && format[i] <= '9' && digits < 3)
                ++i, ++digits;
            if (i < length && format[i] == '.')
            {
                ++i;
                int precision = 0;
                while (i < length && format[i] >= '0' && format[i] <= '9' && precision < 3)
                    ++i, ++precision;
                if (precision == 0)
                    return false;
            }
            // Length modifiers and '*' end up here and fail, so no conversion can ask for a second
            // argument. "%.3f%%" passes, "%d" does not.
            if (i >= length || !std::strchr("fFeEgGaA", format[i]) || format[i] == '\0')
                return false;
            ++i;
            ++conversions;
        }
        return conversions == 1;
    }
}
