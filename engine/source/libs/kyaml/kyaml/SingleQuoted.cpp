/*
 * Turns the raw source between two single quotes into the scalar's text, in one pass from left to
 * right. UnfoldSingleQuoted picks a case by the character at hand: quote pair, run of blanks, line
 * break or ordinary byte. Each case moves the position past what it has read.
 */
#include "kyaml/SingleQuoted.h"

namespace kyaml::detail
{
    namespace
    {
        bool IsBlank(char c) { return c == ' ' || c == '\t'; }
        bool IsBreak(char c) { return c == '\n' || c == '\r'; }

        // Past the line break at source[at].
        size_t SkipBreak(std::string_view source, size_t at)
        {
            // CR LF has to count as one break; as two it would add an empty line to the fold.
            if (source[at] == '\r' && at + 1 < source.size() && source[at + 1] == '\n')
                return at + 2;
            return at + 1;
        }

        size_t SkipBlanks(std::string_view source, size_t at)
        {
            while (at < source.size() && IsBlank(source[at]))
                ++at;
            return at;
        }
    }

    void UnfoldSingleQuoted(std::string_view source, std::string& out)
    {
        out.clear();
        out.reserve(source.size());
        size_t at = 0;
        while (at < source.size())
        {
            const char c = source[at];
            if (c == '\'')
            {
                out += '\'';
                at += 2;
            }
            else if (IsBlank(c))
            {
                // Blanks before a line break belong to the fold; others are text.
                const size_t end = SkipBlanks(source, at);
                // Blanks at the very end stand before the closing quote, not before a break, so
                // they are kept.
                if (end == source.size() || !IsBreak(source[end]))
                    out.append(source.substr(at, end - at));
                at = end;
            }
            else if (IsBreak(c))
            {
                // For a, two line feeds and b, the second break makes emptyLines 1 and the result
                // is a, one line feed, b.
                size_t emptyLines = 0;
                at = SkipBlanks(source, SkipBreak(source, at));
                while (at < source.size() && IsBreak(source[at]))
                {
                    ++emptyLines;
                    at = SkipBlanks(source, SkipBreak(source, at));
                }
                if (emptyLines == 0)
                    out += ' ';
                else
                    out.append(emptyLines, '\n');
            }
            else
            {
                out += c;
                ++at;
            }
        }
    }
}
