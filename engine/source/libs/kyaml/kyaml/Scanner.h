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
// kyaml reads the scalars' texts from their source (ScalarSource.h) unless
// the tests ask for libfyaml's own texts, to compare kyaml's reading with;
// where libfyaml's text is known to be wrong (single quotes with "''" or a CR,
// double quotes over several lines, block scalars) kyaml reads it in either
// mode.

#include "kyaml/Tree.h"

#include <cstdint>
#include <string_view>

namespace kyaml::detail
{
    enum class ScalarReading : uint8_t
    {
        KYAML,
        LIBFYAML_WHERE_SOUND,
    };

    bool ScanSubset(Tree& tree, std::string_view text, std::string_view fileName);
    bool ParseEvents(Tree& tree, std::string_view text, std::string_view fileName,
                     ScalarReading reading = ScalarReading::KYAML);
}
