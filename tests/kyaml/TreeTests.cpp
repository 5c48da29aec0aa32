/*
 * Tests the tree's own rules, first with fixed cases for seeds, marks, text lifetime, removal,
 * copying and lookups, then with random edits. The random test makes each edit on a Tree and on a
 * plain Model, and CompareWithModel then requires equal ids, marks, texts and child order. Model
 * nodes are known by their index, which stays put, while the tree hands out the ids of removed
 * nodes again.
 */
#include "TestSupport.h"

#include "ErrorCapture.h"
#include "TestRandom.h"
#include "kyaml/Emit.h"
#include "kyaml/NodeRef.h"
#include "kyaml/Parse.h"
#include "kyaml/Tree.h"

#include <string>

using namespace kyaml;

TEST_CASE("A new tree has one root without marks", "[kyaml][tree]")
{
    Tree tree;
    CHECK(tree.Size() == 1);
    CHECK(tree.Type(Tree::RootId()) == NOTYPE);
    CHECK(tree.NumChildren(Tree::RootId()) == 0);
    CHECK(tree.FirstChild(Tree::RootId()) == NONE);
    CHECK(tree.Root().Valid());
    CHECK_FALSE(tree.Root().IsSeed());
}

// The case starts afresh for each section, so each one gets a new tree whose root is an empty map.
TEST_CASE("Seeds materialise on the first write and never on reads", "[kyaml][tree][seed]")
{
    Tree tree;
    NodeRef root = tree.Root();
    root.SetType(MAP);

    SECTION("a key seed")
    {
        NodeRef seed = root["speed"];
        CHECK(seed.IsSeed());
        CHECK_FALSE(seed.Valid());
        CHECK(seed.SeedKey() == "speed");
        // Reads give nothing and create nothing.
        CHECK(seed.Val().empty());
        CHECK(seed.NumChildren() == 0);
        CHECK(seed.Type() == NOTYPE);
        // Indexing a seed must not create the missing parent on the way.
        CHECK_FALSE(seed["x"].Valid());
        CHECK(tree.Size() == 1);

        // The write turns this same ref from a seed into a node, so it can be used further without
        // looking the key up again.
        seed << 2.5;
        CHECK(seed.Valid());
        CHECK_FALSE(seed.IsSeed());
        CHECK(tree.Size() == 2);
        CHECK(root["speed"].Val() == "2.5");
        // Exactly KEYVAL: a number written through << carries no string style.
        CHECK(root["speed"].Type() == KEYVAL);
        // Asking again finds the node; writing again overwrites it.
        root["speed"] << 3;
        CHECK(root.NumChildren() == 1);
        CHECK(root["speed"].Val() == "3");
    }
    SECTION("a position seed beyond the end fills the gap")
    {
        root.SetType(SEQ);
        NodeRef first = root[0];
        CHECK(first.IsSeed());
        first << "a";
        CHECK(root.NumChildren() == 1);
        // Only position 0 exists, so this seed lies one past the next free place.
        NodeRef third = root[2];
        CHECK(third.IsSeed());
        CHECK(third.SeedPos() == 2);
        // One write makes two nodes: position 1 as a filler without any marks, and position 2 with
        // the value.
        third << "c";
        REQUIRE(root.NumChildren() == 3);
        CHECK(root.Child(0).Val() == "a");
        CHECK(root.Child(1).Type() == NOTYPE);
        CHECK(root.Child(2).Val() == "c");
    }
    SECTION("a position no node id can name gives a null ref")
    {
        root.SetType(SEQ);
        root[0] << "a";
        // If NONE + 1 were cut down to the width of a node id it could wrap to 0 and name the
        // existing child, so the check must come before any narrowing.
        for (size_t pos : {size_t(NONE), size_t(NONE) + 1, SIZE_MAX})
        {
            NodeRef far = root[pos];
            CHECK(far.IsNull());
            // Writing through a null ref has to be ignored. The checks below make sure that it did
            // not land on the root instead.
            far << "b";
        }
        CHECK(root.Type() == SEQ);
        CHECK(root.Val().empty());
        CHECK(root.NumChildren() == 1);
    }
    SECTION("the key text of a seed is copied when it materialises")
    {
        std::string key = "temporary";
        NodeRef seed = root[key];
        seed.Create();
        key.assign("overwritten");
        CHECK(root.Child(0).Key() == "temporary");
    }
}

