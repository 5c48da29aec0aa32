/*
 * Turns scalar values into text and back, and tells whether a plain text would be taken for
 * something other than a string. The FormatScalar and ParseScalar overloads hand over to one
 * template for integers and one for floating point, built on std::to_chars and std::from_chars;
 * bool has its own code. A formatted number is a view into the caller's buffer, so it lasts only
 * until that buffer is reused or goes away. LooksLikeNonString does not use the parsers: it
 * matches a word list and number patterns, and it recognises more spellings than ParseScalar
 * reads.
 */
#include "kyaml/Scalar.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace kyaml
{
    namespace
    {
        template <class T>
        std::string_view FormatInteger(ScalarBuffer& buf, T value)
        {
            // The result code needs no check: the longest 64-bit integer takes 20 characters and
            // the buffer holds 40. No NUL is written, so the view's length is the only end of the
            // text.
            auto res = std::to_chars(buf.chars, buf.chars + sizeof(buf.chars), value);
            return {buf.chars, size_t(res.ptr - buf.chars)};
        }

        template <class T>
        std::string_view FormatFloat(ScalarBuffer& buf, T value)
        {
            // These texts are literals, so buf stays untouched; to_chars would write "nan" and
            // "inf" without the YAML dot.
            if (std::isnan(value))
                return ".nan";
            if (std::isinf(value))
                return value > 0 ? ".inf" : "-.inf";
            // Without a precision argument to_chars picks the shortest text that reads back: 0.1f
            // gives "0.1", not the digits of its double value.
            auto res = std::to_chars(buf.chars, buf.chars + sizeof(buf.chars), value);
            return {buf.chars, size_t(res.ptr - buf.chars)};
        }

        template <class T>
        bool ParseInteger(std::string_view text, T& out)
        {
            // Parsing goes into a local, so out keeps its old value on every failing path.
            T value{};
            const char* end = text.data() + text.size();
            auto res = std::from_chars(text.data(), end, value, 10);
            // from_chars stops at the first character it can't use and still reports success, so
            // the end pointer must be compared too: "12px" yields 12 but stops at 'p' and fails.
            // It takes no leading '+', so "+5" fails.
            if (text.empty() || res.ec != std::errc() || res.ptr != end)
                return false;
            out = value;
            return true;
        }

        template <class T>
        bool ParseFloat(std::string_view text, T& out)
        {
            // from_chars knows "nan" and "inf" but not the dotted YAML forms, so the ones
            // FormatFloat writes are matched first. Other spellings, such as ".NaN" or "+.inf",
            // fall through and fail.
            if (text == ".nan")
            {
                out = std::numeric_limits<T>::quiet_NaN();
                return true;
            }
            if (text == ".inf" || text == "-.inf")
            {
                out = text[0] == '-' ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
                return true;
            }
            T value{};
            const char* end = text.data() + text.size();
            auto res = std::from_chars(text.data(), end, value, std::chars_format::general);
            if (text.empty() || res.ec != std::errc() || res.ptr != end)
                return false;
            out = value;
            return true;
        }

        bool IsDigits(std::string_view s)
        {
            // An empty run is no number; IsCoreFloat relies on this to turn down "1e" and "1e+".
            if (s.empty())
                return false;
            for (char c : s)
                if (c < '0' || c > '9')
                    return false;
            return true;
        }

        bool IsDigitsOf(std::string_view s, std::string_view alphabet)
        {
            if (s.empty())
                return false;
            for (char c : s)
                if (alphabet.find(c) == std::string_view::npos)
                    return false;
            return true;
        }

        // [-+]? ( \. [0-9]+ | [0-9]+ ( \. [0-9]* )? ) ( [eE] [-+]? [0-9]+ )?
        bool IsCoreFloat(std::string_view s)
        {
            size_t i = 0;
            if (i < s.size() && (s[i] == '-' || s[i] == '+'))
                ++i;
            size_t intDigits = 0, fracDigits = 0;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9')
                ++i, ++intDigits;
            if (i < s.size() && s[i] == '.')
            {
                ++i;
                while (i < s.size() && s[i] >= '0' && s[i] <= '9')
                    ++i, ++fracDigits;
            }
            // At least one digit is needed on either side of the dot: "5." and ".5" pass, while
            // ".", "-" and the empty text do not.
            if (intDigits + fracDigits == 0)
                return false;
            if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
            {
                ++i;
                if (i < s.size() && (s[i] == '-' || s[i] == '+'))
                    ++i;
                // The exponent's digits must reach the end of the text, so "1e5x" fails here.
                if (!IsDigits(s.substr(i)))
                    return false;
                return true;
            }
            // Anything left over makes it a string: "1.2.3" stops at the second dot. Integers pass
            // as well, since the dot is optional: "42", "+7" and "007" all count as numbers.
            return i == s.size();
        }
    }

    std::string_view FormatScalar(ScalarBuffer&, bool value) { return value ? "true" : "false"; }
    std::string_view FormatScalar(ScalarBuffer& buf, int32_t value) { return FormatInteger(buf, value); }
    std::string_view FormatScalar(ScalarBuffer& buf, uint32_t value) { return FormatInteger(buf, value); }
    std::string_view FormatScalar(ScalarBuffer& buf, int64_t value) { return FormatInteger(buf, value); }
    std::string_view FormatScalar(ScalarBuffer& buf, uint64_t value) { return FormatInteger(buf, value); }
    std::string_view FormatScalar(ScalarBuffer& buf, long long value) { return FormatInteger(buf, value); }
    std::string_view FormatScalar(ScalarBuffer& buf, unsigned long long value) { return FormatInteger(buf, value); }
    std::string_view FormatScalar(ScalarBuffer& buf, float value) { return FormatFloat(buf, value); }
    std::string_view FormatScalar(ScalarBuffer& buf, double value) { return FormatFloat(buf, value); }

    bool ParseScalar(std::string_view text, bool& out)
    {
        if (text == "true" || text == "True" || text == "TRUE")
        {
            out = true;
            return true;
        }
        if (text == "false" || text == "False" || text == "FALSE")
        {
            out = false;
            return true;
        }
        int64_t asSigned = 0;
        uint64_t asUnsigned = 0;
        // The signed read covers negative numbers; the unsigned one below adds the range above the
        // signed maximum, up to 18446744073709551615. Larger integers and texts such as "1.0"
        // fail.
        if (ParseInteger(text, asSigned))
        {
            out = asSigned != 0;
            return true;
        }
        if (ParseInteger(text, asUnsigned))
        {
            out = asUnsigned != 0;
            return true;
        }
        return false;
    }

    bool ParseScalar(std::string_view text, int32_t& out) { return ParseInteger(text, out); }
    bool ParseScalar(std::string_view text, uint32_t& out) { return ParseInteger(text, out); }
    bool ParseScalar(std::string_view text, int64_t& out) { return ParseInteger(text, out); }
    bool ParseScalar(std::string_view text, uint64_t& out) { return ParseInteger(text, out); }
    bool ParseScalar(std::string_view text, long long& out) { return ParseInteger(text, out); }
    bool ParseScalar(std::string_view text, unsigned long long& out) { return ParseInteger(text, out); }
    bool ParseScalar(std::string_view text, float& out) { return ParseFloat(text, out); }
    bool ParseScalar(std::string_view text, double& out) { return ParseFloat(text, out); }

    bool LooksLikeNonString(std::string_view s)
    {
        // Compared exactly, so a mixed spelling such as "tRUE" is a string.
        static constexpr std::string_view kWords[] = {
            "~", "null", "Null", "NULL", "true", "True", "TRUE", "false", "False", "FALSE",
            "yes", "Yes", "YES", "no", "No", "NO", "on", "On", "ON", "off", "Off", "OFF",
            "y", "Y", "n", "N",
            ".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF", "-.inf", "-.Inf", "-.INF",
            ".nan", ".NaN", ".NAN"};
        if (s.empty())
            return true;  // an empty plain scalar is null
        for (std::string_view w : kWords)
            if (s == w)
                return true;
        // Only unsigned prefixes count: "0o17" is a number, "0o18" is not. A bare "0o" or "0x" is
        // too short for these tests and reaches IsCoreFloat, which stops after the 0 and returns
        // false.
        if (s.size() > 2 && s[0] == '0' && s[1] == 'o')
            return IsDigitsOf(s.substr(2), "01234567");
        if (s.size() > 2 && s[0] == '0' && s[1] == 'x')
            return IsDigitsOf(s.substr(2), "0123456789abcdefABCDEF");
        return IsCoreFloat(s);
    }
}
