#include "TestSupport.h"

#include "ErrorCapture.h"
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
        CHECK_FALSE(seed["x"].Valid());
        CHECK(tree.Size() == 1);

        seed << 2.5;
        CHECK(seed.Valid());
        CHECK_FALSE(seed.IsSeed());
        CHECK(tree.Size() == 2);
        CHECK(root["speed"].Val() == "2.5");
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
        NodeRef third = root[2];
        CHECK(third.IsSeed());
        CHECK(third.SeedPos() == 2);
        third << "c";
        REQUIRE(root.NumChildren() == 3);
        CHECK(root.Child(0).Val() == "a");
        CHECK(root.Child(1).Type() == NOTYPE);
        CHECK(root.Child(2).Val() == "c");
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
        test::ErrorCapture errors;
        REQUIRE(Parse(tree, text));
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
    tree.RemoveType(n, VAL);
    tree.AddType(n, MAP);
    CHECK(tree.Type(n) == KEYMAP);
    CHECK(tree.Key(n) == "key");
    CHECK(tree.Val(n) == "text");  // the text stays; only the mark went
    tree.SetType(n, KEY | VAL);
    CHECK(tree.Type(n) == KEYVAL);
    tree.SetValTag(n, "!foo");
    tree.SetKeyAnchor(n, "k");
    CHECK(tree.Type(n) == (KEYVAL | VALTAG | KEYANCH));
    tree.RemoveType(n, VALTAG);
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
    std::string_view view = tree.Val(n);
    source.assign(source.size(), 'x');
    // Many more texts, including big ones, force new chunks.
    for (int i = 0; i < 20000; ++i)
        tree.SetVal(tree.AppendChild(Tree::RootId()), std::string(size_t(i % 97) * 61, char('a' + i % 26)));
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
    size_t before = tree.Size();
    root["b"].Remove();
    CHECK(Emit(tree) == "a: 1\nc: 3\n");
    CHECK(tree.Size() == before - 3);
    root["c"].Remove();
    CHECK(Emit(tree) == "a: 1\n");
    root.AppendChild("d").SetVal("4");
    CHECK(Emit(tree) == "a: 1\nd: 4\n");
    CHECK(tree.Size() == before - 3);  // d reused a freed node
    root["a"].Remove();
    root["d"].Remove();
    CHECK(root.NumChildren() == 0);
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
    tree.SetType(k, KEY | VAL);
    CHECK(tree.NumChildren(k) == 0);
    CHECK(tree.Key(k) == "k");
    CHECK(Emit(tree) == "k: \"\"\n");
}

TEST_CASE("Subtrees are duplicated within a tree and across trees", "[kyaml][tree]")
{
    Tree src;
    REQUIRE(Parse(src, "obj: &a !t\n  pos: [1, 2]\n  name: \"x y\"\nother: 1\n"));
    id_type obj = src.FindChild(Tree::RootId(), "obj");

    Tree dst;
    dst.SetType(Tree::RootId(), MAP);
    id_type copy = dst.DuplicateSubtree(src, obj, Tree::RootId());
    CHECK(dst.Key(copy) == "obj");
    CHECK(dst.ValTag(copy) == "!t");
    CHECK(dst.ValAnchor(copy) == "a");
    CHECK(Emit(dst, copy) == Emit(src, obj));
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
    CHECK(clone.Size() == 1);
}

TEST_CASE("Positional access in order is not quadratic and stays correct", "[kyaml][tree]")
{
    Tree tree;
    NodeRef root = tree.Root();
    root.SetType(SEQ);
    for (size_t i = 0; i < 50000; ++i)
    {
        REQUIRE(root.NumChildren() == i);
        root[i] << int64_t(i);
    }
    for (size_t i = 0; i < 50000; i += 7)
    {
        int64_t v = -1;
        REQUIRE(root.Child(i).Read(v));
        REQUIRE(v == int64_t(i));
    }
    // Walking backwards and after edits still gives the right nodes.
    CHECK(root.Child(3).Val() == "3");
    root.Child(1).Remove();
    CHECK(root.Child(1).Val() == "2");
    CHECK(root.NumChildren() == 49999);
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
    for (int i = 0; i < 4 && fresh.Id() != oldId; ++i)
        fresh = tree.Root().AppendChild("c");
    REQUIRE(fresh.Id() == oldId);
    fresh.AddType(SEQ);
    fresh.AppendChild().SetVal("x");
    CHECK(fresh.NumChildren() == 1);
    CHECK(fresh.Child(0).Val() == "x");
    CHECK_FALSE(fresh.Child(2).Valid());
}

TEST_CASE("Reading a value that does not convert reports through the hook", "[kyaml][tree]")
{
    Tree tree;
    REQUIRE(Parse(tree, "n: 12x\nm: 7\n"));
    test::ErrorCapture errors;
    int32_t n = 5;
    CHECK_FALSE(tree.Root()["n"].Read(n));
    CHECK(n == 5);
    REQUIRE(errors.Errors().size() == 1);
    CHECK(errors.Errors()[0].msg == "could not deserialize value");
    tree.Root()["m"] >> n;
    CHECK(n == 7);
    CHECK(errors.Errors().size() == 1);
}
