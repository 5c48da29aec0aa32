/*
 * Merges one YAML subtree into another with an explicit work list of node pairs. Each pair first
 * gets its scalars, type marks, tags and anchors, then its children are matched or appended in the
 * destination and queued in turn. The caller's key choice applies to the top pair only; every pair
 * below it copies its key.
 */
#include "KEngine/YamlUtils.h"

#include <vector>
#include <kyaml/kyaml.h>
#include "KEngine/Profiler.h"

namespace
{
    struct NodePair
    {
        kyaml::NodeRef from;
        kyaml::NodeRef to;
        bool duplicateKey;
    };

    void CopyScalarsAndMarks(const kyaml::NodeRef& from, kyaml::NodeRef& to, bool duplicateKey)
    {
        constexpr kyaml::NodeType keyMarks = kyaml::KEY | kyaml::KEY_STR | kyaml::KEYTAG | kyaml::KEYANCH;
        if (from.HasKey() && duplicateKey)
            to.SetKey(from.Key());
        if (from.HasVal())
            to.SetVal(from.Val());
        const kyaml::NodeType fromMarks = from.Type() & kyaml::ALL_BITS;
        // Without key duplication the key bits come from the destination, so its type still agrees
        // with the key, key tag and key anchor it keeps.
        const kyaml::NodeType marks = duplicateKey ? fromMarks : kyaml::NodeType((fromMarks & ~keyMarks) | (to.Type() & keyMarks));
        to.SetType(marks);
        kyaml::Tree* toTree = to.GetTree();
        const kyaml::Tree* fromTree = from.GetTree();
        // A tag or anchor mark without its text would be written as a bare "!" or "&".
        if (marks & kyaml::VALTAG)
            toTree->SetValTag(to.Id(), fromTree->ValTag(from.Id()));
        if (marks & kyaml::VALANCH)
            toTree->SetValAnchor(to.Id(), fromTree->ValAnchor(from.Id()));
        if (!duplicateKey)
            return;
        if (marks & kyaml::KEYTAG)
            toTree->SetKeyTag(to.Id(), fromTree->KeyTag(from.Id()));
        if (marks & kyaml::KEYANCH)
            toTree->SetKeyAnchor(to.Id(), fromTree->KeyAnchor(from.Id()));
    }
}

// Iterative, so that deeply nested documents cannot exhaust the stack.
void YamlUtils::DuplicateSerialized(kyaml::NodeRef from, kyaml::NodeRef to, bool duplicateKey)
{
    if (!from.Valid() || to.IsNull())
        return;
    KPROFILE_FUNCTION();
    // Pairs are taken last in, first out, yet child order holds because targets are appended in
    // source order before they are queued.
    std::vector<NodePair> pending;
    pending.push_back({from, to, duplicateKey});
    while (!pending.empty())
    {
        NodePair pair = pending.back();
        pending.pop_back();
        CopyScalarsAndMarks(pair.from, pair.to, pair.duplicateKey);
        const bool isSequence = pair.from.IsSeq();
        // Clearing first drops surplus elements: [a] copied onto [x, y, z] leaves one element, not
        // three.
        if (isSequence && pair.to.Valid())
            pair.to.RemoveChildren();
        // Onto a node without children every key is new: no lookups needed.
        const bool overlay = pair.to.NumChildren() > 0;
        size_t position = 0;
        for (kyaml::NodeRef child : pair.from.Children())
        {
            kyaml::NodeRef target;
            if (isSequence)
            {
                while (pair.to.NumChildren() <= position)
                    pair.to.AppendChild();
                target = pair.to.Child(position);
            }
            else
            {
                if (overlay)
                    target = pair.to.Find(child.Key());
                // Overlaying {b: 3, c: 4} on {a: 1, b: 2} finds b and appends a node for c, giving
                // {a: 1, b: 3, c: 4}. The appended node gets its key only when its pair is
                // processed.
                if (!target.Valid())
                    target = pair.to.AppendChild();
            }
            pending.push_back({child, target, true});
            ++position;
        }
    }
}
