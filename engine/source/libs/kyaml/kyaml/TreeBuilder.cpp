/*
 * Turns parse results into nodes of a Tree: it opens documents, stores scalar texts with their
 * marks, records anchors and resolves aliases by copying the anchored content. Anchors are
 * remembered by node id and by whether they sat on a key or a value, and an alias later reads the
 * node as it is at that moment. One node budget, set from the text size, is shared by the value
 * copies of all documents. Duplicate keys are detected here but stay in the tree.
 */
#include "kyaml/TreeBuilder.h"

namespace kyaml
{
    namespace
    {
        // Aliases are resolved by copying; this bounds what copies may add, so
        // that a small text cannot expand into a huge tree.
        constexpr size_t ALIAS_NODES_PER_BYTE = 16;
        // The floor lets short texts use aliases freely: a 1000-byte text may add 1000 * 16 +
        // 65536 = 81536 nodes.
        constexpr size_t ALIAS_NODES_MIN = 1 << 16;

        uint32_t HashKey(std::string_view key)
        {
            uint32_t h = 2166136261u;
            for (char c : key)
                h = (h ^ uint8_t(c)) * 16777619u;
            return h;
        }
    }

    // Call once per child, in order, after the child is linked and has its key. Small maps keep
    // only hashes; a larger one switches to a set of views, which stay valid because arena texts
    // never move.
    bool TreeBuilder::KeyIndex::Repeats(const Tree& tree, id_type map, id_type child)
    {
        std::string_view key = tree.Key(child);
        if (m_keys)
            return !m_keys->insert(key).second;
        uint32_t hash = HashKey(key);
        bool repeated = false;
        for (uint32_t i = 0; i < m_count && !repeated; ++i)
        {
            if (m_hashes[i] != hash)
                continue;
            // Equal hashes are only a hint, so the real keys before child are compared.
            for (id_type c = tree.FirstChild(map); c != child && !repeated; c = tree.NextSibling(c))
                repeated = tree.Key(c) == key;
        }
        if (m_count < SMALL_MAP)
            m_hashes[m_count++] = hash;
        else
        {
            // The hash array is full: index every key so far, this child's included, so later
            // calls need just one insert.
            m_keys = std::make_unique<std::unordered_set<std::string_view>>();
            for (id_type c = tree.FirstChild(map); c != NONE; c = tree.NextSibling(c))
                m_keys->insert(tree.Key(c));
        }
        return repeated;
    }

    std::string TreeBuilder::DuplicateKeyMessage(std::string_view key)
    {
        return "duplicate key '" + std::string(key) + "' (lookups find the first one)";
    }

    TreeBuilder::TreeBuilder(Tree& tree, size_t textSize)
        : m_tree(tree), m_aliasBudget(textSize * ALIAS_NODES_PER_BYTE + ALIAS_NODES_MIN)
    {
    }

    id_type TreeBuilder::BeginDocument()
    {
        // Aliases cannot reach into an earlier document. Clearing also drops ids that would go
        // stale when the root's content moves down below.
        m_anchors.clear();
        ++m_documents;
        if (m_documents == 1)
            return m_document = Tree::RootId();
        // A single document lives in the root itself, so only the second one forces a
        // restructuring; later ones are just appended.
        if (m_documents == 2)
        {
            // A second document: the root becomes a stream of documents.
            id_type first = m_tree.PushContentDown(Tree::RootId());
            m_tree.AddType(first, DOC);
            m_tree.SetType(Tree::RootId(), STREAM | SEQ);
        }
        m_document = m_tree.AppendChild(Tree::RootId());
        m_tree.SetType(m_document, DOC);
        return m_document;
    }

    id_type TreeBuilder::Document()
    {
        return m_document != NONE ? m_document : BeginDocument();
    }

    void TreeBuilder::SetText(id_type id, bool isKey, std::string_view text, bool isString)
    {
        if (isKey)
            isString ? m_tree.SetKeyString(id, text) : m_tree.SetKey(id, text);
        else
            isString ? m_tree.SetValString(id, text) : m_tree.SetVal(id, text);
    }

    void TreeBuilder::Decorate(id_type id, bool isKey, std::string_view tag, std::string_view anchor)
    {
        if (!tag.empty())
            isKey ? m_tree.SetKeyTag(id, tag) : m_tree.SetValTag(id, tag);
        if (!anchor.empty())
        {
            isKey ? m_tree.SetKeyAnchor(id, anchor) : m_tree.SetValAnchor(id, anchor);
            auto it = m_anchors.find(anchor);
            // A repeated anchor name replaces the earlier one, so later aliases see the newest
            // node.
            if (it == m_anchors.end())
                m_anchors.emplace(std::string(anchor), Anchor{id, isKey});
            else
                it->second = Anchor{id, isKey};
        }
    }

    const TreeBuilder::Anchor* TreeBuilder::FindAnchor(std::string_view name) const
    {
        auto it = m_anchors.find(name);
        return it == m_anchors.end() ? nullptr : &it->second;
    }

    bool TreeBuilder::CopyAnchoredKey(const Anchor& anchor, id_type child)
    {
        // A key holds only text, so an anchored map or sequence is refused and child stays
        // unchanged.
        if (!anchor.onKey && m_tree.IsContainer(anchor.node))
            return false;
        std::string_view text = anchor.onKey ? m_tree.Key(anchor.node) : m_tree.Val(anchor.node);
        SetText(child, true, text, m_tree.Has(anchor.node, anchor.onKey ? KEY_STR : VAL_STR));
        return true;
    }

    bool TreeBuilder::CopyAnchoredValue(const Anchor& anchor, id_type target)
    {
        id_type source = anchor.node;
        if (anchor.onKey)
        {
            // An anchored key used as a value: its text.
            SetText(target, false, m_tree.Key(source), m_tree.Has(source, KEY_STR));
            return true;
        }
        // The count includes the source node. A copy over budget is refused before anything is
        // changed or charged.
        size_t count = m_tree.SubtreeSize(source);
        if (count > m_aliasBudget)
            return false;
        m_aliasBudget -= count;
        CopyValueKeepingKey(m_tree, source, target);
        return true;
    }

    void TreeBuilder::CopyValueKeepingKey(Tree& tree, id_type source, id_type target)
    {
        constexpr NodeType keyBits = KEY | KEY_STR | KEYTAG | KEYANCH;
        NodeType ownKey = tree.Type(target) & keyBits;
        // These views outlive the overwrite below, since arena texts stay until the tree is
        // cleared.
        std::string_view key = tree.Key(target);
        std::string_view keyTag = tree.KeyTag(target);
        std::string_view keyAnchor = tree.KeyAnchor(target);
        tree.CopyNodeOver(tree, source, target);
        // Drops the source's key marks and its value anchor, so the copy does not define the
        // anchor again; anchors deeper in the subtree stay.
        tree.SetType(target, NodeType((tree.Type(target) & ~(keyBits | VALANCH)) | ownKey));
        if (ownKey & KEY)
            (ownKey & KEY_STR) ? tree.SetKeyString(target, key) : tree.SetKey(target, key);
        else
        {
            // Clearing the mark alone would leave the source's key text readable, so the text is
            // emptied first; SetKey sets KEY, hence the removal after it.
            tree.SetKey(target, {});
            tree.RemoveType(target, KEY);
        }
        if (ownKey & KEYTAG)
            tree.SetKeyTag(target, keyTag);
        if (ownKey & KEYANCH)
            tree.SetKeyAnchor(target, keyAnchor);
    }
}
