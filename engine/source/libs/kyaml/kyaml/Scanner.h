#pragma once
// The two paths behind kyaml::Parse (internal to kyaml and its tests).
//
// ScanSubset reads the YAML that Emit writes and that people edit by hand:
// block mappings and sequences, plain and double-quoted scalars on one line
// (with the escapes Emit writes), single-quoted scalars (on several lines as
// block values), tags, anchors, aliases, flow collections on one line,
// comments and document markers. Anything else, and anything
// malformed, makes it give up: it then returns false with the tree cleared
// and nothing reported, and the caller parses the same text with
// ParseEvents. When it succeeds, the tree, the duplicate-key warnings and
// their locations are the ones ParseEvents gives for the same text.
//
// ParseEvents is libfyaml's event parser: all of YAML, with its diagnostics.
// Single-quoted scalars are read from their source by kyaml (SingleQuoted.h)
// unless the tests ask for libfyaml's own text, to compare kyaml's reading
// with. libfyaml's is wrong, and leaks, when "''" escapes are inside, and it
// keeps a lone CR LF before a blank last line as a line feed where the break
// folds to a space; scalars with "''" or a CR are read by kyaml in either mode.

#include "kyaml/Tree.h"

#include <cstdint>
#include <string_view>

namespace kyaml::detail
{
    enum class SingleQuotedReading : uint8_t
    {
        KYAML,
        LIBFYAML_WHERE_SOUND,  // libfyaml's text for scalars without "''" or a CR
    };

    bool ScanSubset(Tree& tree, std::string_view text, std::string_view fileName);
    bool ParseEvents(Tree& tree, std::string_view text, std::string_view fileName,
                     SingleQuotedReading singleQuoted = SingleQuotedReading::KYAML);
}
