#include "TestSupport.h"

#include "ErrorCapture.h"
#include "TestRandom.h"
#include "kyaml/Emit.h"
#include "kyaml/NodeRef.h"
#include "kyaml/Parse.h"

#include <sstream>
#include <string>

using namespace kyaml;

namespace
{
    // Emits a one-key map holding text as a plain or string value.
    std::string EmitValue(std::string_view text, bool isString)
    {
        Tree tree;
        NodeRef v = tree.Root().AppendChild("k");
        isString ? v.SetValString(text) : v.SetVal(text);
        return Emit(tree);
    }

    // Parses the text back and returns the value of "k".
    std::string ReadBack(const std::string& yaml)
    {
        Tree tree;
        if (!Parse(tree, yaml))
            return "<parse failed>";
        return std::string(tree.Root()["k"].Val());
    }
}

TEST_CASE("Block layout: two-space indent, flow only for empty collections", "[kyaml][emit]")
{
    Tree tree;
    NodeRef root = tree.Root();
    root.AddType(MAP);
    root["name"] << "Player";
    root["hp"] << 100;
    NodeRef pos = root["pos"];
    pos.AddType(SEQ);
    pos[0] << 1.5;
    pos[1] << -2.0f;
    NodeRef items = root["items"];
    items.AddType(SEQ);
    NodeRef item = items[0];
    item.AddType(MAP);
    item["id"] << 1u;
    item["tags"].AddType(SEQ);
    items[1].AddType(SEQ);
    items[1][0] << "a";
    items[1][1] << "b";
    root["none"].AddType(MAP);
    root["nothing"].Create();
    const char* expected =
        "name: Player\n"
        "hp: 100\n"
        "pos:\n"
        "  - 1.5\n"
        "  - -2\n"
        "items:\n"
        "  - id: 1\n"
        "    tags: []\n"
        "  - - a\n"
        "    - b\n"
        "none: {}\n"
        "nothing:\n";
    CHECK(Emit(tree) == expected);
    std::ostringstream os;
    os << root["items"];
    CHECK(os.str() == "- id: 1\n  tags: []\n- - a\n  - b\n");
    CHECK(Emit(root["hp"]) == "100\n");
    CHECK(Emit(root["missing"]).empty());
}

TEST_CASE("Scalars that are not safe plain text are double-quoted", "[kyaml][emit]")
{
    struct Case
    {
        std::string text;
        bool isString;
        const char* written;
    };
    const Case cases[] = {
        {"plain", false, "plain"},
        {"two words", true, "two words"},
        {"-65.875", false, "-65.875"},
        {"a,b[c]{d}", true, "a,b[c]{d}"},
        {"path/to/file.mat", true, "path/to/file.mat"},
        {"Type$3", false, "Type$3"},
        {"caf\xc3\xa9", true, "caf\xc3\xa9"},
        {"", true, "\"\""},
        {" lead", true, "\" lead\""},
        {"trail ", true, "\"trail \""},
        {"a: b", true, "\"a: b\""},
        {"ends:", true, "\"ends:\""},
        {"a #b", true, "\"a #b\""},
        {"a#b", true, "a#b"},
        {"- x", true, "\"- x\""},
        {"-", true, "\"-\""},
        {"?x", true, "\"?x\""},
        {":x", true, "\":x\""},
        {"#c", true, "\"#c\""},
        {"&a", true, "\"&a\""},
        {"*a", true, "\"*a\""},
        {"!t", true, "\"!t\""},
        {"|x", true, "\"|x\""},
        {">x", true, "\">x\""},
        {"'q'", true, "\"'q'\""},
        {"\"q\"", true, "\"\\\"q\\\"\""},
        {"%x", true, "\"%x\""},
        {"@x", true, "\"@x\""},
        {"`x", true, "\"`x\""},
        {"[x", true, "\"[x\""},
        {"{x", true, "\"{x\""},
        {",x", true, "\",x\""},
        {"---", true, "\"---\""},
        {"...", true, "\"...\""},
        {"line\nbreak", true, "\"line\\nbreak\""},
        {"tab\there", true, "\"tab\\there\""},
        {"back\\slash", true, "back\\slash"},
        {"back\\slash ", true, "\"back\\\\slash \""},
        {std::string("nul\0byte", 8), true, "\"nul\\0byte\""},
        {"\x01\x7f", true, "\"\\x01\\x7f\""},
        {"\xe2\x80\xa8", true, "\"\\u2028\""},
        // Strings that other readers would take for another type.
        {"true", true, "\"true\""},
        {"true", false, "true"},
        {"null", true, "\"null\""},
        {"~", true, "\"~\""},
        {"yes", true, "\"yes\""},
        {"No", true, "\"No\""},
        {"12", true, "\"12\""},
        {"12", false, "12"},
        {"1e-07", true, "\"1e-07\""},
        {".inf", true, "\".inf\""},
        {".inf", false, ".inf"},
        {"0x1F", true, "\"0x1F\""},
        {"12x", true, "12x"},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.text, c.isString);
        std::string yaml = EmitValue(c.text, c.isString);
        CHECK(yaml == "k: " + std::string(c.written) + "\n");
        CHECK(ReadBack(yaml) == c.text);
    }
    // An empty plain value is written as nothing and reads back as empty.
    CHECK(EmitValue("", false) == "k:\n");
    CHECK(ReadBack("k:\n").empty());
    // Bytes that are not UTF-8 cannot be kept as they are: they are escaped.
    CHECK(EmitValue("\xff", true) == "k: \"\\xff\"\n");
}

