/*
 * Turns a tree and captured reports into text that tests compare as plain strings. Describe walks
 * the tree with its own stack, so deep nesting costs heap rather than call stack, and sends each
 * text through AppendEscaped to keep the fields apart. DescribeErrors writes the reports in the
 * order they were captured.
 */
#pragma once
// A tree and the reports of a parse as text, with everything a reader can see, so that two
// parses can be compared whole.

#include "ErrorCapture.h"
#include "kyaml/Tree.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kyaml::test
{
    inline void AppendEscaped(std::string& out, std::string_view text)
    {
        for (char c : text)
        {
            // Escaping the bar and the backslash keeps different texts from printing alike: "a|b"
            // becomes "a\7cb". Without the cast, bytes from 0x80 up would be negative where char
            // is signed and be escaped too.
            if (uint8_t(c) < 0x20 || c == '|' || c == '\\')
            {
                char hex[8];
                std::snprintf(hex, sizeof(hex), "\\%02x", uint8_t(c));
                out += hex;
            }
            else
                out += c;
        }
    }

    // Every live node in document order: id, type, key, value, tags and anchors.
    inline std::string Describe(const Tree& tree)
    {
        std::string out;
        std::vector<std::pair<id_type, int>> work{{Tree::RootId(), 0}};
        while (!work.empty())
        {
            auto [id, depth] = work.back();
            work.pop_back();
            out.append(size_t(depth), ' ');
            out += std::to_string(id) + " " + std::to_string(tree.Type(id)) + "|";
            for (std::string_view text : {tree.Key(id), tree.Val(id), tree.KeyTag(id), tree.ValTag(id),
                                          tree.KeyAnchor(id), tree.ValAnchor(id)})
            {
                AppendEscaped(out, text);
                out += '|';
            }
            out += '\n';
            size_t first = work.size();
            for (id_type c = tree.FirstChild(id); c != NONE; c = tree.NextSibling(c))
                work.emplace_back(c, depth + 1);
            // The stack pops from the back, so the children just pushed are turned round to come
            // out first to last.
            std::reverse(work.begin() + long(first), work.end());
        }
        return out;
    }

    inline std::string DescribeErrors(const ErrorCapture& errors)
    {
        std::string out;
        for (const CapturedError& e : errors.Errors())
            out += e.name + ":" + std::to_string(e.line) + ":" + std::to_string(e.col) + ":" +
                   std::to_string(e.offset) + ": " + e.msg + "\n";
        return out;
    }
}
