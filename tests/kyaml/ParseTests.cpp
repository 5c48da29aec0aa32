/*
 * Checks what Parse builds from a text and how it fails. Most cases parse into a Tree while an
 * ErrorCapture, constructed before the call, collects the reports, then read the result through
 * NodeRef or node ids. A failure is expected to leave a single root node and at least one report.
 * A duplicate key is reported although Parse succeeds, so the return value and the captured errors
 * are checked separately. Several cases also emit the tree, parse that text and compare the
 * emitted forms, which ties the parser to Emit.
 */
#include "TestSupport.h"

#include "ErrorCapture.h"
#include "SceneDocument.h"
#include "TestRandom.h"
#include "kyaml/Emit.h"
#include "kyaml/NodeRef.h"
#include "kyaml/Parse.h"

#include <algorithm>
#include <memory>
#include <string>

using namespace kyaml;

TEST_CASE("Parsing builds maps, sequences and scalars in document order", "[kyaml][parse]")
{
    Tree tree;
    test::ErrorCapture errors;
    REQUIRE(Parse(tree, "name: Player\npos: [1.5, -2, 3]\nempty:\nnested:\n  - a: 1\n    b: {}\n  - []\n"));
    CHECK(errors.Empty());
    NodeRef root = tree.Root();
    CHECK(root.IsMap());
    CHECK(root.NumChildren() == 4);
    CHECK(root["name"].Val() == "Player");
    CHECK(root["pos"].IsSeq());
    CHECK(root["pos"].Child(1).Val() == "-2");
    // Compared for equality, not as a bit test: a plain sequence item has neither a key nor the
    // VAL_STR mark.
    CHECK(root["pos"].Child(1).Type() == VAL);
    // An empty value is a key with an empty scalar, not a missing node.
    CHECK(root["empty"].Valid());
    CHECK(root["empty"].Type() == KEYVAL);
    CHECK(root["empty"].Val().empty());
    NodeRef nested = root["nested"];
    CHECK(nested.Child(0)["b"].IsMap());
    CHECK(nested.Child(0)["b"].NumChildren() == 0);
    CHECK(nested.Child(1).IsSeq());
    const char* keys[] = {"name", "pos", "empty", "nested"};
    size_t i = 0;
    for (NodeRef child : root.Children())
        CHECK(child.Key() == keys[i++]);
}

TEST_CASE("Scalars are stored unescaped and quoted ones are marked as strings", "[kyaml][parse]")
{
    Tree tree;
    REQUIRE(Parse(tree, "a: \"tab\\there\\n\\u00e9\"\nb: 'it''s'\nc: plain text\nd: |\n  line1\n  line2\ne: \"\"\n"));
    NodeRef root = tree.Root();
    CHECK(root["a"].Val() == "tab\there\n\xc3\xa9");
    CHECK(root["a"].Type() == (KEYVAL | VAL_STR));
    CHECK(root["b"].Val() == "it's");
    CHECK(root["c"].Val() == "plain text");
    CHECK(root["c"].Type() == KEYVAL);
    CHECK(root["d"].Val() == "line1\nline2\n");
    // A literal block is marked as a string just like a quoted scalar; only the plain value c
    // above lacks the mark.
    CHECK((root["d"].Type() & VAL_STR));
    CHECK(root["e"].Val().empty());
}