TEST_CASE("Child lookup by key compares exact bytes and takes the first match", "[kyaml][tree]")
{
    Tree tree;
    const char text[] = "a: 1\nb: 2\na: 3\nA: 4\n";
    {
        // The capture ends with this block, so it holds the parse's reports and no later ones.
        test::ErrorCapture errors;
        REQUIRE(Parse(tree, text));
        // REQUIRE, because the next check indexes the list.
        REQUIRE(errors.Errors().size() == 1);  // the duplicate, reported but kept
        CHECK(errors.Errors()[0].line == 3);
    }
    NodeRef root = tree.Root();
    CHECK(root.NumChildren() == 4);
    CHECK(root["a"].Val() == "1");
    CHECK(root["A"].Val() == "4");
    CHECK_FALSE(root.Find("a ").Valid());
    CHECK(root.Child(2).Key() == "a");
    CHECK(root.Child(2).Val() == "3");
    // Keys with NUL bytes are compared whole.
    std::string nulKey("k\0x", 3);
    // The key string was built with its length; from the bare literal it would be just "k", the
    // very key that must not be found below.
    root.AppendChild(nulKey).SetVal("nul");
    CHECK(root.Find(std::string_view("k\0x", 3)).Val() == "nul");
    CHECK_FALSE(root.Find("k").Valid());
}

TEST_CASE("Type marks are set and cleared independently", "[kyaml][tree]")
{
    Tree tree;
    id_type n = tree.AppendChild(Tree::RootId(), "key");
    tree.SetVal(n, "text");
    CHECK(tree.Type(n) == KEYVAL);
    // Marks are separate bits, so a keyed value becomes a keyed map in two steps while the key is
    // left alone.
    tree.RemoveType(n, VAL);
    tree.AddType(n, MAP);
    CHECK(tree.Type(n) == KEYMAP);
    CHECK(tree.Key(n) == "key");
    CHECK(tree.Val(n) == "text");  // the text stays; only the mark went
    // SetType replaces all marks at once: MAP goes although it is not named.
    tree.SetType(n, KEY | VAL);
    CHECK(tree.Type(n) == KEYVAL);
    tree.SetValTag(n, "!foo");
    tree.SetKeyAnchor(n, "k");
    CHECK(tree.Type(n) == (KEYVAL | VALTAG | KEYANCH));
    tree.RemoveType(n, VALTAG);
    // A tag reads as empty once its mark is gone, unlike the value above, whose text could still
    // be read without VAL.
    CHECK(tree.ValTag(n).empty());
    CHECK(tree.KeyAnchor(n) == "k");
    // Every one of the ten marks survives a SetType round trip.
    for (NodeType bit = 1; bit <= VALANCH; bit = NodeType(bit << 1))
    {
        tree.SetType(n, bit);
        CHECK(tree.Type(n) == bit);
    }
    // The string style follows the writer.
    tree.SetValString(n, "true");
    // SetValString sets the style mark and a later SetVal takes it away again, even for the same
    // text.
    CHECK(tree.Has(n, VAL | VAL_STR));
    tree.SetVal(n, "true");
    CHECK_FALSE(tree.Has(n, VAL_STR));
}

