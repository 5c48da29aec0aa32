#pragma once
// The text of a quoted or block scalar from its source, as YAML 1.2 reads it
// (internal to kyaml and its tests). kyaml takes every such text from here:
// libfyaml's own texts are wrong in places (runs of "''", a CR LF before a
// closing quote, escaped line breaks, folded lines after empty ones) and leak
// or carry uninitialised bytes there, so libfyaml gives only the structure
// and the marks.
//
// Line breaks are LF, CR and CR LF (each read as one line feed); blanks are
// spaces and tabs. The sources are assumed well formed (the parser checked
// them); other bytes, UTF-8 included, are copied. Each function replaces out.

#include <cstdint>
#include <string>
#include <string_view>

namespace kyaml::detail
{
    // The value of a hexadecimal digit, -1 for another character.
    int HexDigit(char c);
    // Appends a code point (at most U+10FFFF) as UTF-8.
    void AppendUtf8(std::string& out, uint32_t cp);

    // A plain scalar's source, from its first character to its last: lines
    // fold as in UnfoldSingleQuoted.
    void UnfoldPlain(std::string_view source, std::string& out);

    // source is what stands between the quotes: every quote in it is the
    // first of a "''" pair, which is one quote. Lines are folded as flow
    // scalars fold: blanks around a line break are dropped, a single break
    // becomes a space, n breaks in a row become n - 1 line feeds.
    void UnfoldSingleQuoted(std::string_view source, std::string& out);

    // source is what stands between the quotes, with backslash escapes.
    // Lines fold as in UnfoldSingleQuoted; an escaped line break joins the
    // lines with nothing between them.
    void UnfoldDoubleQuoted(std::string_view source, std::string& out);

    // A literal ('|') or folded ('>') block scalar. header is its indicator
    // and what follows it on its line ("|", ">2-", "|+ # note"); body is its
    // lines after the header line; parentIndent is the column of the block
    // collection it belongs to (0 at the top of a document), to which an
    // indentation indicator adds.
    void ReadBlockScalar(std::string_view header, std::string_view body, long parentIndent, std::string& out);
}