TEST_CASE("Quoted, block and multi-line plain scalars read as YAML 1.2 reads them", "[kyaml][parse]")
{
    // kyaml reads these texts from their source: libfyaml's own are wrong for the marked cases
    // (parts missing, uninitialised bytes appended).
    struct Case
    {
        const char* text;
        std::string value;
    };
    // Folding joins lines of equal indent with a space but keeps the breaks beside a more indented
    // line. In the first row the indent is 1, so the line holding 1 keeps one space and its own
    // line. The end of the value follows the header: after x and blank lines, "|+" keeps every
    // line feed, "|-" none and "|" one. A digit sets the indent: "|2-" takes two of three spaces
    // away and leaves " x".
    const Case cases[] = {
        {"a: >\n a\n\n  1\n a\n\n  >", "a\n\n 1\na\n\n >"},                      // libfyaml: wrong
        {"---\n>-\ntbje? k\n  : un{\n", "tbje? k\n  : un{"},                      // libfyaml: wrong
        {"a: \"a \\\n  b \\\n\n\n  c\"\n", "a b \n\nc"},                          // libfyaml: wrong
        {"a: >\n\n folded\n line\n\n next\n line\n   * bullet\n\n   * list\n   * lines\n\n last\n line\n\n# c\n",
         "\nfolded line\nnext line\n  * bullet\n\n  * list\n  * lines\n\nlast line\n"},
        {"a: >-\n  ab\n    cd\n  ef\n", "ab\n  cd\nef"},
        {"a: |\n  x\n   y\n\n", "x\n y\n"},
        {"a: |+\n  x\n\n\n", "x\n\n\n"},
        {"a: |-\n  x\n\n", "x"},
        {"a: |2-\n   x\n", " x"},
        {"- |1\n  x\n", " x\n"},
        {"a: !t &x | # c |\n  k\n", "k\n"},
        {"a: |\n literal\n \ttext\n\n", "literal\n\ttext\n"},
        {"a: |\r\n  crlf\r\n  lines\r\n", "crlf\nlines\n"},
        {"a: \"folded \n  to a space,\t\n \n  to a line feed, or \t\\\n  \\ \tnon-content\"\n",
         "folded to a space,\nto a line feed, or \t \tnon-content"},
        {"a: \"x\\\n\n  y\"\n", "x\ny"},
        {"a: \"\\u00e9\\x41\\U0001F600\\N\\_\\/\\e\"\n", "\xc3\xa9" "A\xf0\x9f\x98\x80\xc2\x85\xc2\xa0/\x1b"},
        {"a: plain\n  multi\n\n  line\n", "plain multi\nline"},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.text);
        Tree tree;
        test::ErrorCapture errors;
        REQUIRE(Parse(tree, c.text));
        CHECK(errors.Empty());
        NodeRef root = tree.Root();
        // The scalar sits under key a, is the first item of a sequence, or is the whole document,
        // as in the row that starts with "---".
        NodeRef node = root.IsMap() ? root["a"] : root.IsSeq() ? root.Child(0) : root;
        CHECK(node.Val() == c.value);
    }
}

TEST_CASE("Anchors and aliases are resolved by copying, tags are kept", "[kyaml][parse]")
{
    Tree tree;
    test::ErrorCapture errors;
    REQUIRE(Parse(tree, "base: &b\n  x: 1\n  y: [2, 3]\nuse: *b\nnum: &n 5\nlist: [*n, *n]\n"
                        "tagged: !vec3 [1, 2, 3]\nstr: !!str 12\n&ka key: v\n"));
    CHECK(errors.Empty());
    NodeRef root = tree.Root();
    NodeRef use = root["use"];
    CHECK(use.Key() == "use");
    CHECK(use.IsMap());
    // Emitting a node below the root writes its value without its key, so this text shows the
    // copied content alone, with the flow sequence of the source turned into block style.
    CHECK(Emit(use) == "x: 1\ny:\n  - 2\n  - 3\n");
    CHECK(tree.ValAnchor(root["base"].Id()) == "b");
    CHECK_FALSE(use.Type() & VALANCH);  // the anchor stays with its node
    // The copy is independent of the original.
    root["base"]["x"] << 9;
    CHECK(use["x"].Val() == "1");
    CHECK(root["list"].Child(1).Val() == "5");
    // The anchored node has the key num, which must not come along when its value is copied into a
    // sequence.
    CHECK(root["list"].Child(1).Key().empty());
    CHECK(tree.ValTag(root["tagged"].Id()) == "!vec3");
    CHECK(root["tagged"].IsSeq());
    CHECK(tree.ValTag(root["str"].Id()) == "!!str");
    CHECK(tree.KeyAnchor(root["key"].Id()) == "ka");
}