TEST_CASE("Texts are copied into the tree and their views stay valid", "[kyaml][tree]")
{
    Tree tree;
    std::string source = "a value that is longer than the deduplicated texts";
    id_type n = tree.AppendChild(Tree::RootId(), "k");
    tree.SetVal(n, source);
    // The view is taken before the tree grows, so it stays good only if stored texts are not moved
    // when more are added.
    std::string_view view = tree.Val(n);
    source.assign(source.size(), 'x');
    // Many more texts, including big ones, force new chunks.
    for (int i = 0; i < 20000; ++i)
        tree.SetVal(tree.AppendChild(Tree::RootId()), std::string(size_t(i % 97) * 61, char('a' + i % 26)));
    // The new text must go elsewhere: overwriting the old one in place would change what the view
    // shows.
    tree.SetVal(n, "replaced");
    CHECK(view == "a value that is longer than the deduplicated texts");
    CHECK(tree.Val(n) == "replaced");
    // Texts up to the shared-chunk limit fit even into a new tree's first chunk.
    for (size_t size : {255u, 257u, 1000u, 4094u, 4095u, 4096u, 4097u})
    {
        Tree fresh;
        std::string text(size, 't');
        fresh.SetVal(Tree::RootId(), text);
        fresh.SetKey(Tree::RootId(), text);
        CHECK(fresh.Val(Tree::RootId()) == text);
        CHECK(fresh.Key(Tree::RootId()) == text);
    }
    // Embedded NULs are kept.
    tree.SetVal(n, std::string_view("ab\0cd", 5));
    CHECK(tree.Val(n) == std::string_view("ab\0cd", 5));
}

TEST_CASE("Removing nodes keeps order and recycles ids", "[kyaml][tree]")
{
    Tree tree;
    REQUIRE(Parse(tree, "a: 1\nb: [x, y]\nc: 3\n"));
    NodeRef root = tree.Root();
    // Six nodes: the root, a, b, x, y and c. Removing b takes x and y with it, which leaves three.
    size_t before = tree.Size();
    root["b"].Remove();
    CHECK(Emit(tree) == "a: 1\nc: 3\n");
    CHECK(tree.Size() == before - 3);
    root["c"].Remove();
    CHECK(Emit(tree) == "a: 1\n");
    // Size counts live nodes, so after c went (two left) the new d brings it back to three.
    root.AppendChild("d").SetVal("4");
    CHECK(Emit(tree) == "a: 1\nd: 4\n");
    CHECK(tree.Size() == before - 3);  // d reused a freed node
    root["a"].Remove();
    root["d"].Remove();
    CHECK(root.NumChildren() == 0);
    // The root keeps its map mark without children, so it is written as an empty map.
    CHECK(Emit(tree) == "{}\n");
    root.AppendChild("e").SetVal("5");
    CHECK(Emit(tree) == "e: 5\n");
    // Removing the root clears it.
    tree.Remove(Tree::RootId());
    CHECK(tree.Size() == 1);
    CHECK(tree.Type(Tree::RootId()) == NOTYPE);
}

TEST_CASE("Clearing a keyed node's value keeps its key", "[kyaml][tree]")
{
    Tree tree;
    REQUIRE(Parse(tree, "k:\n  a: 1\n  b: 2\n  c: 3\n"));
    id_type k = tree.FindChild(Tree::RootId(), "k");
    tree.RemoveChildren(k);
    tree.SetVal(k, "");
    // SetVal adds the value mark but leaves MAP standing. Setting the type outright drops it, and
    // KEY has to be named again or the key's mark would be lost as well.
    tree.SetType(k, KEY | VAL);
    CHECK(tree.NumChildren(k) == 0);
    CHECK(tree.Key(k) == "k");
    CHECK(Emit(tree) == "k:\n");
}

