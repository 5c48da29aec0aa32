#pragma once
// kyaml::NodeRef: a small copyable handle {tree, node id, seed}.
//
// A reference is either null (no tree), a real node, or a seed: a pending
// child of a real node, named by key or by position, that does not exist yet.
// Reading never creates anything: reading a seed gives empty / false / 0.
// The first write through a seed (SetVal, <<, SetType, AppendChild, Create...)
// materialises it: a key seed appends a child with that key; a position seed
// appends children until that position exists.
// A key seed keeps a view of the caller's key text until it materialises (the
// text is then copied into the tree), so that text must stay alive meanwhile.
// A seed of a seed is not supported: operator[] on a seed gives a null ref.
// NodeRef is trivially copyable; it stays usable as long as the tree lives and
// the node is not removed.

#include "kyaml/Scalar.h"
#include "kyaml/Tree.h"

#include <string>
#include <string_view>
#include <type_traits>

namespace kyaml
{
    class NodeRef
    {
    public:
        NodeRef() = default;
        NodeRef(Tree* tree, id_type id) : m_tree(tree), m_id(id) {}

        Tree* GetTree() const { return m_tree; }
        // The node's id; NONE for a null ref or a seed.
        id_type Id() const { return IsSeed() ? NONE : m_id; }
        // For a seed, the id of the existing parent; otherwise NONE.
        id_type SeedParent() const { return IsSeed() ? m_id : NONE; }

        bool IsNull() const { return m_tree == nullptr; }
        bool IsSeed() const { return m_tree && (m_seedKey != nullptr || m_seedPos != NONE); }
        // A real, existing node of a tree.
        bool Valid() const { return m_tree && !IsSeed() && m_id != NONE && m_tree->IsValid(m_id); }
        std::string_view SeedKey() const { return {m_seedKey, m_seedKeyLen}; }
        size_t SeedPos() const { return m_seedPos; }

        // --- reading (on null refs and seeds: empty results) ---
        NodeType Type() const;
        bool IsMap() const { return Type() & MAP; }
        bool IsSeq() const { return Type() & SEQ; }
        bool HasKey() const { return Type() & KEY; }
        bool HasVal() const { return Type() & VAL; }
        bool IsContainer() const { return Type() & (MAP | SEQ); }
        std::string_view Key() const;
        std::string_view Val() const;
        size_t NumChildren() const;
        bool HasChild(std::string_view key) const { return Find(key).Valid(); }

        // Existing child or a null ref (never a seed).
        NodeRef Find(std::string_view key) const;
        NodeRef Child(size_t pos) const;
        NodeRef FirstChild() const;
        NodeRef NextSibling() const;

        // Existing child, otherwise a seed for it (when this node exists). A
        // position of NONE or more gives a null ref.
        NodeRef operator[](std::string_view key) const;
        NodeRef operator[](size_t pos) const;

        // --- writing (materialises a seed first) ---
        NodeRef& Create();  // materialise only
        // Replaces all marks, KEY included; AddType / RemoveType change some.
        NodeRef& SetType(NodeType type);
        NodeRef& AddType(NodeType bits);
        NodeRef& RemoveType(NodeType bits);
        NodeRef& SetKey(std::string_view text);
        NodeRef& SetVal(std::string_view text);        // plain value (numbers, words)
        NodeRef& SetValString(std::string_view text);  // value that is a string
        NodeRef AppendChild();
        NodeRef AppendChild(std::string_view key);
        void RemoveChildren();
        void Remove();  // the ref becomes null

        // Value writers. Strings are marked as strings (VAL_STR); numbers and
        // bools are plain (see Scalar.h for the texts).
        NodeRef& operator<<(std::string_view text) { return SetValString(text); }
        NodeRef& operator<<(const std::string& text) { return SetValString(text); }
        NodeRef& operator<<(const char* text) { return SetValString(text); }
        template <class T>
        NodeRef& operator<<(T value) requires(std::is_arithmetic_v<T>)
        {
            ScalarBuffer buf;
            return SetVal(FormatScalar(buf, value));
        }

        // Value readers: false when the value does not convert (or there is no
        // node); the conversion error "could not deserialize value" then goes
        // through the error hook and the target is left unchanged.
        template <class T>
        bool Read(T& out) const requires(std::is_arithmetic_v<T>)
        {
            if (ParseScalar(Val(), out))
                return true;
            ReportConversionError();
            return false;
        }
        bool Read(std::string& out) const;  // whole value text; "" when none
        template <class T>
        const NodeRef& operator>>(T& out) const
        {
            Read(out);
            return *this;
        }

        // Children in document order: for (NodeRef c : node.Children()).
        class ChildIterator
        {
        public:
            ChildIterator(Tree* tree, id_type id) : m_tree(tree), m_id(id) {}
            NodeRef operator*() const { return NodeRef(m_tree, m_id); }
            ChildIterator& operator++()
            {
                m_id = m_tree->NextSibling(m_id);
                return *this;
            }
            bool operator!=(const ChildIterator& o) const { return m_id != o.m_id; }

        private:
            Tree* m_tree;
            id_type m_id;
        };
        struct ChildRange
        {
            Tree* tree;
            id_type first;
            ChildIterator begin() const { return {tree, first}; }
            ChildIterator end() const { return {tree, NONE}; }
        };
        ChildRange Children() const;

        bool operator==(const NodeRef& o) const;

    private:
        void Materialise();
        bool Writable();  // materialises; true when there is a node to write
        void ReportConversionError() const;

        Tree* m_tree = nullptr;
        id_type m_id = NONE;     // node id, or the parent id for a seed
        id_type m_seedPos = NONE;
        uint32_t m_seedKeyLen = 0;
        const char* m_seedKey = nullptr;
    };

    // Holders may keep a NodeRef as raw bytes.
    static_assert(std::is_trivially_copyable_v<NodeRef>);
}