TEST_CASE("Tags are read as written with their %XX escapes decoded", "[kyaml][parse]")
{
    // libfyaml's decoded tag ends at an escaped NUL and turns a '%' that starts no escape into
    // other bytes; kyaml reads the tag from the text instead. Every tag reads back from Emit.
    Tree tree;
    test::ErrorCapture errors;
    REQUIRE(Parse(tree, std::string("a: !x%21y%00z 1\nb: !<tag:a%2Cb> 2\nc: !!str%20x 3\n")));
    // The decoded tag holds a real NUL, so the expected view states its length: !, x, !, y, NUL
    // and z make 6 bytes. A view made from the bare literal would end after y.
    CHECK(tree.ValTag(tree.Root()["a"].Id()) == std::string_view("!x!y\0z", 6));
    CHECK(tree.ValTag(tree.Root()["b"].Id()) == "!<tag:a,b>");
    CHECK(tree.ValTag(tree.Root()["c"].Id()) == "!!str x");
    Tree reparsed;
    REQUIRE(Parse(reparsed, Emit(tree)));
    CHECK(Emit(reparsed) == Emit(tree));
    // A named handle is written with its '!' escaped (no %TAG directive is written) and reads
    // back as the same text.
    REQUIRE(Parse(tree, "%TAG !e! tag:e,2000:\n---\na: !e!x 1\n"));
    CHECK(tree.ValTag(tree.Root()["a"].Id()) == "!e!x");
    REQUIRE(Parse(reparsed, Emit(tree)));
    CHECK(reparsed.ValTag(reparsed.Root()["a"].Id()) == "!e!x");
    CHECK(errors.Empty());

    REQUIRE_FALSE(Parse(tree, "!!%00%!!%00%+0000"));
    REQUIRE(errors.Errors().size() == 1);
    CHECK(errors.Errors()[0].msg == "a '%' in a tag must start a %XX escape");
    CHECK(errors.Errors()[0].line == 1);
    // The place is the start of the tag, not that of the faulty '%', which is its sixth character.
    CHECK(errors.Errors()[0].col == 1);
    errors.Clear();
    // The escape syntax is correct here, but the bytes are not UTF-8: ea opens a three-byte
    // character and the b after it is no continuation byte.
    REQUIRE_FALSE(Parse(tree, "a: 1\nb: !%00%eab 2\n"));
    REQUIRE(errors.Errors().size() == 1);
    CHECK(errors.Errors()[0].msg == "the %XX escapes of a tag must spell UTF-8");
    CHECK(errors.Errors()[0].line == 2);
    CHECK(errors.Errors()[0].col == 4);
}

TEST_CASE("An anchored key can be used as a key or a value", "[kyaml][parse]")
{
    Tree tree;
    test::ErrorCapture errors;
    // The space in "*k :" matters: an alias name may contain a colon, so without the space the
    // colon would be read as part of the name.
    REQUIRE(Parse(tree, "&k \"the key\": 1\n*k : 2\nv: *k\n&plain p: 3\nw: *plain\n"));
    REQUIRE(errors.Errors().size() == 1);  // the aliased key repeats the first key
    CHECK(errors.Errors()[0].line == 2);
    NodeRef root = tree.Root();
    REQUIRE(root.NumChildren() == 5);
    // Reached by index because this key occurs twice, and a lookup by key finds the first pair.
    CHECK(root.Child(1).Key() == "the key");
    CHECK(root.Child(1).Val() == "2");
    CHECK(root["v"].Val() == "the key");
    // The mark follows the text from key to value: the quoted key gives a string, while the plain
    // key used for w below does not.
    CHECK((root["v"].Type() & VAL_STR));
    CHECK(root["w"].Val() == "p");
    CHECK_FALSE((root["w"].Type() & VAL_STR));
}

