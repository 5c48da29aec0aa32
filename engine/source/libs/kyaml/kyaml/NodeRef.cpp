/*
 * Pairs a tree with a node id, so that reads on a handle without a node give empty results.
 * Indexing a missing child with operator[] leaves the tree unchanged and gives a seed: the
 * parent's id plus the wanted key or position. Setters, AppendChild and Create pass through
 * Materialise, which adds that child and turns the seed into a handle to it. Find, Child,
 * FirstChild and NextSibling return a null handle instead.
 */
#include "kyaml/NodeRef.h"

#include "kyaml/Error.h"

namespace kyaml
{
    NodeType NodeRef::Type() const { return Valid() ? m_tree->Type(m_id) : NodeType(NOTYPE); }

    std::string_view NodeRef::Key() const { return Valid() ? m_tree->Key(m_id) : std::string_view(); }

    std::string_view NodeRef::Val() const { return Valid() ? m_tree->Val(m_id) : std::string_view(); }

    size_t NodeRef::NumChildren() const { return Valid() ? m_tree->NumChildren(m_id) : 0; }

    NodeRef NodeRef::Find(std::string_view key) const
    {
        if (!Valid())
            return {};
        id_type c = m_tree->FindChild(m_id, key);
        return c == NONE ? NodeRef() : NodeRef(m_tree, c);
    }

    NodeRef NodeRef::Child(size_t pos) const
    {
        if (!Valid())
            return {};
        id_type c = m_tree->Child(m_id, pos);
        return c == NONE ? NodeRef() : NodeRef(m_tree, c);
    }

    NodeRef NodeRef::FirstChild() const
    {
        if (!Valid())
            return {};
        id_type c = m_tree->FirstChild(m_id);
        return c == NONE ? NodeRef() : NodeRef(m_tree, c);
    }

    NodeRef NodeRef::NextSibling() const
    {
        if (!Valid())
            return {};
        id_type c = m_tree->NextSibling(m_id);
        return c == NONE ? NodeRef() : NodeRef(m_tree, c);
    }

    NodeRef NodeRef::operator[](std::string_view key) const
    {
        // A seed is not Valid, so with "a" missing, n["a"]["b"] is a null handle and writing to it
        // adds nothing; call Create() on n["a"] first.
        if (!Valid())
            return {};
        id_type c = m_tree->FindChild(m_id, key);
        if (c != NONE)
            return NodeRef(m_tree, c);
        NodeRef seed(m_tree, m_id);
        // A null m_seedKey marks a positional seed, hence "" for a view with null data. The bytes
        // are not copied and must live until the seed is materialised.
        seed.m_seedKey = key.data() ? key.data() : "";
        seed.m_seedKeyLen = uint32_t(key.size());
        return seed;
    }

    NodeRef NodeRef::operator[](size_t pos) const
    {
        // Positions are stored as ids, and NONE marks "no position".
        if (!Valid() || pos >= NONE)
            return {};
        id_type c = m_tree->Child(m_id, pos);
        if (c != NONE)
            return NodeRef(m_tree, c);
        NodeRef seed(m_tree, m_id);
        seed.m_seedPos = id_type(pos);
        return seed;
    }

    void NodeRef::Materialise()
    {
        if (!IsSeed())
            return;
        id_type parent = m_id;
        if (m_seedKey)
            m_id = m_tree->AppendChild(parent, SeedKey());
        else
        {
            // Fills the gap up to the wanted position: with 2 children and m_seedPos 4, n runs
            // over 2, 3 and 4, and the last child added is the target. If the position has been
            // filled since the seed was made, nothing is added and the child there is used.
            id_type c = NONE;
            for (size_t n = m_tree->NumChildren(parent); n <= m_seedPos; ++n)
                c = m_tree->AppendChild(parent);
            m_id = c != NONE ? c : m_tree->Child(parent, m_seedPos);
        }
        // Without this reset the next write would append another child.
        m_seedKey = nullptr;
        m_seedKeyLen = 0;
        m_seedPos = NONE;
    }

    NodeRef& NodeRef::Create()
    {
        Materialise();
        return *this;
    }

    bool NodeRef::Writable()
    {
        // Must precede Valid(), which fails for a seed.
        Materialise();
        return Valid();
    }

    NodeRef& NodeRef::SetType(NodeType type)
    {
        if (Writable())
            m_tree->SetType(m_id, type);
        return *this;
    }

    NodeRef& NodeRef::AddType(NodeType bits)
    {
        if (Writable())
            m_tree->AddType(m_id, bits);
        return *this;
    }

    NodeRef& NodeRef::RemoveType(NodeType bits)
    {
        if (Writable())
            m_tree->RemoveType(m_id, bits);
        return *this;
    }

    NodeRef& NodeRef::SetKey(std::string_view text)
    {
        if (Writable())
            m_tree->SetKey(m_id, text);
        return *this;
    }

    NodeRef& NodeRef::SetVal(std::string_view text)
    {
        if (Writable())
            m_tree->SetVal(m_id, text);
        return *this;
    }

    NodeRef& NodeRef::SetValString(std::string_view text)
    {
        if (Writable())
            m_tree->SetValString(m_id, text);
        return *this;
    }

    NodeRef NodeRef::AppendChild()
    {
        return Writable() ? NodeRef(m_tree, m_tree->AppendChild(m_id)) : NodeRef();
    }

    NodeRef NodeRef::AppendChild(std::string_view key)
    {
        return Writable() ? NodeRef(m_tree, m_tree->AppendChild(m_id, key)) : NodeRef();
    }

    void NodeRef::RemoveChildren()
    {
        // A seed is not materialised here, so clearing a missing child does not create it.
        if (Valid())
            m_tree->RemoveChildren(m_id);
    }

    // Resets this handle only; copies of it keep the removed node's id.
    void NodeRef::Remove()
    {
        if (Valid())
            m_tree->Remove(m_id);
        *this = NodeRef();
    }

    // On failure out keeps its old text.
    bool NodeRef::Read(std::string& out) const
    {
        if (!Valid())
        {
            ReportConversionError();
            return false;
        }
        out.assign(Val());
        return true;
    }

    void NodeRef::ReportConversionError() const { ReportError("could not deserialize value"); }

    NodeRef::ChildRange NodeRef::Children() const
    {
        return {m_tree, Valid() ? m_tree->FirstChild(m_id) : NONE};
    }

    bool NodeRef::operator==(const NodeRef& o) const
    {
        // The null test tells a seed for the key "" from a handle without a seed key, whose key
        // text is empty too.
        return m_tree == o.m_tree && m_id == o.m_id && m_seedPos == o.m_seedPos &&
               SeedKey() == o.SeedKey() && (m_seedKey == nullptr) == (o.m_seedKey == nullptr);
    }
}