TEST_CASE("Subtrees are duplicated within a tree and across trees", "[kyaml][tree]")
{
    Tree src;
    REQUIRE(Parse(src, "obj: &a !t\n  pos: [1, 2]\n  name: \"x y\"\nother: 1\n"));
    id_type obj = src.FindChild(Tree::RootId(), "obj");

    Tree dst;
    dst.SetType(Tree::RootId(), MAP);
    // The returned id belongs to dst; obj is an id of src and means nothing there.
    id_type copy = dst.DuplicateSubtree(src, obj, Tree::RootId());
    CHECK(dst.Key(copy) == "obj");
    CHECK(dst.ValTag(copy) == "!t");
    CHECK(dst.ValAnchor(copy) == "a");
    CHECK(Emit(dst, copy) == Emit(src, obj));
    // The string style travels with the copy although "x y" would read as a string without quotes.
    CHECK(dst.Has(dst.FindChild(copy, "name"), VAL_STR));

    // Into its own subtree: the copy reads a snapshot, so it terminates.
    id_type inner = src.DuplicateSubtree(src, obj, obj);
    CHECK(src.NumChildren(obj) == 3);
    CHECK(src.NumChildren(inner) == 2);
    CHECK(Emit(src, inner) == "--- &a !t\npos:\n  - 1\n  - 2\nname: x y\n");

    // Whole-tree copies keep ids and texts.
    Tree clone(src);
    CHECK(Emit(clone) == Emit(src));
    Tree moved(std::move(clone));
    CHECK(Emit(moved) == Emit(src));
    // A tree that was moved from is left as a new one, with its root, so reading it here is
    // intended.
    CHECK(clone.Size() == 1);
}

TEST_CASE("Positional access in order gives the right nodes, also for nested sequences filled in turn", "[kyaml][tree]")
{
    Tree tree;
    NodeRef root = tree.Root();
    root.SetType(SEQ);
    const size_t count = 3000;
    for (size_t i = 0; i < count; ++i)
    {
        REQUIRE(root.NumChildren() == i);
        // Asks for the missing child right before it is appended. A lookup that remembered "not
        // there" would then hide the new node.
        REQUIRE_FALSE(root.Child(i).Valid());
        root[i] << int64_t(i);
    }
    for (size_t i = 0; i < count; ++i)
        REQUIRE(root.Child(i).Val() == std::to_string(i));
    CHECK(root.Child(count - 1).Val() == std::to_string(count - 1));
    CHECK_FALSE(root.Child(count).Valid());
    // Jumps back from past the end to near the start, which a lookup that can only step forward
    // from its last position would get wrong.
    CHECK(root.Child(3).Val() == "3");

    // A seed past the end appends the children up to it.
    root[count + 2] << "last";
    // Positions 3000 and 3001 are filled in and 3002 holds "last", which makes 3003 children.
    CHECK(root.NumChildren() == count + 3);
    CHECK(root.Child(count).Val().empty());
    CHECK(root.Child(count + 2).Val() == "last");

    // Removing a child shifts the later ones.
    root.Child(1).Remove();
    // Child 1 held "1"; its successors each move down by one, so "last" goes from position 3002 to
    // 3001. Remembered positions must follow.
    CHECK(root.Child(1).Val() == "2");
    CHECK(root.Child(count + 1).Val() == "last");
    CHECK(root.NumChildren() == count + 2);

    // Rows of three filled by position, each row right after its parent: more parents in turn
    // than lookups remember.
    Tree nested;
    NodeRef grid = nested.Root();
    grid.SetType(MAP);
    NodeRef levels[6];
    // SetType replaces the marks that AppendChild gave, so KEY is named again to keep the child
    // keyed.
    for (int depth = 0; depth < 6; ++depth)
        levels[depth] = grid.AppendChild("level" + std::to_string(depth)).SetType(KEY | SEQ);
    // Rows are the outer loop, so each step goes to another parent, six in turn, before returning
    // to the first.
    for (size_t row = 0; row < 200; ++row)
        for (int depth = 0; depth < 6; ++depth)
        {
            NodeRef entry = levels[depth][row];
            entry.SetType(SEQ);
            for (size_t column = 0; column < 3; ++column)
                entry[column] << int64_t(row * 10 + column);
        }
    for (int depth = 0; depth < 6; ++depth)
    {
        REQUIRE(levels[depth].NumChildren() == 200);
        for (size_t row = 0; row < 200; ++row)
        {
            REQUIRE(levels[depth].Child(row).NumChildren() == 3);
            // Row 7, for example, holds 70, 71 and 72, so a row filled through the wrong parent
            // shows up in its last value.
            REQUIRE(levels[depth].Child(row).Child(2).Val() == std::to_string(row * 10 + 2));
        }
    }
}

