#pragma once
// Conversions between the engine's texts (ke::string, ke::string_view) and std::string_view,
// the text type of kyaml and the standard library. An empty text may have a null data pointer:
// every conversion accepts one.

#include <string_view>
#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"

namespace ke::string_conversions
{
    inline ke::string ToKeString(const char* data, size_t size)
    {
        return size ? ke::string(data, size) : ke::string();
    }

    inline ke::string ToKeString(std::string_view text)
    {
        return ToKeString(text.data(), text.size());
    }

    inline ke::string ToKeString(const ke::string_view& text)
    {
        return ToKeString(text.data(), text.size());
    }

    inline ke::string_view ToKeView(const ke::string& text)
    {
        return ke::string_view(text.c_str(), text.size());
    }

    inline ke::string_view ToKeView(std::string_view text)
    {
        return ke::string_view(text.data(), text.size());
    }

    inline std::string_view ToStdView(const ke::string_view& text)
    {
        return text.size() ? std::string_view(text.data(), text.size()) : std::string_view();
    }

    inline std::string_view ToStdView(const ke::string& text)
    {
        return std::string_view(text.c_str(), text.size());
    }

    inline void Append(ke::string& text, const ke::string_view& tail)
    {
        if (tail.size())
            text.append(tail.data(), tail.data() + tail.size());
    }

    inline ke::string Concat(const ke::string_view& head, const ke::string_view& tail)
    {
        ke::string text = ToKeString(head);
        Append(text, tail);
        return text;
    }
}