TEST_CASE("Several documents become a stream of documents", "[kyaml][parse]")
{
    Tree tree;
    REQUIRE(Parse(tree, "--- a\n--- {b: 1}\n---\n- c\n"));
    NodeRef root = tree.Root();
    // Only a text with more than one document gets a stream root with DOC children. A single
    // document, as in the next parse, is stored at the root itself, so its type is plain VAL.
    CHECK((root.Type() & STREAM));
    REQUIRE(root.NumChildren() == 3);
    CHECK(root.Child(0).Type() == (DOC | VAL));
    CHECK(root.Child(0).Val() == "a");
    CHECK(root.Child(1)["b"].Val() == "1");
    CHECK(root.Child(2).Child(0).Val() == "c");

    Tree single;
    REQUIRE(Parse(single, "--- x\n"));
    CHECK(single.Root().Type() == VAL);
    Tree empty;
    REQUIRE(Parse(empty, ""));
    // Empty text is a success, not an error, and leaves a root without a type. Size counts that
    // root, hence 1 for the text that has only a comment.
    CHECK(empty.Root().Type() == NOTYPE);
    REQUIRE(Parse(empty, "# only a comment\n"));
    CHECK(empty.Size() == 1);
}

TEST_CASE("Malformed YAML is reported through the hook with its location", "[kyaml][parse][errors]")
{
    struct Case
    {
        const char* name;
        std::string text;
        size_t line;
        size_t col;
    };
    const Case cases[] = {
        {"unclosed flow sequence", "a: [1, 2\nb: 3\n", 3, 1},
        {"unclosed flow mapping", "a: {x: 1\n", 2, 1},
        {"bad indentation", "a:\n  b: 1\n c: 2\n", 3, 2},
        {"tab indentation", "a:\n\tb: 1\n", 2, 1},
        {"unterminated quote", "a: \"open\nb: 1\n", 1, 4},
        {"unknown alias", "a: *nowhere\n", 1, 5},
        {"alias inside its own anchor", "a: &x [1, *x]\n", 1, 12},
        {"mapping as key", "? [a]\n: b\n", 1, 3},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.name);
        Tree tree;
        // Content from before the call lets the checks below show that a failed parse also
        // discards what the tree held earlier, not just its own partial result.
        tree.Root().SetVal("old content");
        test::ErrorCapture errors;
        CHECK_FALSE(Parse(tree, c.text, "level.yaml"));
        // Nothing half-built is left behind.
        CHECK(tree.Size() == 1);
        CHECK(tree.Type(Tree::RootId()) == NOTYPE);
        REQUIRE_FALSE(errors.Empty());
        const test::CapturedError& e = errors.Errors().front();
        CAPTURE(e.msg);
        CHECK(e.name == "level.yaml");
        CHECK(e.line == c.line);
        CHECK(e.col == c.col);
        CHECK_FALSE(e.msg.empty());
    }
}

TEST_CASE("Duplicate keys are reported with their location and kept", "[kyaml][parse][errors]")
{
    // Large maps switch to a hash set; both paths report.
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "k" + std::to_string(i) + ": " + std::to_string(i) + "\n";
    text += "k3: dup\nk30: dup\n";
    Tree tree;
    test::ErrorCapture errors;
    REQUIRE(Parse(tree, text, "dups.yaml"));
    REQUIRE(errors.Errors().size() == 2);
    CHECK(errors.Errors()[0].line == 41);
    CHECK(errors.Errors()[0].col == 1);
    // The search text includes the value, so it can't match the first k3 pair, whose value is 3.
    CHECK(errors.Errors()[0].offset == text.find("k3: dup"));
    CHECK(errors.Errors()[0].msg.find("k3") != std::string::npos);
    CHECK(errors.Errors()[1].line == 42);
    CHECK(tree.Root().NumChildren() == 42);
    // Both pairs stay in the tree, which is why there are 42 children, but a lookup finds the
    // first one.
    CHECK(tree.Root()["k3"].Val() == "3");
}

