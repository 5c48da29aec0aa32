#pragma once
// Writing a kyaml node and its subtree as YAML text.
//
// Block style, two-space indentation, keys in document order; flow style only
// for empty collections ("[]" and "{}"). A scalar is written plain when it
// reads back as the same text; otherwise (empty, leading/trailing blanks,
// indicators, ": ", " #", control characters, ...) double-quoted with escapes.
// A scalar marked as a string (KEY_STR / VAL_STR) is also quoted when other
// YAML readers would take it for null, bool or number ("true", "~", "12", "").
// An empty value that is not marked as a string, and a node without value
// and without children, are written as nothing ("key:"). A node with
// children but neither MAP nor SEQ is written as a map when its first child
// has a key, otherwise as a sequence.
// The node's own key is not written: the output is the node's content as a
// document. Parsing the output gives the same texts, marks and structure
// (byte sequences that are not valid UTF-8 are the one exception: they are
// written as \xHH escapes, which read back as U+00HH).
// Tags and anchors are written before the value ("!tag", "&name").

#include "kyaml/NodeRef.h"

#include <iosfwd>
#include <string>

namespace kyaml
{
    // Appends the YAML text of the node to out.
    void Emit(const Tree& tree, id_type id, std::string& out);
    std::string Emit(const Tree& tree, id_type id = Tree::RootId());
    std::string Emit(const NodeRef& node);  // "" for null refs and seeds

    std::ostream& operator<<(std::ostream& os, const NodeRef& node);
}