TEST_CASE("Lookups stay correct when removed ids are reused", "[kyaml][tree]")
{
    Tree tree;
    REQUIRE(Parse(tree, "a: [1, 2, 3]\nb: 0\n"));
    NodeRef a = tree.Root()["a"];
    CHECK(a.Child(2).Val() == "3");
    CHECK(a.NumChildren() == 3);
    id_type oldId = a.Id();
    a.Remove();
    // The freed ids come back for new nodes: nothing remembered about the
    // old node may leak into the one that gets its id.
    NodeRef fresh;
    // Removing a freed four ids, its own and those of its three elements, so one of four appends
    // must get the old one back if freed ids are used first.
    for (int i = 0; i < 4 && fresh.Id() != oldId; ++i)
        fresh = tree.Root().AppendChild("c");
    REQUIRE(fresh.Id() == oldId);
    fresh.AddType(SEQ);
    fresh.AppendChild().SetVal("x");
    CHECK(fresh.NumChildren() == 1);
    CHECK(fresh.Child(0).Val() == "x");
    // Position 2 was valid under the old node with this id, and the lookup above had just visited
    // it.
    CHECK_FALSE(fresh.Child(2).Valid());
}

TEST_CASE("Reading a value that does not convert reports through the hook", "[kyaml][tree]")
{
    Tree tree;
    REQUIRE(Parse(tree, "n: 12x\nm: 7\n"));
    // Starts after the parse, so the count below covers conversions alone.
    test::ErrorCapture errors;
    int32_t n = 5;
    CHECK_FALSE(tree.Root()["n"].Read(n));
    // A failed read must leave the caller's default in place.
    CHECK(n == 5);
    REQUIRE(errors.Errors().size() == 1);
    CHECK(errors.Errors()[0].msg == "could not deserialize value");
    tree.Root()["m"] >> n;
    CHECK(n == 7);
    CHECK(errors.Errors().size() == 1);
}

namespace
{
    // A plain reference model of a tree, to compare kyaml's tree against.
    struct ModelNode
    {
        id_type id = NONE;  // the node in the kyaml tree
        std::string key, val;
        NodeType type = NOTYPE;
        // Indices into Model::nodes, not tree ids, in document order.
        std::vector<size_t> children;
        // Removed nodes stay in the vector with this cleared, so the indices held by others remain
        // right.
        bool alive = true;
    };

    ModelNode MakeNode(id_type id, std::string key, NodeType type)
    {
        ModelNode node;
        node.id = id;
        node.key = std::move(key);
        node.type = type;
        return node;
    }

    // Index 0 is the root. A dead node keeps its old id, which the tree may have given to a live
    // one since, so ids may be compared for live nodes only.
    struct Model
    {
        std::vector<ModelNode> nodes{MakeNode(Tree::RootId(), {}, NOTYPE)};

        // Marks the whole subtree dead. It does not take n out of its parent's list; the caller
        // has to do that.
        void Kill(size_t n)
        {
            std::vector<size_t> work{n};
            while (!work.empty())
            {
                size_t m = work.back();
                work.pop_back();
                nodes[m].alive = false;
                work.insert(work.end(), nodes[m].children.begin(), nodes[m].children.end());
                nodes[m].children.clear();
            }
        }