TEST_CASE("Keys are quoted by the same rules", "[kyaml][emit]")
{
    Tree tree;
    NodeRef root = tree.Root();
    root.AppendChild("a: b").SetVal("1");
    root.AppendChild("").SetVal("2");
    tree.SetKeyString(root.AppendChild().Id(), "null");
    root.Child(2).SetVal("3");
    root.AppendChild("true").SetVal("4");
    CHECK(Emit(tree) == "\"a: b\": 1\n\"\": 2\n\"null\": 3\ntrue: 4\n");
    Tree back;
    REQUIRE(Parse(back, Emit(tree)));
    CHECK(back.Root().Child(0).Key() == "a: b");
    CHECK(back.Root().Child(1).Key().empty());
    CHECK(back.Root().Child(2).Key() == "null");
}

TEST_CASE("Keys too long for an implicit key use the explicit form", "[kyaml][emit]")
{
    // 600 control bytes are 2400 characters once escaped.
    const std::string keys[] = {std::string(600, '\x01'), std::string(1001, 'k'), std::string(1000, 'k')};
    for (const std::string& key : keys)
    {
        CAPTURE(key.size());
        Tree tree;
        tree.Root().AppendChild(key).SetVal("v");
        std::string yaml = Emit(tree);
        CHECK((yaml.rfind("? ", 0) == 0) == (key != std::string(1000, 'k')));
        Tree back;
        REQUIRE(Parse(back, yaml));
        CHECK((back.Root().Child(0).Key() == key));
        CHECK(back.Root().Child(0).Val() == "v");
    }
}

TEST_CASE("Emit and parse round trip to the same text and tree", "[kyaml][emit]")
{
    const char* documents[] = {
        "a: 1\nb:\n  - x\n  - y: [1, {z: \"\"}]\nc: {}\nd: []\n",
        "- - - deep\n  - [a, b]\n- {k: v}\n",
        "plain scalar\n",
        "\"quoted: scalar\"\n",
        "{}\n",
        "[]\n",
        "--- a\n--- [1, 2]\n--- {k: v}\n",
        "t: !foo\n  x: 1\ns: !!str 12\nr: &anchor [1]\n? long\n: v\n",
        "--- !top\na: 1\n",
        "!scalar_tag text\n",
        "&ka key: 1\n!kt k2: 2\n",
        "- &ka key: 1\n  !kt k2: 2\n- &m {a: 1}\n- !t [x]\n- &e []\n- !t\n",
        "text: \"multi\\nline\\ttab \\\"q\\\" caf\xc3\xa9\"\nlit: |\n  a\n  b\n",
        "",
    };
    for (const char* doc : documents)
    {
        CAPTURE(doc);
        test::ErrorCapture errors;
        Tree first;
        REQUIRE(Parse(first, doc));
        std::string once = Emit(first);
        Tree second;
        REQUIRE(Parse(second, once));
        CAPTURE(once);
        CHECK(Emit(second) == once);
        CHECK(second.Size() == first.Size());
        // Same marks and texts node by node, in document order.
        std::vector<std::pair<id_type, id_type>> work{{Tree::RootId(), Tree::RootId()}};
        while (!work.empty())
        {
            auto [a, b] = work.back();
            work.pop_back();
            REQUIRE(first.Type(a) == second.Type(b));
            REQUIRE(first.Key(a) == second.Key(b));
            REQUIRE(first.Val(a) == second.Val(b));
            REQUIRE(first.ValTag(a) == second.ValTag(b));
            REQUIRE(first.NumChildren(a) == second.NumChildren(b));
            for (id_type ca = first.FirstChild(a), cb = second.FirstChild(b); ca != NONE;
                 ca = first.NextSibling(ca), cb = second.NextSibling(cb))
                work.emplace_back(ca, cb);
        }
        CHECK(errors.Empty());
    }
}

