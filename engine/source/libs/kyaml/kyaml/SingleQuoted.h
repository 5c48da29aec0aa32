#pragma once
// The text of a single-quoted scalar from its source (internal to kyaml and
// its tests). Both parse paths read single-quoted scalars with it: libfyaml's
// own text of them is wrong, and leaks, when "''" escapes come in a row, and
// it folds a CR LF break before the closing quote wrongly.

#include <string>
#include <string_view>

namespace kyaml::detail
{
    // source is what stands between the quotes, as written: every quote in it
    // is the first of a "''" pair. out receives the scalar's text: "''" is one
    // quote, and lines are folded as YAML 1.2 folds flow scalars (blanks
    // around a line break are dropped, a single break becomes a space, n
    // breaks in a row become n - 1 line feeds). Breaks are LF, CR and CR LF;
    // blanks are spaces and tabs. Other bytes, UTF-8 included, are copied.
    void UnfoldSingleQuoted(std::string_view source, std::string& out);
}
