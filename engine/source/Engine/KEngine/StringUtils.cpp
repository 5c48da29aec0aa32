/*
 * Compares, splits, lower-cases and converts texts. The comparisons all end in one template,
 * CompareViews, which takes the folding function as a template argument; the overloads differ in
 * how they turn their arguments into views. The ke::string and pointer overloads measure with
 * strlen and so stop at the first NUL, while the view overloads, and with them Equals and EqualsI,
 * compare the full size. The conversions work unit by unit and keep no state.
 */
#include "KEngine/StringUtils.h"

#include <cctype>
#include <cstring>

namespace ke::string_utils
{
    namespace
    {
        char FoldNone(char c)
        {
            return c;
        }

        char FoldAsciiCase(char c)
        {
            // Only A to Z change: 'Q' (81) becomes 81 - 65 + 97 = 113, 'q'. The C locale plays no
            // part, unlike in ToLowerInplace.
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }

        ke::string_view ViewOf(const char* text)
        {
            return text ? ke::string_view(text, strlen(text)) : ke::string_view();
        }

        template<char (*Fold)(char)>
        int32_t CompareViews(ke::string_view a, ke::string_view b)
        {
            const size_t common = a.size() < b.size() ? a.size() : b.size();
            for (size_t i = 0; i < common; ++i)
            {
                const char ca = Fold(a[i]);
                const char cb = Fold(b[i]);
                // The result is a difference, not just -1 or 1: "a" against "c" gives -2, so
                // callers may rely on its sign only.
                if (ca != cb)
                    return static_cast<int32_t>(ca) - static_cast<int32_t>(cb);
            }
            if (a.size() == b.size())
                return 0;
            return a.size() < b.size() ? -1 : 1;
        }
    }

    int32_t Compare(const ke::string& a, const ke::string& b)
    {
        return CompareViews<FoldNone>(ViewOf(a.c_str()), ViewOf(b.c_str()));
    }

    int32_t Compare(const ke::string_view& a, const ke::string_view& b)
    {
        return CompareViews<FoldNone>(a, b);
    }

    int32_t Compare(const char* a, const char* b)
    {
        return CompareViews<FoldNone>(ViewOf(a), ViewOf(b));
    }

    int32_t CompareI(const ke::string& a, const ke::string& b)
    {
        return CompareViews<FoldAsciiCase>(ViewOf(a.c_str()), ViewOf(b.c_str()));
    }

    int32_t CompareI(const ke::string_view& a, const ke::string_view& b)
    {
        return CompareViews<FoldAsciiCase>(a, b);
    }

    int32_t CompareI(const char* a, const char* b)
    {
        return CompareViews<FoldAsciiCase>(ViewOf(a), ViewOf(b));
    }

    bool Equals(ke::string_view a, ke::string_view b)
    {
        return Compare(a, b) == 0;
    }

    bool EqualsI(ke::string_view a, ke::string_view b)
    {
        return CompareI(a, b) == 0;
    }

    ke::string Repeat(char c, int count)
    {
        ke::string text;
        for (int i = 0; i < count; ++i)
            text.append(c);
        return text;
    }

    void ToLowerInplace(ke::string& text)
    {
        // tolower is undefined for negative values other than EOF, so the byte goes through
        // unsigned char first.
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char>(tolower(static_cast<unsigned char>(text[i])));
    }

    ke::vector<ke::string> Split(ke::string_view text, char separator)
    {
        ke::vector<ke::string> pieces;
        size_t pieceStart = 0;
        for (size_t i = 0; i < text.size(); ++i)
        {
            if (text[i] == separator)
            {
                pieces.push_back(ke::string(text.data() + pieceStart, i - pieceStart));
                pieceStart = i + 1;
            }
        }
        // For "a,,b," the last separator, at index 4, sets pieceStart to 5, the size, so nothing
        // is added. An empty text likewise gives no pieces, and "," gives one empty piece.
        if (pieceStart < text.size())
            pieces.push_back(ke::string(text.data() + pieceStart, text.size() - pieceStart));
        return pieces;
    }

    ke::wstring Utf8ToUcs2(const ke::string& text)
    {
        ke::wstring wide;
        wide.resize(text.size());
        // The signed char cast forces the sign extension whether or not plain char is signed. The
        // two bytes C3 A9 become two units, FFC3 and FFA9.
        for (size_t i = 0; i < text.size(); ++i)
            wide[i] = static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(text[i])));
        return wide;
    }

    ke::wstring Utf8ToUtf16(ke::string text)
    {
        return Utf8ToUcs2(text);
    }

    ke::string Ucs2ToUtf8(const ke::wstring& text)
    {
        ke::string narrow;
        narrow.resize(text.size());
        for (size_t i = 0; i < text.size(); ++i)
            narrow[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
        return narrow;
    }

    ke::string Utf16ToUtf8(ke::wstring text)
    {
        return Ucs2ToUtf8(text);
    }

    ke::string ToUtf8String(const wchar_t* text)
    {
        // wchar_t is 32-bit here: test the whole unit, so no unit above 0xFFFF
        // narrows into ASCII.
        ke::string narrow;
        // A null text ends the loop at once. The test for >= 0 matters where wchar_t is signed: a
        // negative unit would otherwise pass as below 0x80.
        for (const wchar_t* c = text; c && *c; ++c)
            narrow.append(*c >= 0 && *c < 0x80 ? static_cast<char>(*c) : '?');
        return narrow;
    }
}