TEST_CASE("Tags with characters a tag cannot hold as they are read back the same", "[kyaml][emit]")
{
    const std::string tags[] = {"!a,b]", std::string("!nul\0x", 6), "!50%", "!sp ace", "!!str",
                                "!x{y}", "!<tag:a.b,2024:x>", "!<a>b>", "!"};
    for (const std::string& tag : tags)
    {
        CAPTURE(tag);
        Tree tree;
        NodeRef root = tree.Root();
        root.SetType(MAP);
        NodeRef child = root.AppendChild("k");
        child.SetVal("v");
        tree.SetValTag(child.Id(), tag);
        const std::string text = Emit(tree);
        CAPTURE(text);
        test::ErrorCapture errors;
        Tree back;
        REQUIRE(Parse(back, text));
        REQUIRE(back.ValTag(back.Root().FirstChild().Id()) == tag);
        CHECK(Emit(back) == text);
    }
}

TEST_CASE("Numbers written through a node read back exactly", "[kyaml][emit]")
{
    Tree tree;
    NodeRef root = tree.Root();
    root.SetType(MAP);
    root["f"] << 0.1f;
    root["d"] << 123456.789;
    root["nan"] << std::numeric_limits<double>::quiet_NaN();
    root["ninf"] << -std::numeric_limits<float>::infinity();
    root["u"] << uint64_t(18446744073709551615ull);
    root["b"] << true;
    CHECK(Emit(tree) == "f: 0.1\nd: 123456.789\nnan: .nan\nninf: -.inf\nu: 18446744073709551615\nb: true\n");
    Tree back;
    REQUIRE(Parse(back, Emit(tree)));
    float f = 0;
    double d = 0, nan = 0;
    float ninf = 0;
    uint64_t u = 0;
    bool b = false;
    NodeRef r = back.Root();
    CHECK(r["f"].Read(f));
    CHECK(r["d"].Read(d));
    CHECK(r["nan"].Read(nan));
    CHECK(r["ninf"].Read(ninf));
    CHECK(r["u"].Read(u));
    CHECK(r["b"].Read(b));
    CHECK(f == 0.1f);
    CHECK(d == 123456.789);
    CHECK(std::isnan(nan));
    CHECK(ninf == -std::numeric_limits<float>::infinity());
    CHECK(u == 18446744073709551615ull);
    CHECK(b);
}

TEST_CASE("Random texts of YAML indicator characters read back unchanged", "[kyaml][emit]")
{
    static const std::string_view kPieces[] = {" ", ":", "#", "-", "?", "[", "]", "{", "}", ",", "&", "*", "!",
                                               "|", ">", "'", "\"", "%", "@", "`", "\\", "\n", "\t", "a", "1",
                                               ".", "~", "\xc3\xa9", "e", "0x", "---", "...", ": ", " #", "\r"};
    test::TestRandom next(12345);
    Tree tree;
    NodeRef root = tree.Root();
    root.AddType(SEQ);
    std::vector<std::string> texts;
    for (int i = 0; i < 5000; ++i)
    {
        std::string text;
        for (size_t n = next(6); n > 0; --n)
            text += kPieces[next(std::size(kPieces))];
        texts.push_back(text);
        // Each text as a plain value, a string value and a key.
        root.AppendChild().SetVal(text);
        root.AppendChild().SetValString(text);
        root.AppendChild().AddType(MAP).AppendChild(text).SetVal("v");
    }
    Tree back;
    std::string yaml = Emit(tree);
    REQUIRE(Parse(back, yaml));
    REQUIRE(back.Root().NumChildren() == 3 * texts.size());
    size_t mismatches = 0;
    for (size_t i = 0; i < texts.size(); ++i)
    {
        NodeRef r = back.Root();
        bool same = r.Child(3 * i).Val() == texts[i] && r.Child(3 * i + 1).Val() == texts[i] &&
                    r.Child(3 * i + 2).Child(0).Key() == texts[i];
        if (!same && mismatches++ < 5)
            UNSCOPED_INFO("text: \"" << texts[i] << "\"");
    }
    CHECK(mismatches == 0);
    CHECK(Emit(back) == yaml);
}