        // Copies the model subtree at src under dstParent, matching the ids
        // of the copy that the tree made at treeCopy.
        void Copy(const Tree& tree, size_t src, size_t dstParent, id_type treeCopy)
        {
            // Snapshot first: the destination may lie inside the source.
            std::vector<ModelNode> snap{nodes[src]};
            // Walks breadth first while snap grows, and rewrites the children from indices into
            // nodes to indices into snap. The list is copied out first because push_back may move
            // the element it belongs to.
            for (size_t i = 0; i < snap.size(); ++i)
            {
                std::vector<size_t> kids = snap[i].children;
                snap[i].children.clear();
                for (size_t k : kids)
                {
                    snap[i].children.push_back(snap.size());
                    snap.push_back(nodes[k]);
                }
            }
            // Each entry pairs a snapshot node with its new parent in the model and with the id of
            // its counterpart in the tree's copy.
            std::vector<std::tuple<size_t, size_t, id_type>> work{{0, dstParent, treeCopy}};
            while (!work.empty())
            {
                auto [s, parent, id] = work.back();
                work.pop_back();
                ModelNode copy = snap[s];
                copy.id = id;
                copy.children.clear();
                nodes.push_back(copy);
                size_t index = nodes.size() - 1;
                nodes[parent].children.push_back(index);
                std::vector<std::tuple<size_t, size_t, id_type>> kids;
                // The tree's children are walked in step with the snapshot's, so the copy's ids
                // are taken from the tree by position. A copy in the wrong order then shows as a
                // key or value that does not match.
                id_type c = tree.FirstChild(id);
                for (size_t k : snap[s].children)
                {
                    kids.emplace_back(k, index, c);
                    c = tree.NextSibling(c);
                }
                // Pushed in reverse so that the first child is popped first. Children are added to
                // their parent's list on popping, so any other order would scramble the model.
                work.insert(work.end(), kids.rbegin(), kids.rend());
            }
        }
    };

    void CompareWithModel(const Tree& tree, const Model& model)
    {
        size_t alive = 0;
        for (const ModelNode& m : model.nodes)
        {
            if (!m.alive)
                continue;
            ++alive;
            REQUIRE(tree.IsValid(m.id));
            REQUIRE(tree.Type(m.id) == m.type);
            REQUIRE(tree.Key(m.id) == m.key);
            REQUIRE(tree.Val(m.id) == m.val);
            REQUIRE(tree.NumChildren(m.id) == m.children.size());
            id_type c = tree.FirstChild(m.id);
            for (size_t i = 0; i < m.children.size(); ++i, c = tree.NextSibling(c))
            {
                REQUIRE(c == model.nodes[m.children[i]].id);
                // Compares two routes to the same child: the sibling chain and the lookup by
                // position.
                REQUIRE(tree.Child(m.id, i) == c);
            }
            // The chain must end where the model's list does, so surplus children are found too.
            REQUIRE(c == NONE);
        }
        // Catches nodes that are still counted in the tree although no live model node stands for
        // them.
        REQUIRE(tree.Size() == alive);
    }
}

