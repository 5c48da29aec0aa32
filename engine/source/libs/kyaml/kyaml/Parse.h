#pragma once
// Parsing YAML text into a kyaml::Tree. The YAML the engine writes and people
// edit by hand is read by kyaml's own scanner; anything else, and anything
// malformed, by libfyaml's event parser, which also gives every diagnostic.
// Both paths build the same tree (Scanner.h); single-quoted scalars are read
// by kyaml on both (ScalarSource.h).
//
// The tree's old content is replaced. Scalars are stored unescaped; quoted
// scalars get the VAL_STR / KEY_STR mark. Tags and anchors are kept as marks
// with their texts; an alias is resolved by copying the anchored subtree.
// A document's root node becomes the tree's root; several documents become a
// STREAM root whose children are the DOC nodes. An empty text gives a root
// without marks. Duplicate keys are kept (lookup takes the first); each one is
// reported through the error hook as a warning, and parsing goes on.
// On a syntax error every diagnostic goes through the error hook with the
// file name, line, column and byte offset; the function returns false and the
// tree is left empty (a root without marks). Parsing never aborts.
// A text with a NUL byte or malformed UTF-8, or one that the parser stops
// reading before its end, fails the same way: a tree of part of a text is
// never returned.

#include "kyaml/Tree.h"

#include <string_view>

namespace kyaml
{
    // text need not be NUL-terminated; it is not kept after the call.
    bool Parse(Tree& tree, std::string_view text, std::string_view fileName = {});
}
