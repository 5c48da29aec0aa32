#pragma once
// kyaml::Tree: a YAML document as a flat array of nodes plus a text arena.
//
// Nodes are addressed by id (index). Node 0 is the root and always exists.
// Each node carries type marks (NodeType.h), an optional key text, an optional
// value text, optional tag/anchor texts and an ordered list of children.
// Texts live in the tree's arena: chunks that never move, so every
// std::string_view handed out stays valid until the tree is cleared or
// destroyed (even when the node is later changed or removed).
//
// Invariants:
// - a child list keeps document (insertion) order; duplicate keys are kept and
//   key lookup returns the first match (exact byte comparison);
// - removed nodes are recycled; ids of live nodes never change;
// - no operation recurses over the tree depth, so deep trees are safe.
// Limits: 2^32 - 1 nodes; 65535 text chunks (64 KiB each, and one for every
// text over 4 KiB); a text that does not fit is reported and stored as "".
// Not thread-safe, not even for reads (lookups update small caches); a tree
// is used by one thread at a time.

#include "kyaml/NodeType.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kyaml
{
    class NodeRef;

    // Bytes held by a tree (capacity, not only what is in use).
    struct MemoryStats
    {
        size_t nodeBytes = 0;   // node blocks
        size_t textBytes = 0;   // arena chunks
        size_t indexBytes = 0;  // short-text dedup cache and side tables
        size_t Total() const { return nodeBytes + textBytes + indexBytes; }
    };

    class Tree
    {
    public:
        Tree();
        ~Tree();
        Tree(const Tree& other);
        Tree& operator=(const Tree& other);
        Tree(Tree&& other) noexcept;
        Tree& operator=(Tree&& other) noexcept;

        // Back to a single root without marks, children or text.
        void Clear();

        static constexpr id_type RootId() { return 0; }
        NodeRef Root();

        // Number of live nodes (root included).
        size_t Size() const { return size_t(m_allocated - m_freeCount); }
        bool IsValid(id_type id) const { return id < m_allocated && !(T(id) & FREE_BIT); }  // a live node of this tree

        // --- reading (ids must be valid) ---
        NodeType Type(id_type id) const;
        bool Has(id_type id, NodeType bits) const { return (Type(id) & bits) == bits; }
        bool IsMap(id_type id) const { return Type(id) & MAP; }
        bool IsSeq(id_type id) const { return Type(id) & SEQ; }
        bool HasKey(id_type id) const { return Type(id) & KEY; }
        bool HasVal(id_type id) const { return Type(id) & VAL; }
        bool IsContainer(id_type id) const { return Type(id) & (MAP | SEQ); }

        // Texts stay when their mark is cleared; "" when none was set.
        std::string_view Key(id_type id) const;
        std::string_view Val(id_type id) const;
        // Tag and anchor texts: "" unless their mark is set.
        std::string_view KeyTag(id_type id) const;
        std::string_view ValTag(id_type id) const;
        std::string_view KeyAnchor(id_type id) const;
        std::string_view ValAnchor(id_type id) const;

        id_type FirstChild(id_type id) const;         // NONE when no children
        id_type LastChild(id_type id) const;          // NONE when no children
        id_type NextSibling(id_type id) const;        // NONE after the last
        id_type Child(id_type id, size_t pos) const;  // NONE when out of range
        id_type FindChild(id_type id, std::string_view key) const;  // first match or NONE
        size_t NumChildren(id_type id) const;
        // Position of child among parent's children, or NONE.
        size_t ChildPos(id_type parent, id_type child) const;
        // Nodes in the subtree at id, id included.
        size_t SubtreeSize(id_type id) const;

        // --- writing ---
        // Marks: replace all, add some, remove some. Tag/anchor texts stay.
        void SetType(id_type id, NodeType type);
        void AddType(id_type id, NodeType bits);
        void RemoveType(id_type id, NodeType bits);

        // Copy text into the arena and set it; set the KEY / VAL mark.
        void SetKey(id_type id, std::string_view text);
        void SetVal(id_type id, std::string_view text);
        // Same, and also mark the scalar as a string (KEY_STR / VAL_STR).
        void SetKeyString(id_type id, std::string_view text);
        void SetValString(id_type id, std::string_view text);
        // Tag and anchor texts, with their marks. Tags are kept as written
        // ("!foo", "!!str"); anchors without the '&'.
        void SetKeyTag(id_type id, std::string_view text);
        void SetValTag(id_type id, std::string_view text);
        void SetKeyAnchor(id_type id, std::string_view text);
        void SetValAnchor(id_type id, std::string_view text);

        // Appends a new child without marks and returns its id.
        id_type AppendChild(id_type parent);
        id_type AppendChild(id_type parent, std::string_view key);  // with KEY mark
        // Removes all children (and their subtrees) of id; id stays.
        void RemoveChildren(id_type id);
        // Removes id and its subtree from its parent. The root cannot be
        // removed: for the root this clears it instead. Finding the parent
        // scans the node array, so this costs O(tree size).
        void Remove(id_type id);

        // Copies the subtree at srcId of src (may be this tree) as a new last
        // child of dstParent; returns the new node's id.
        id_type DuplicateSubtree(const Tree& src, id_type srcId, id_type dstParent);
        // Makes dst an exact copy of src's node srcId: marks, texts (the key
        // too) and the whole subtree; dst's old children are removed. dst
        // keeps its place among its siblings.
        void CopyNodeOver(const Tree& src, id_type srcId, id_type dst);

        // Copies text into the arena and returns the stable view.
        std::string_view CopyText(std::string_view text);

        MemoryStats Memory() const;

    private:
        friend class Parser;
        friend class TreeBuilder;

        struct Links
        {
            id_type next;  // next sibling; the last child points to the first
            id_type last;  // last child or NONE
            uint32_t key;  // arena handle (0 = empty)
            uint32_t val;  // arena handle (0 = empty)
        };
        // Up to BLOCK_SIZE nodes; blocks never move their storage once full.
        struct NodeBlock
        {
            std::vector<Links> links;
            std::vector<NodeType> types;
        };
        // Text storage: chunks that never move, texts stored as a varint
        // length followed by the bytes; a handle is chunk << 16 | offset.
        // Short texts are deduplicated through a small direct-mapped cache of
        // recent texts (keys and common words repeat; unique values do not,
        // so a full index would cost more than it saves).
        struct Arena
        {
            std::vector<std::unique_ptr<char[]>> chunks;
            std::vector<uint32_t> chunkSizes;
            size_t chunkBytes = 0;
            uint32_t current = NONE;  // chunk being filled
            uint32_t used = 0;
            uint32_t capacity = 0;
            std::vector<uint32_t> recent;  // handles by text hash, 0 = empty slot
        };
        struct Decor
        {
            uint32_t keyTag = 0, valTag = 0, keyAnchor = 0, valAnchor = 0;
        };
        // What positional lookups remember of a recently used parent: one
        // child with its position, and the number of children. Kept for the
        // few parents used last, so that walking or appending in order costs
        // O(1) per step, also while nested sequences are filled in turn.
        struct ParentCache
        {
            id_type parent = NONE;
            id_type child = NONE;  // NONE: no position remembered
            size_t pos = 0;
            size_t count = NONE;   // NONE: not counted
        };
        static constexpr size_t CACHED_PARENTS = 4;

        static constexpr uint32_t BLOCK_SHIFT = 12;
        static constexpr uint32_t BLOCK_SIZE = 1u << BLOCK_SHIFT;
        static constexpr NodeType LAST_BIT = 1 << 14;  // last child of its parent
        static constexpr NodeType FREE_BIT = 1 << 15;  // on the free list

        Links& L(id_type id) { return m_blocks[id >> BLOCK_SHIFT].links[id & (BLOCK_SIZE - 1)]; }
        const Links& L(id_type id) const { return m_blocks[id >> BLOCK_SHIFT].links[id & (BLOCK_SIZE - 1)]; }
        NodeType& T(id_type id) { return m_blocks[id >> BLOCK_SHIFT].types[id & (BLOCK_SIZE - 1)]; }
        NodeType T(id_type id) const { return m_blocks[id >> BLOCK_SHIFT].types[id & (BLOCK_SIZE - 1)]; }

        // Moves id's marks, texts and children into a new node that becomes
        // id's only child; returns it.
        id_type PushContentDown(id_type id);
        id_type NewNode();
        void FreeSubtree(id_type id);
        void LinkLast(id_type parent, id_type child);
        id_type FindParent(id_type id) const;
        bool InSubtree(id_type root, id_type id) const;
        void CopyNodes(const Tree& src, id_type srcId, id_type dst);
        uint32_t Store(std::string_view text);
        uint32_t StoreFrom(const Tree& src, uint32_t handle);
        std::string_view Load(uint32_t handle) const;
        std::string_view DecorText(id_type id, uint32_t Decor::*field, NodeType bit) const;
        void SetDecor(id_type id, uint32_t Decor::*field, NodeType bit, std::string_view text);
        ParentCache* FindCache(id_type parent) const;
        // The parent's entry, made from the least recently used one when
        // missing; it becomes the most recently used.
        ParentCache& CacheFor(id_type parent) const;
        void ForgetCaches(id_type parent) const;
        void ForgetAllCaches() const;
        void CopyFrom(const Tree& other);

        std::vector<NodeBlock> m_blocks;
        Arena m_arena;
        std::unordered_map<id_type, Decor> m_decor;
        id_type m_allocated = 0;
        id_type m_freeHead = NONE;
        id_type m_freeCount = 0;
        mutable ParentCache m_caches[CACHED_PARENTS];  // most recently used first
    };
}