TEST_CASE("The byte offset of a syntax error is reported", "[kyaml][parse][errors]")
{
    Tree tree;
    test::ErrorCapture errors;
    std::string text = "a: 1\nb: 2\nc: 'open\n";
    CHECK_FALSE(Parse(tree, text));
    REQUIRE_FALSE(errors.Empty());
    // The exact offset is left open on purpose of the range: a place after the first byte and up
    // to the end of the text passes.
    CHECK(errors.Errors()[0].offset > 0);
    CHECK(errors.Errors()[0].offset <= text.size());
}

TEST_CASE("Text need not be NUL-terminated", "[kyaml][parse]")
{
    // A heap block holding exactly the text: any read past it is caught by ASan.
    const std::string source = "a: 1\nb: c";
    auto block = std::make_unique<char[]>(source.size());
    std::copy(source.begin(), source.end(), block.get());
    Tree tree;
    REQUIRE(Parse(tree, std::string_view(block.get(), source.size())));
    CHECK(tree.Root()["b"].Val() == "c");
    REQUIRE(Parse(tree, std::string_view(block.get(), 4)));
    CHECK(tree.Root()["a"].Val() == "1");  // the parse stopped at the given length
    CHECK(tree.Root().NumChildren() == 1);
}

TEST_CASE("A NUL byte or malformed UTF-8 anywhere fails the whole parse at its place", "[kyaml][parse][errors]")
{
    // Each of these once ended the stream early without an error: the parse
    // returned the tree of the text before it.
    const std::string bad[] = {
        std::string(1, '\0'), "\xff", "\xc3", "\xc3(", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80",
        "\xf4\x90\x80\x80", "\xf0\x9f\x98", "\x80",
    };
    const std::string seed = "name: \"L\xc3\xa9vel\"\nobjects:\n  - {id: 1, pos: [1.5, -2, 3]}\n  - id: 2\ntext: |\n  line\n";
    {
        Tree tree;
        // If the untouched seed did not parse, the failures expected below would say nothing about
        // the inserted bytes.
        REQUIRE(Parse(tree, seed));
    }
    for (const std::string& sequence : bad)
    {
        // The range includes seed.size(), which appends the sequence to the end. The seed's only
        // continuation byte is at the skipped place, so a cut-off sequence such as c3 can't be
        // completed by the bytes that follow it.
        for (size_t at = 0; at <= seed.size(); ++at)
        {
            // Inside the two-byte character the sequence breaks it up; skip that place.
            if (at == seed.find('\xa9'))
                continue;
            std::string text = seed;
            text.insert(at, sequence);
            CAPTURE(at, text);
            Tree tree;
            tree.Root().SetVal("old content");
            test::ErrorCapture errors;
            REQUIRE_FALSE(Parse(tree, text, "level.yaml"));
            CHECK(tree.Size() == 1);
            CHECK(tree.Type(Tree::RootId()) == NOTYPE);
            REQUIRE(errors.Errors().size() == 1);
            const test::CapturedError& e = errors.Errors().front();
            CHECK(e.name == "level.yaml");
            CHECK(e.offset == at);
            // For at == 0 the value at - 1 would wrap around, so that case searches the whole text
            // and the next line ignores the result. Otherwise the search ends just before the bad
            // byte: a line feed at at - 1 gives from == at and so column 1.
            const size_t lineStart = text.find_last_of('\n', at == 0 ? std::string::npos : at - 1);
            const size_t from = at == 0 || lineStart == std::string::npos ? 0 : lineStart + 1;
            CHECK(e.line == 1 + size_t(std::count(text.begin(), text.begin() + at, '\n')));
            // Columns count characters: continuation bytes take no column.
            CHECK(e.col == 1 + size_t(std::count_if(text.begin() + from, text.begin() + at,
                                                     [](char c) { return (c & 0xC0) != 0x80; })));
        }
    }
}

