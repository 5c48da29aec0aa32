#pragma once
// kyaml::TreeBuilder: the tree-side steps shared by both parse paths, so that
// the same document gives the same tree node for node whichever path reads it.
//
// It owns the document list (a second document turns the root into a STREAM
// of DOC nodes), the order in which texts, tags and anchors are stored, the
// anchor table and the alias copies with their node budget, and the per-map
// duplicate-key index. Parse errors and their messages stay with the callers.

#include "kyaml/Tree.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace kyaml
{
    class TreeBuilder
    {
    public:
        struct Anchor
        {
            id_type node;
            bool onKey;  // the anchor names the node's key, not its value
        };

        // Keys seen in one map. Small maps keep a hash of each key and walk
        // their children only when a hash repeats; larger ones keep a hash set
        // of the key texts.
        class KeyIndex
        {
        public:
            // True when child's key repeats the key of an earlier child.
            bool Repeats(const Tree& tree, id_type map, id_type child);

        private:
            static constexpr size_t SMALL_MAP = 16;
            std::unique_ptr<std::unordered_set<std::string_view>> m_keys;
            uint32_t m_hashes[SMALL_MAP];
            uint32_t m_count = 0;
        };

        static std::string DuplicateKeyMessage(std::string_view key);

        // textSize bounds what alias copies may add.
        TreeBuilder(Tree& tree, size_t textSize);

        Tree& GetTree() { return m_tree; }

        // A new document: the first one is the root, later ones are DOC
        // children of a STREAM root. Anchors do not reach across documents.
        id_type BeginDocument();
        void EndDocument() { m_document = NONE; }
        bool HasOpenDocument() const { return m_document != NONE; }
        // The open document's node; begins one when none is open.
        id_type Document();

        void SetText(id_type id, bool isKey, std::string_view text, bool isString);
        // Tag then anchor, each when not empty; the anchor is defined for
        // later aliases.
        void Decorate(id_type id, bool isKey, std::string_view tag, std::string_view anchor);

        const Anchor* FindAnchor(std::string_view name) const;
        // An alias used as a key: the anchored scalar's text and style.
        // False when the anchor names a mapping or sequence.
        bool CopyAnchoredKey(const Anchor& anchor, id_type child);
        // An alias used as a value: target takes the anchored node's value,
        // marks and subtree but keeps its own key; the anchor stays with the
        // source. False when the copy would exceed the node budget.
        bool CopyAnchoredValue(const Anchor& anchor, id_type target);

        // The copy step of an alias value (no budget): target becomes a copy
        // of source's value, marks and subtree, keeping its own key marks and
        // texts; the copy carries no anchor.
        static void CopyValueKeepingKey(Tree& tree, id_type source, id_type target);

    private:
        struct NameHash
        {
            using is_transparent = void;
            size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
        };

        Tree& m_tree;
        std::unordered_map<std::string, Anchor, NameHash, std::equal_to<>> m_anchors;
        id_type m_document = NONE;
        size_t m_documents = 0;
        size_t m_aliasBudget;
    };
}
