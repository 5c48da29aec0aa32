#pragma once
// The two paths behind kyaml::Parse (internal to kyaml and its tests).
//
// ScanSubset reads the YAML that Emit writes and that people edit by hand:
// block mappings and sequences, plain and double-quoted scalars on one line
// (with the escapes Emit writes), tags, anchors, aliases, flow collections on
// one line, comments and document markers. Anything else, and anything
// malformed, makes it give up: it then returns false with the tree cleared
// and nothing reported, and the caller parses the same text with
// ParseEvents. When it succeeds, the tree, the duplicate-key warnings and
// their locations are the ones ParseEvents gives for the same text.
//
// ParseEvents is libfyaml's event parser: all of YAML, with its diagnostics.

#include "kyaml/Tree.h"

#include <string_view>

namespace kyaml::detail
{
    bool ScanSubset(Tree& tree, std::string_view text, std::string_view fileName);
    bool ParseEvents(Tree& tree, std::string_view text, std::string_view fileName);
}