TEST_CASE("Text that is valid UTF-8 of every length parses", "[kyaml][parse]")
{
    // One character of each encoded length, at the edges of their ranges.
    const char* texts[] = {"a: \"~\"", "a: \"\xc2\xa9\xdf\xbf\"", "a: \"\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbd\"",
                           "a: \"\xf0\x90\x80\x80\xf4\x8f\xbf\xbf\"", "\xef\xbb\xbf" "a: 1"};
    for (const char* text : texts)
    {
        CAPTURE(text);
        Tree tree;
        test::ErrorCapture errors;
        REQUIRE(Parse(tree, text));
        CHECK(errors.Empty());
        // The last text begins with a byte order mark, which must not become part of the key.
        CHECK(tree.Root()["a"].Valid());
    }
}

TEST_CASE("Alias expansion is bounded", "[kyaml][parse][errors]")
{
    // Each level doubles; 40 levels would be 2^40 nodes.
    std::string text = "l0: &l0 [x, x]\n";
    for (int i = 1; i < 40; ++i)
        text += "l" + std::to_string(i) + ": &l" + std::to_string(i) + " [*l" + std::to_string(i - 1) + ", *l" +
                std::to_string(i - 1) + "]\n";
    Tree tree;
    test::ErrorCapture errors;
    CHECK_FALSE(Parse(tree, text));
    REQUIRE_FALSE(errors.Empty());
    CHECK(errors.Errors().back().msg.find("too many") != std::string::npos);
    CHECK(tree.Size() == 1);
}

TEST_CASE("A 10 MB scalar and 10,000 levels of nesting parse and emit", "[kyaml][parse][limits]")
{
    test::ErrorCapture errors;
    SECTION("10 MB scalar")
    {
        std::string big(10 * 1024 * 1024, 'q');
        big[12345] = ' ';
        Tree tree;
        REQUIRE(Parse(tree, "big: " + big + "\nafter: 1\n"));
        // The extra parentheses reduce the comparison to one bool, so a failed check doesn't print
        // two texts of 10 MB.
        CHECK((tree.Root()["big"].Val() == big));
        CHECK(tree.Root()["after"].Val() == "1");
        std::string quoted = "key: \"" + big + "\\n\"\n";
        REQUIRE(Parse(tree, quoted));
        // The text ends in a backslash and an n, which decode to one line feed: one byte more than
        // big.
        CHECK(tree.Root()["key"].Val().size() == big.size() + 1);
        Tree back;
        REQUIRE(Parse(back, Emit(tree)));
        CHECK((back.Root()["key"].Val() == tree.Root()["key"].Val()));
        // The same scalar used as a key needs the explicit key form.
        Tree keyed;
        // YAML allows an implicit key at most 1024 characters, so this tree can't be written as a
        // simple "key: value" line.
        keyed.Root().AppendChild(big).SetVal("v");
        REQUIRE(Parse(back, Emit(keyed)));
        CHECK((back.Root().Child(0).Key() == big));
        CHECK(errors.Empty());
    }
    SECTION("10,000 levels")
    {
        const int depth = 10000;
        std::string flow(depth, '[');
        flow += "x";
        flow += std::string(depth, ']');
        std::string block;
        // Each "- " opens another sequence inside the last one, so all the levels stand on one
        // line.
        for (int i = 0; i < depth; ++i)
            block += "- ";
        block += "x\n";
        for (const std::string* text : {&flow, &block})
        {
            Tree tree;
            REQUIRE(Parse(tree, *text));
            id_type n = Tree::RootId();
            int levels = 0;
            while (tree.IsSeq(n))
            {
                n = tree.FirstChild(n);
                ++levels;
            }
            CHECK(levels == depth);
            CHECK(tree.Val(n) == "x");
            std::string emitted = Emit(tree);
            Tree back;
            REQUIRE(Parse(back, emitted));
            CHECK(Emit(back) == emitted);
            // Copying and removing run at the full depth as well, so code that recursed once per
            // level would risk exhausting the stack here.
            Tree copy(tree);
            copy.RemoveChildren(Tree::RootId());
            CHECK(copy.Size() == 1);
        }
        CHECK(errors.Empty());
        // Unclosed deep nesting fails cleanly.
        Tree tree;
        CHECK_FALSE(Parse(tree, std::string(depth, '[')));
        CHECK_FALSE(errors.Empty());
    }
}

