/*
 * Rebuilds the value of a YAML scalar from its raw source text. The three flow styles share
 * UnfoldFlow, a single left-to-right pass that folds line breaks and, depending on the style,
 * resolves doubled quotes or backslash escapes. Block scalars take another route: ReadBlockScalar
 * splits the body into lines, settles the indentation, then joins the lines and applies the
 * chomping. Both build on the same helpers for blanks and breaks, which take a position and return
 * the one after what they skipped. The output string is cleared before the source is read, so the
 * source must not be a view into it.
 */
#include "kyaml/ScalarSource.h"

#include <cstdint>
#include <vector>

namespace kyaml::detail
{
    namespace
    {
        bool IsBlank(char c) { return c == ' ' || c == '\t'; }
        bool IsBreak(char c) { return c == '\n' || c == '\r'; }

        // Past the line break at source[at].
        size_t SkipBreak(std::string_view source, size_t at)
        {
            // CR LF is skipped as one break; taken singly, its LF would count as an empty line in
            // the fold. at must stand on a break, as source[at] is read unchecked.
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

        // Past the line break at source[at], the empty lines after it and the
        // next line's leading blanks; counts the empty lines.
        size_t SkipFold(std::string_view source, size_t at, size_t& emptyLines)
        {
            // For "a", a break, a line of two spaces, a break and " b", the count is 1 and the
            // result points at 'b'. Lines holding only blanks count as empty because their blanks
            // are skipped before the next test.
            emptyLines = 0;
            at = SkipBlanks(source, SkipBreak(source, at));
            while (at < source.size() && IsBreak(source[at]))
            {
                ++emptyLines;
                at = SkipBlanks(source, SkipBreak(source, at));
            }
            return at;
        }

        // The escape after a backslash at source[at] (at indexes the character
        // after the backslash); returns the index after it. Unknown escapes are
        // copied as written.
        size_t AppendEscape(std::string_view source, size_t at, std::string& out)
        {
            // at must be inside source; UnfoldFlow makes sure a character follows the backslash.
            const char e = source[at++];
            switch (e)
            {
            // Puts a real NUL into the string, so the value must be handled by its length, not as
            // a C string.
            case '0': out += '\0'; return at;
            case 'a': out += '\a'; return at;
            case 'b': out += '\b'; return at;
            case 't':
            case '\t': out += '\t'; return at;
            case 'n': out += '\n'; return at;
            case 'v': out += '\v'; return at;
            case 'f': out += '\f'; return at;
            case 'r': out += '\r'; return at;
            case 'e': out += '\x1b'; return at;
            case ' ': out += ' '; return at;
            case '"': out += '"'; return at;
            case '/': out += '/'; return at;
            case '\\': out += '\\'; return at;
            case 'N': AppendUtf8(out, 0x85); return at;
            case '_': AppendUtf8(out, 0xA0); return at;
            case 'L': AppendUtf8(out, 0x2028); return at;
            case 'P': AppendUtf8(out, 0x2029); return at;
            case 'x':
            case 'u':
            case 'U':
            {
                // The digit count is fixed by the letter: in "\x414" only "41" belongs to the
                // escape, giving 'A' followed by a plain '4'. Eight digits just fill the 32 bits
                // of cp, so the shifts lose nothing before the range check.
                const size_t digits = e == 'x' ? 2 : e == 'u' ? 4 : 8;
                uint32_t cp = 0;
                size_t i = 0;
                for (; i < digits && at + i < source.size() && HexDigit(source[at + i]) >= 0; ++i)
                    cp = cp << 4 | uint32_t(HexDigit(source[at + i]));
                if (i == digits && cp <= 0x10FFFF)
                {
                    AppendUtf8(out, cp);
                    return at + digits;
                }
                break;
            }
            default: break;
            }
            // Reached by unknown letters and by numeric escapes with too few digits or too large a
            // value. Only the backslash and the letter are written; at still stands on the digits,
            // which the caller then copies as ordinary text.
            out += '\\';
            out += e;
            return at;
        }

        // The styles differ only in two branches of UnfoldFlow; folding is the same for all three.
        enum class FlowStyle
        {
            PLAIN,
            SINGLE_QUOTED,
            DOUBLE_QUOTED,
        };

        // The folding all flow scalars share, with the escapes of the quoted styles.
        void UnfoldFlow(std::string_view source, FlowStyle style, std::string& out)
        {
            const bool doubleQuoted = style == FlowStyle::DOUBLE_QUOTED;
            out.clear();
            // A good guess rather than a bound: "\L" grows from two bytes to three, and the string
            // can still grow.
            out.reserve(source.size());
            size_t at = 0;
            while (at < source.size())
            {
                const char c = source[at];
                if (style == FlowStyle::SINGLE_QUOTED && c == '\'')
                {
                    out += '\'';
                    // Steps over both quotes of the pair. The second is not looked at, which
                    // relies on the caller passing only paired quotes.
                    at += 2;
                }
                else if (doubleQuoted && c == '\\' && at + 1 < source.size())
                {
                    if (!IsBreak(source[at + 1]))
                    {
                        at = AppendEscape(source, at + 1, out);
                        continue;
                    }
                    // An escaped line break: the lines join, empty lines after it stay line feeds.
                    at = SkipBlanks(source, SkipBreak(source, at + 1));
                    // Unlike an ordinary fold, no empty lines means nothing is written, not a
                    // space: "a\", a break and "  b" give "ab". With one empty line between them
                    // the result is 'a', a line feed, 'b'.
                    while (at < source.size() && IsBreak(source[at]))
                    {
                        out += '\n';
                        at = SkipBlanks(source, SkipBreak(source, at));
                    }
                }
                else if (IsBlank(c))
                {
                    // Blanks before a line break belong to the fold; others are text.
                    const size_t end = SkipBlanks(source, at);
                    // Blanks at the very end of the source are kept, since no break follows them:
                    // the quoted text "a " keeps its space.
                    if (end == source.size() || !IsBreak(source[end]))
                        out.append(source.substr(at, end - at));
                    at = end;
                }
                else if (IsBreak(c))
                {
                    size_t emptyLines = 0;
                    at = SkipFold(source, at, emptyLines);
                    // One break between "a" and "b" gives "a b"; two give one line feed, three
                    // give two.
                    if (emptyLines == 0)
                        out += ' ';
                    else
                        out.append(emptyLines, '\n');
                }
                else
                {
                    // Going byte by byte is fine for UTF-8, as no byte of a multi-byte sequence
                    // equals any of the ASCII characters tested above.
                    out += c;
                    ++at;
                }
            }
        }

        struct BlockLine
        {
            std::string_view content;  // after the indentation; empty for an empty line
            bool isText;               // false for an empty line
            // False only for a last line that the body ends without a break; such a line adds no
            // line feed at the end of the value.
            bool hasBreak;
        };
    }

