#pragma once
// Small free functions over ke::string, ke::string_view and zero-terminated
// texts. Comparisons are three-way (negative, 0, positive) over bytes read as
// char; a proper prefix sorts first; a null pointer is the empty text. The
// case-insensitive forms fold ASCII letters only.

#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"
#include "KEngine/Types/Vector.h"
#include "KEngine/Types/WString.h"

#include <cstdint>

namespace ke::string_utils
{
    int32_t Compare(const ke::string& a, const ke::string& b);
    int32_t Compare(const ke::string_view& a, const ke::string_view& b);
    int32_t Compare(const char* a, const char* b);
    int32_t CompareI(const ke::string& a, const ke::string& b);
    int32_t CompareI(const ke::string_view& a, const ke::string_view& b);
    int32_t CompareI(const char* a, const char* b);

    bool Equals(ke::string_view a, ke::string_view b);
    bool EqualsI(ke::string_view a, ke::string_view b);

    // count copies of c; empty for a count of 0 or less.
    ke::string Repeat(char c, int count);
    // Lower-cases every character with the C library's mapping.
    void ToLowerInplace(ke::string& text);

    // The pieces between separators: inner empty pieces are kept, a trailing
    // empty piece is dropped ("a,,b," gives "a", "", "b").
    ke::vector<ke::string> Split(ke::string_view text, char separator);

    // Byte-per-unit conversions without decoding: each byte becomes one unit,
    // sign-extended (0xC3 gives 0xFFC3); back, units from 0x80 up become '?'.
    ke::wstring Utf8ToUcs2(const ke::string& text);
    ke::wstring Utf8ToUtf16(ke::string text);
    ke::string Ucs2ToUtf8(const ke::wstring& text);
    ke::string Utf16ToUtf8(ke::wstring text);
    ke::string ToUtf8String(const wchar_t* text);
}