TEST_CASE("A parsed scene document takes at most twice its size in the tree", "[kyaml][parse]")
{
    // Nodes, text and index bytes as allocated, not only as used.
    const std::string doc = test::MakeSceneDocument(2000);
    Tree tree;
    REQUIRE(Parse(tree, doc));
    // Each object takes 26 nodes; the other two are the root map and its objects sequence, 52,002
    // in all.
    CHECK(tree.Size() == 2000 * 26 + 2);
    MemoryStats mem = tree.Memory();
    CAPTURE(mem.nodeBytes, mem.textBytes, mem.indexBytes, doc.size());
    CHECK(mem.Total() <= 2 * doc.size());
    // The emitted form is larger (block style) but reads back the same.
    Tree back;
    REQUIRE(Parse(back, Emit(tree)));
    CHECK(Emit(back) == Emit(tree));
    // Looks at the last object, where a loss or shift anywhere earlier in the sequence would show.
    CHECK(back.Root()["objects"].Child(1999)["material"].Val() == tree.Root()["objects"].Child(1999)["material"].Val());
}

TEST_CASE("Mutated documents either parse or fail with a report, and never crash", "[kyaml][parse][errors]")
{
    const std::string seed =
        "base: &s {x: 1}\nscene:\n  name: \"Level 1\"\n  objects:\n    - {id: 1, pos: [1.5, -2, 3]}\n    - id: 2\n"
        "      tags: [a, 'b c', !t d]\n      ref: *s\n  text: |\n    line\n  ? k\n  : v\n--- second\n";
    {
        Tree tree;
        REQUIRE(Parse(tree, seed));
    }
    // The escaped backslash is followed by the digit 0, not by a NUL. The sizeof(kBytes) - 1 below
    // leaves out the literal's terminator, so edits never bring in a NUL byte.
    static const char kBytes[] = " :-?[]{},&*!|>'\"%@`#\n\t\\0a~.";
    test::TestRandom next(99);
    size_t parsed = 0, failed = 0;
    for (int i = 0; i < 3000; ++i)
    {
        std::string text = seed;
        for (size_t edits = 1 + next(4); edits > 0; --edits)
        {
            // at may equal text.size(): that is a valid place to insert, while the erase and
            // overwrite cases then do nothing.
            size_t at = next(text.size() + 1);
            switch (next(3))
            {
            case 0: text.insert(at, 1, kBytes[next(sizeof(kBytes) - 1)]); break;
            case 1: if (at < text.size()) text.erase(at, 1); break;
            default: if (at < text.size()) text[at] = kBytes[next(sizeof(kBytes) - 1)]; break;
            }
        }
        test::ErrorCapture errors;
        Tree tree;
        if (Parse(tree, text, "fuzz.yaml"))
        {
            ++parsed;
            std::string once = Emit(tree);
            Tree back;
            // A mutated text can parse and still have reports, for example for a duplicate key, so
            // success is not tied to an empty capture.
            errors.Clear();
            INFO(text);
            REQUIRE(Parse(back, once));
            // Comparing emitted texts needs no expected tree: whatever the mutation meant, its
            // emitted form must parse and come out unchanged.
            REQUIRE(Emit(back) == once);
        }
        else
        {
            ++failed;
            REQUIRE_FALSE(errors.Empty());
            REQUIRE(errors.Errors().front().name == "fuzz.yaml");
            REQUIRE(tree.Size() == 1);
        }
    }
    // Guards the test itself: if the edits nearly always or almost never broke the text, one of
    // the two branches would hardly be exercised.
    CHECK(parsed > 100);
    CHECK(failed > 100);
}