    void AppendUtf8(std::string& out, uint32_t cp)
    {
        // The ranges choose one to four bytes, with six bits of the code point in each byte after
        // the first. U+00A0 takes two: 0xC0 | 2 is 0xC2 and 0x80 | 0x20 is 0xA0. The shifts bind
        // tighter than & and |.
        if (cp < 0x80)
            out += char(cp);
        else if (cp < 0x800)
        {
            out += char(0xC0 | cp >> 6);
            out += char(0x80 | (cp & 0x3F));
        }
        else if (cp < 0x10000)
        {
            out += char(0xE0 | cp >> 12);
            out += char(0x80 | (cp >> 6 & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
        else
        {
            out += char(0xF0 | cp >> 18);
            out += char(0x80 | (cp >> 12 & 0x3F));
            out += char(0x80 | (cp >> 6 & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    // Digits and both letter cases are accepted: 'c' and 'C' give 12. The -1 is what ends the
    // digit loops of the escape readers, so callers must test it before converting to unsigned.
    int HexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Quotes and backslashes are ordinary characters in this style; only blanks and breaks are
    // treated specially.
    void UnfoldPlain(std::string_view source, std::string& out)
    {
        UnfoldFlow(source, FlowStyle::PLAIN, out);
    }

    void UnfoldSingleQuoted(std::string_view source, std::string& out)
    {
        UnfoldFlow(source, FlowStyle::SINGLE_QUOTED, out);
    }

    void UnfoldDoubleQuoted(std::string_view source, std::string& out)
    {
        UnfoldFlow(source, FlowStyle::DOUBLE_QUOTED, out);
    }

    void ReadBlockScalar(std::string_view header, std::string_view body, long parentIndent, std::string& out)
    {
        out.clear();
        const bool folded = !header.empty() && header[0] == '>';
        char chomping = 0;  // '-' strip, '+' keep, 0 clip
        long indentIndicator = 0;
        // The two indicators may come in either order, "2-" or "-2", so the two characters after
        // the style are each tested for both. Stopping there keeps digits and dashes of a trailing
        // comment from being read as indicators.
        for (size_t i = 1; i < header.size() && i < 3; ++i)
        {
            if (header[i] == '-' || header[i] == '+')
                chomping = header[i];
            else if (header[i] >= '1' && header[i] <= '9')
                indentIndicator = header[i] - '0';
        }

        // Parallel lists: breaks[i] tells whether raw[i] ended in a line break. A break at the end
        // of the body closes its line and starts no further one, so "a" plus a break is one line.
        std::vector<std::string_view> raw;
        std::vector<bool> breaks;
        for (size_t at = 0; at < body.size();)
        {
            size_t end = at;
            while (end < body.size() && !IsBreak(body[end]))
                ++end;
            raw.push_back(body.substr(at, end - at));
            breaks.push_back(end < body.size());
            at = end < body.size() ? SkipBreak(body, end) : end;
        }

        // The content's indentation: from the indicator, else from the first
        // line holding more than spaces, else the deepest empty line.
        long indent = -1;
        // The indicator counts from the parent's column, with a negative one taken as 0: parent 2
        // and indicator 2 give 4. A value set here also switches off the detection below.
        if (indentIndicator > 0)
            indent = (parentIndent > 0 ? parentIndent : 0) + indentIndicator;
        for (size_t i = 0; indent < 0 && i < raw.size(); ++i)
        {
            const size_t spaces = raw[i].find_first_not_of(' ');
            if (spaces != std::string_view::npos)
                indent = long(spaces);
        }
        // Every line holds only spaces. Taking the longest as the indentation makes them all count
        // as empty lines rather than text.
        if (indent < 0)
        {
            indent = 0;
            for (std::string_view line : raw)
                indent = line.size() > size_t(indent) ? long(line.size()) : indent;
        }

        std::vector<BlockLine> lines;
        for (size_t i = 0; i < raw.size(); ++i)
        {
            std::string_view line = raw[i];
            const size_t spaces = line.find_first_not_of(' ');
            const size_t leading = spaces == std::string_view::npos ? line.size() : spaces;
            // A line of spaces is empty only up to the indentation. With indent 2, four spaces are
            // a text line whose content is two spaces.
            if (line.size() <= size_t(indent) && spaces == std::string_view::npos)
                lines.push_back(BlockLine{{}, false, breaks[i]});
            else if (leading >= size_t(indent))
                lines.push_back(BlockLine{line.substr(size_t(indent)), true, breaks[i]});
            else
                break;  // less indented: past the scalar
        }

        // The value lines.size() stands for "no text line"; the tests below depend on it.
        size_t lastText = lines.size();
        for (size_t i = lines.size(); i > 0; --i)
            if (lines[i - 1].isText)
            {
                lastText = i - 1;
                break;
            }

        if (lastText < lines.size())
        {
            bool previousIsPlain = false;  // the previous text line folds (starts with no blank)
            size_t emptyLines = 0;
            bool first = true;
            for (size_t i = 0; i <= lastText; ++i)
            {
                const BlockLine& line = lines[i];
                if (!line.isText)
                {
                    ++emptyLines;
                    continue;
                }
                // In a folded scalar a break is folded only between two lines that both start with
                // a non-blank. For "a", "  x", "b" under '>', both breaks around the indented line
                // stay line feeds.
                const bool isPlain = !line.content.empty() && !IsBlank(line.content[0]);
                // Empty lines before the first text have no preceding text line whose break would
                // be added, so they give exactly one line feed each.
                if (first)
                    out.append(emptyLines, '\n');
                else if (folded && previousIsPlain && isPlain)
                {
                    // The first break is used up by the fold: "a" and "b" on adjacent lines give
                    // "a b", and one empty line between them gives a single line feed. The literal
                    // path below writes emptyLines + 1 instead.
                    if (emptyLines == 0)
                        out += ' ';
                    else
                        out.append(emptyLines, '\n');
                }
                else
                    out.append(emptyLines + 1, '\n');
                out.append(line.content);
                previousIsPlain = isPlain;
                emptyLines = 0;
                first = false;
            }
            // Clip and keep both retain the last text line's own break, if it had one; strip drops
            // it.
            if (chomping != '-' && lines[lastText].hasBreak)
                out += '\n';
        }
        if (chomping == '+')
        {
            // Keep adds the empty lines after the last text, or all of them when there is no text.
            // For "a" and two empty lines, each with a break, '+' ends in three line feeds, clip
            // in one and '-' in none.
            for (size_t i = lastText < lines.size() ? lastText + 1 : 0; i < lines.size(); ++i)
                if (lines[i].hasBreak)
                    out += '\n';
        }
    }
}