TEST_CASE("Random edits keep the tree equal to a reference model", "[kyaml][tree]")
{
    test::TestRandom next(777);
    auto randomText = [&next] {
        // Sizes next to likely storage limits, plus one far above them. A quarter of the texts
        // draw from here; the others have 0 to 19 letters.
        static const size_t kSizes[] = {0, 1, 3, 15, 16, 200, 255, 300, 4095, 4096, 5000, 70000};
        size_t size = next(4) ? next(20) : kSizes[next(std::size(kSizes))];
        std::string text(size, 'a');
        for (char& ch : text)
            ch = char('a' + next(3));  // few letters, so short texts repeat
        return text;
    };
    Tree tree;
    Model model;
    auto randomAlive = [&] {
        // Ends because the root stays alive: no edit below kills index 0.
        for (;;)
        {
            size_t n = next(model.nodes.size());
            if (model.nodes[n].alive)
                return n;
        }
    };
    for (int step = 0; step < 6000; ++step)
    {
        size_t n = randomAlive();
        // This reference dangles once model.nodes grows, so the cases that add nodes go back to
        // model.nodes[n] afterwards.
        ModelNode& m = model.nodes[n];
        switch (next(9))
        {
        case 0:
        case 1:
        {
            std::string key = randomText();
            id_type id = tree.AppendChild(m.id, key);
            model.nodes.push_back(MakeNode(id, key, KEY));
            model.nodes[n].children.push_back(model.nodes.size() - 1);
            break;
        }
        case 2:
        {
            std::string val = randomText();
            tree.SetVal(m.id, val);
            m.val = val;
            m.type = NodeType((m.type | VAL) & ~VAL_STR);
            break;
        }
        case 3:
        {
            // One of twelve bits, with no regard for sense: a node may be map and sequence at
            // once. The marks must still behave as plain bits, with the texts untouched.
            NodeType bits = NodeType(1u << next(12));
            if (next(2))
            {
                tree.AddType(m.id, bits);
                m.type = NodeType(m.type | bits);
            }
            else
            {
                tree.RemoveType(m.id, bits);
                m.type = NodeType(m.type & ~bits);
            }
            break;
        }
        case 4:
            // Removal happens in about one step in 27 and appending in two of nine, so the tree
            // keeps growing.
            if (n != 0 && next(3) == 0)
            {
                tree.Remove(m.id);
                // The model holds no parent links, so each list is searched for n. This unlinks
                // what Kill leaves linked.
                for (ModelNode& p : model.nodes)
                    std::erase(p.children, n);
                model.Kill(n);
            }
            break;
        case 5:
            if (next(4) == 0)
            {
                tree.RemoveChildren(m.id);
                std::vector<size_t> children = m.children;
                for (size_t c : children)
                    model.Kill(c);
                // Kill empties the lists of the nodes it reaches, which are below this one, so its
                // own list is cleared here.
                model.nodes[n].children.clear();
            }
            break;
        case 6:
            // Copies of copies can double the tree, so the limit keeps the run short. Dead nodes
            // count towards it too.
            if (model.nodes.size() < 4000)
            {
                // The target may be n itself or lie inside its subtree, which is what the
                // snapshots on both sides are for.
                size_t dst = randomAlive();
                id_type copy = tree.DuplicateSubtree(tree, model.nodes[n].id, model.nodes[dst].id);
                model.Copy(tree, n, dst, copy);
            }
            break;
        case 7:
        {
            // Positional lookups between edits, in order and at random.
            const std::vector<size_t>& children = model.nodes[n].children;
            REQUIRE(tree.NumChildren(m.id) == children.size());
            // Reaches up to one past the first free position, so with 3 children it draws 0 to 4,
            // and 3 and 4 must give NONE.
            const size_t pos = next(children.size() + 2);
            REQUIRE(tree.Child(m.id, pos) == (pos < children.size() ? model.nodes[children[pos]].id : NONE));
            if (pos + 1 < children.size())
                REQUIRE(tree.Child(m.id, pos + 1) == model.nodes[children[pos + 1]].id);
            break;
        }
        default:
        {
            std::string key = model.nodes[n].key;
            // The first child of the root with that key, as the model has it.
            id_type expected = NONE;
            // The mark counts as well as the text: a child whose KEY bit was removed in case 3
            // keeps its key text but must not be found.
            for (size_t c : model.nodes[0].children)
                if ((model.nodes[c].type & KEY) && model.nodes[c].key == key)
                {
                    expected = model.nodes[c].id;
                    break;
                }
            REQUIRE(tree.FindChild(Tree::RootId(), key) == expected);
            break;
        }
        }
        // The full comparison visits each live node, so it runs at every 500th step, 12 times in
        // all, and once more at the end.
        if (step % 500 == 0)
            CompareWithModel(tree, model);
    }
    CompareWithModel(tree, model);
    // The copy is held against the same model, ids included, so copying may not renumber nodes
    // even after many removals.
    Tree copy(tree);
    CompareWithModel(copy, model);
}
