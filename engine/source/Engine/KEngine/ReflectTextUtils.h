/*
 * Converts between owning strings and views, with the length deciding whether the data pointer is
 * used at all.
 */
#pragma once
// Conversions between the engine's texts and kyaml's std::string_view, shared
// by the serialization sources. An empty text may have a null data pointer.

#include <string_view>
#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"

namespace reflect_text
{
    inline ke::string ToKeString(const char* data, size_t size)
    {
        // The pointer is not handed to the string constructor when the size is 0.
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

    inline ke::string_view ToView(const ke::string& text)
    {
        // The view borrows the string's buffer, so it must not outlive the string or a change to
        // it.
        return ke::string_view(text.c_str(), text.size());
    }

    inline std::string_view ToStd(const ke::string_view& text)
    {
        return text.size() ? std::string_view(text.data(), text.size()) : std::string_view();
    }

    inline ke::string_view ToKe(std::string_view text)
    {
        return ke::string_view(text.data(), text.size());
    }

    inline void Append(ke::string& text, const ke::string_view& tail)
    {
        // An empty tail is skipped, so no pointer arithmetic happens on null data.
        if (tail.size())
            text.append(tail.data(), tail.data() + tail.size());
    }
}
