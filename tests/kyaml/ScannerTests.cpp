// The scanner against libfyaml's event parser: for every text both read, the
// same tree (ids, marks, texts, tags, anchors, order), the same reports and the
// same Emit output; for every text the scanner leaves alone, Parse gives
// exactly the full parser's result. libfyaml's own text of single-quoted
// scalars is the reference wherever it is sound (no "''" or CR inside), for the
// scanner and for kyaml's reading of them on the full path.

#include "TestSupport.h"

#include "ErrorCapture.h"
#include "SceneDocument.h"
#include "TestRandom.h"
#include "TreeDescription.h"
#include "kyaml/Emit.h"
#include "kyaml/NodeRef.h"
#include "kyaml/Parse.h"
#include "kyaml/Scanner.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace kyaml;

namespace
{
    using test::Describe;
    using test::DescribeErrors;

    // What one parse leaves behind, reduced to values that compare with ==. The tree and its
    // reports are kept as text, so a failed check prints where two parses differ.
    struct Outcome
    {
        bool ok = false;
        std::string tree;
        std::string errors;
        std::string emitted;
        // Two parses that describe alike but allocate differently still differ here, so a path
        // that stores texts twice is caught.
        size_t memory = 0;
    };

    // Parses into a fresh tree and records what a caller could see afterwards. The parse argument
    // takes the tree and the text and returns whether it succeeded. All four paths below go
    // through here with the same document name, so their outcomes can differ only by the parse
    // itself.
    template <class ParseFn>
    Outcome Run(ParseFn parse, const std::string& text)
    {
        Outcome o;
        test::ErrorCapture errors;
        Tree tree;
        // A parse that does not clear the tree first leaves this text in Describe's output, where
        // the comparisons show it.
        tree.Root().SetVal("old content");
        o.ok = parse(tree, text);
        o.errors = DescribeErrors(errors);
        o.tree = Describe(tree);
        o.emitted = Emit(tree);
        o.memory = tree.Memory().Total();
        return o;
    }

    // The scanner alone, with nothing to fall back on: ok is false when it declines the text.
    Outcome Scan(const std::string& text)
    {
        return Run([](Tree& t, std::string_view s) { return detail::ScanSubset(t, s, "doc.yaml"); }, text);
    }
    // The full path as Parse takes it.
    Outcome Events(const std::string& text)
    {
        return Run([](Tree& t, std::string_view s) { return detail::ParseEvents(t, s, "doc.yaml"); }, text);
    }
    // The full path with libfyaml's text of single-quoted scalars where it is sound: the reference.
    Outcome Reference(const std::string& text)
    {
        return Run(
            [](Tree& t, std::string_view s) {
                return detail::ParseEvents(t, s, "doc.yaml", detail::ScalarReading::LIBFYAML_WHERE_SOUND);
            },
            text);
    }
    // Parse picks the path itself, so this is the result its callers get.
    Outcome Full(const std::string& text)
    {
        return Run([](Tree& t, std::string_view s) { return Parse(t, s, "doc.yaml"); }, text);
    }

    // CHECK carries on after a failure, so one run lists each field that differs rather than the
    // first.
    void CheckSame(const Outcome& a, const Outcome& b)
    {
        CHECK(a.ok == b.ok);
        CHECK(a.errors == b.errors);
        CHECK(a.tree == b.tree);
        CHECK(a.emitted == b.emitted);
        CHECK(a.memory == b.memory);
    }

    // The scanner reads text (and so must agree with the full parser), or
    // leaves it with nothing reported and the tree cleared; Parse then gives
    // the full parser's result exactly. Returns whether the scanner read it.
    bool CheckAgrees(const std::string& text)
    {
        INFO("text: " << text);
        Outcome events = Events(text);
        // First settles that kyaml's own reading of single quotes matches libfyaml's wherever that
        // is sound. After this, events serves as the yardstick for the scanner and for Parse.
        CheckSame(events, Reference(text));
        Outcome scanned = Scan(text);
        if (scanned.ok)
        {
            INFO("the scanner read it");
            CheckSame(scanned, events);
        }
        else
        {
            CHECK(scanned.errors.empty());
            // Describe's line for a cleared tree: id 0, type 0, one bar after the type and one
            // after each of the six empty texts, seven in all. The value that Run planted must be
            // gone.
            CHECK(scanned.tree == "0 0|||||||\n");
        }
        // Checked for declined texts too: the caller of Parse must not be able to tell that the
        // scanner gave up.
        CheckSame(Full(text), events);
        return scanned.ok;
    }

    // Binary mode keeps CR and every other byte as stored. A file that cannot be opened gives an
    // empty text.
    std::string ReadFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A random tree of the shapes the engine writes, with awkward texts.
    void GrowRandomTree(Tree& tree, test::TestRandom& next)
    {
        // Texts that would change meaning or break if written plain: indicators, number and null
        // look-alikes, document markers, control bytes, invalid UTF-8. The byte order mark is a
        // separate literal from "bom" because the hex escape would otherwise swallow the b as
        // another digit.
        static const char* kTexts[] = {"", "a", "plain text", "-5", "1.5e3", "true", "null", "~", "a: b", "x #y",
                                       "#c", "- x", "[a]", "{b}", "*x", "&y", "!z", "'q'", "\"dq\"", "tab\there",
                                       "line\nbreak", "back\\slash", "\xc3\xa9t\xc3\xa9", "\x01\x7f", "\xff\xfe",
                                       " lead", "trail ", "---", "...", "%d", "@a", "`b", "a,b", "k:", ":k", "?",
                                       "\xe2\x80\xa8", "\xef\xbb\xbf" "bom", "\xc2\x85"};
        // YAML allows a key at most 1024 characters unless it is written in the "? " form, so this
        // length brings that form into the output.
        static const std::string kLongKey(1100, 'k');
        std::vector<id_type> open{Tree::RootId()};
        tree.SetType(Tree::RootId(), next(2) ? MAP : SEQ);
        size_t count = 1 + next(60);
        for (size_t i = 0; i < count && !open.empty(); ++i)
        {
            // Containers stay in open once they are added, so a random pick gives trees that are
            // both wide and deep.
            id_type parent = open[next(open.size())];
            bool inMap = tree.IsMap(parent);
            id_type child = tree.AppendChild(parent);
            if (inMap)
            {
                std::string_view key = next(200) == 0 ? std::string_view(kLongKey) : kTexts[next(std::size(kTexts))];
                next(3) ? tree.SetKey(child, key) : tree.SetKeyString(child, key);
                if (next(10) == 0)
                    tree.SetKeyTag(child, "!k");
                if (next(10) == 0)
                    tree.SetKeyAnchor(child, "ka" + std::to_string(i));
            }
            // Two children in five become containers, the rest scalars. AddType adds to the marks
            // that the key calls above have set, where SetType would replace them.
            switch (next(5))
            {
            case 0: tree.AddType(child, MAP); open.push_back(child); break;
            case 1: tree.AddType(child, SEQ); open.push_back(child); break;
            default:
            {
                std::string_view val = kTexts[next(std::size(kTexts))];
                next(2) ? tree.SetVal(child, val) : tree.SetValString(child, val);
                break;
            }
            }
            // Containers get tags and anchors as well as scalars do. The loop index in the name
            // keeps each anchor distinct, so no later one redefines an earlier one.
            if (next(8) == 0)
                tree.SetValTag(child, next(2) ? "!!str" : "!vec3");
            if (next(8) == 0)
                tree.SetValAnchor(child, "a" + std::to_string(i));
        }
    }
}

TEST_CASE("The scanner and the full parser agree on every document the project holds", "[kyaml][scanner]")
{
    namespace fs = std::filesystem;
    size_t files = 0, scanned = 0;
    // These are relative to the working directory. A missing folder is skipped quietly, and the
    // minimum file count at the end catches a run from the wrong place.
    for (const char* folder : {"../../assets", "../../engine", ".."})
    {
        if (!fs::exists(folder))
            continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        {
            std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".asset" && ext != ".yaml" && ext != ".meta"))
                continue;
            ++files;
            INFO(entry.path().string());
            std::string text = ReadFile(entry.path());
            scanned += CheckAgrees(text);
            // The engine's own output of each document, too.
            Tree tree;
            test::ErrorCapture quiet;
            // Stricter than the check of the file itself: what Emit writes must be read by the
            // scanner, not merely agree after a fallback.
            if (Parse(tree, text))
                CHECK(CheckAgrees(Emit(tree)));
        }
    }
    CHECK(files >= 40);
    // Only the deliberately broken fixtures are left to the full parser.
    CHECK(scanned + 3 >= files);
}

TEST_CASE("The scanner reads the engine's output of any tree as the full parser does", "[kyaml][scanner]")
{
    // With a fixed seed a failing tree comes back at the same i in the next run.
    test::TestRandom next(7);
    size_t scanned = 0;
    const int trees = 400;
    for (int i = 0; i < trees; ++i)
    {
        Tree tree;
        GrowRandomTree(tree, next);
        std::string text = Emit(tree);
        bool read = CheckAgrees(text);
        scanned += read;
        // Set this environment variable to print the declined texts when the share that the
        // scanner reads drops below the limit.
        if (!read && std::getenv("KYAML_SHOW_FALLBACKS"))
            std::printf("--- fallback:\n%s\n", text.c_str());
    }
    // Long keys ("? " form) are left to the full parser; little else is.
    CHECK(scanned > trees / 2);
    CHECK(CheckAgrees(test::MakeSceneDocument(200)));
}

TEST_CASE("Hand-written forms of the subset read the same both ways", "[kyaml][scanner]")
{
    // Escapes such as \\0 reach the parser as a backslash and a zero, so no text holds a NUL and
    // plain C strings suffice. The non-ASCII keys set byte offsets and columns apart: in "l: {ä:
    // 1, ä: 2}" the second ä starts at byte 11 but at character 10, counted from 0.
    const char* texts[] = {
        "a: 1\nb:\n  c: [x, \"y z\", {d: e}]\n  f: {}\n  g: []\n",
        "- a\n- - b\n  - c\n- d: 1\n  e: 2\n-\n  f: 3\n-\n- last\n",
        "key:\n- x\n- y\nnext: 1\n",
        "  indented: 1\n  map: 2\n",
        "a: x # comment\n# line comment\n   # indented comment\nb: y#not a comment\n",
        "a: it's \"quoted\" inside, [not] {flow}\nb: -5\nc: -x\nd: a:b\n",
        "\"quoted key\": 1\n\"a\" : 2\n\"\": empty key\n",
        "e: \"\\\" \\\\ \\n \\t \\r \\0 \\x41 \\xe9 \\u00e9 \\u2028 \\uFEFF\"\n",
        "t: !vec3 [1, 2, 3]\ns: !!str 12\nm: !obj\n  x: 1\n!k tagged key: v\n",
        "base: &b\n  x: 1\nuse: *b\nn: &n 5\nl: [*n, *n]\n&ka k: v\n*ka : w\nv: *ka\n",
        "- &s\n  - 1\n- *s\n- &e\n- *e\n",
        "a: &x !t\nb: !t &y\n",
        "--- a\n--- b\n...\n---\nc: 1\n...\nd: 2\n",
        "---\n---\n",
        "--- &r !t\nx: 1\n",
        "--- # comment\n- x\n",
        "---\nscalar\n",
        "a:\n  on the next line\nb: 2\n",
        "a: 1\na: 2\nb: {x: 1, x: 2}\n",
        "\xc3\xa4: 1\nl: {\xc3\xa4: 1, \xc3\xa4: 2}\n",
        "m: {\xc3\xa4\xc3\xa4: 1, \xc3\xa4\xc3\xa4: 2}\n",
        "- [a, [b, [c, {d: [e]}]]]\n",
        "a:\n\n\n  b: 1\n\n",
        "a: x  \nb: [ a ,  b ]  \n",
        "- a: 1\n  b:\n  - x\n  c: 2\n",
        "x",
        "\"x\"",
        "[a, b]",
        "{}",
        "a: 1\n...\n",
        "a: 1\n...\n# trailer\n",
        "a: 'it''s'\nb: ''\nc: '''quoted'''\n'key''s': 'v'\n'': 'empty key'\n",
        "a: 'x # no comment'\nb: '\"dq\" \\ [no] {flow}: escapes'\nc: ' lead and trail '\n",
        "a: 'one\n  two\n\n  three  \n   \n\n  four'\nb: 'x\n  '\nc: '\n  y'\n",
        "- 'a\n b'\n- - 'c\n   d'\n- k: 'e\n   f'\n",
        "'top\nlevel'\n",
        "--- 'doc\n...x'\n",
        "a:\n  'next\n line'\nb: &s !t 'tagged\n  anchored'\nc: *s\n",
        "l: ['a', 'b''c', '']\nm: {'k': 'v', 'k': 'w'}\n'k': 1\n'k': 2\n",
        "'\xc3\xa4''\xd4\x80': '''''\xd4\x80'\n",
    };
    // The scanner must read each text itself. A false from CheckAgrees fails here even if the full
    // parser gives the right result.
    for (const char* text : texts)
    {
        CAPTURE(text);
        CHECK(CheckAgrees(text));
    }
}

TEST_CASE("Single-quoted scalars read the same on both paths, as YAML 1.2 reads them", "[kyaml][scanner]")
{
    // libfyaml's own text of these is wrong where "''" comes in a row (and leaks under a run of
    // them) and where a lone CR LF comes before the closing quote, so both paths read
    // single-quoted scalars from their source.
    struct Case
    {
        std::string text;
        std::string value;
    };
    // Folding drops the blanks around a line break and turns a lone break into a space; with empty
    // lines, each of those gives one newline instead. So 'a, three breaks with blanks between
    // them, b  c ' has two empty lines and gives two newlines, while the blanks inside and after
    // "b  c" stay. Of quotes, each pair gives one: 40 become 20.
    const Case cases[] = {
        {"'''''\xd4\x80'", "''\xd4\x80"},
        {"'" + std::string(40, '\'') + "x'", std::string(20, '\'') + "x"},
        {"'it''s'", "it's"},
        {"''", ""},
        {"' lead and trail '", " lead and trail "},
        {"'a\n  b'", "a b"},
        {"'a  \n\n   \n  b  c '", "a\n\nb  c "},
        {"'x\n  '", "x "},
        {"'\n  y'", " y"},
        // Only the full path reads tabs and CR line breaks.
        {"'a \t\n\tb'", "a b"},
        {"'a\r\n\r\n  b'", "a\nb"},
        {"'a\rb'", "a b"},
        {"'a\r\n'", "a "},
        {"'a\r\n\r\n  '", "a\n"},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.text);
        // For the texts that the scanner declines, both rounds should come to the same reading,
        // once through Parse and once directly.
        for (bool fullPath : {false, true})
        {
            CAPTURE(fullPath);
            Tree tree;
            test::ErrorCapture errors;
            // The extra parentheses make the whole conditional one operand for the macro. REQUIRE
            // stops here on failure, since the root's value means nothing after a failed parse.
            REQUIRE((fullPath ? detail::ParseEvents(tree, c.text, "doc.yaml") : Parse(tree, c.text, "doc.yaml")));
            CHECK(errors.Empty());
            CHECK(tree.Root().Val() == c.value);
            // Compares the whole type, not single marks: quoting must set the string style and add
            // no tag or anchor mark.
            CHECK(tree.Root().Type() == (VAL | VAL_STR));
        }
    }
}

TEST_CASE("Constructs outside the subset go to the full parser", "[kyaml][scanner]")
{
    const std::string texts[] = {
        "a: 'tab\there'\n",
        "a: 'crlf\r\n  lines'\r\n",
        "a: ['multi\n  line']\n",
        "a: |\n  block\n",
        "a: >\n  folded\n",
        "a: plain\n  continued\n",
        "a: [1,\n  2]\n",
        "a: \"multi\n  line\"\n",
        "? complex\n: key\n",
        "[a]: b\n",
        "%YAML 1.2\n---\na: 1\n",
        "a:\tb\n",
        "a: 1\r\nb: 2\r\n",
        "\xef\xbb\xbf" "a: 1\n",
        "a: \"\\a \\e \\N \\_ \\/\"\n",
        "a: \"\\U0001F600\"\n",
        "a: !<tag:yaml.org,2002:str> x\n",
        "a: !e!x y\n",
        "a: &a:b x\n",
        "a: {b}\n",
        "a: [b: c]\n",
        "a: [b, ]\n",
        "a: {b: }\n",
        "a: ?x\n",
        "a: :x\n",
        "- ---x\n",
        "a: x\n---x: 1\n",
        std::string(1100, 'k') + ": long key\n",
    };
    // CheckAgrees has compared the full results by now; the false only says that the scanner
    // stayed out. When the scanner learns one of these constructs, move its text to the
    // hand-written forms above.
    for (const std::string& text : texts)
        CHECK_FALSE(CheckAgrees(text));
}

TEST_CASE("Malformed texts give exactly the full parser's result", "[kyaml][scanner][errors]")
{
    // Every truncation of a small document of the subset.
    const std::string small = "a: &x 1\nb:\n  - \"q\\n\"\n  - {c: [d, *x]}\n--- !t\ne: f # c\n";
    // The bounds take in both the empty text and the whole one. Agreement is all that is asked, so
    // the returned value is dropped here and for the texts below.
    for (size_t n = 0; n <= small.size(); ++n)
        CheckAgrees(small.substr(0, n));

    // The entry with a NUL passes its length of 7, because a string built from the bare literal
    // would end at "a: b".
    std::vector<std::string> texts = {
        "a:\n  b: 1\n c: 2\n",
        "a:\n    b: 1\n  c: 2\n",
        "- a\n b\n",
        "a: 1\n - b\n",
        "a: \"open\nb: 1\n",
        "a: \"open",
        "a: 'open\nb: 1\n",
        "a: 'open",
        "a: 'x\nb'\n",
        "a: 'x\n'\n",
        "- 'x\ny'\n",
        "a:\n  b: 'x\n  y'\n",
        "'a\n---\nb'\n",
        "'a\n... b'\n",
        "'a\n...'\n",
        "a: 'x' y\n",
        "a: 'x''\n",
        "- 'a\n  b': c\n",
        "'a\n b': c\n",
        "a: [1, 2\nb: 3\n",
        "a: {x: 1\n",
        "a: *nowhere\n",
        "a: &x [1, *x]\n",
        "a: &x\n  b: *x\n",
        "a: b: c\n",
        "- - x\n  y: 1\n",
        "a: \"x\" y\n",
        "a: [x]y\n",
        "&a *b : c\n",
        "a: \"\\ud800\"\n",
        "a: \"\\xZZ\"\n",
        "a: 1\nx\n",
        "x\ny: 1\n",
        "a: 1\n...\n...\n",
        "a: \xff\n",
        "a: \xc3\n",
        "a: \xed\xa0\x80\n",
        "a: \xc0\xaf\n",
        std::string("a: b\0c\n", 7),
        "a: \x01\n",
        "\x7f",
        "&k k: v\n--- *k\n",
    };
    // Deep nesting, closed and not.
    texts.push_back(std::string(10000, '[') + "x" + std::string(10000, ']'));
    texts.push_back(std::string(10000, '['));
    std::string block;
    // Ten thousand sequences nested on a single line, which would exhaust the call stack of a
    // reader that recursed with large frames.
    for (int i = 0; i < 10000; ++i)
        block += "- ";
    texts.push_back(block + "x\n");
    std::string mapNest;
    // Each key stands one space further in than its parent, so the text grows with the square of
    // the depth: 300 levels already take about 45 KB. The final v stands at column 0, outside all
    // of them.
    for (int i = 0; i < 300; ++i)
        mapNest += std::string(size_t(i), ' ') + "k:\n";
    texts.push_back(mapNest + "v\n");
    // An alias bomb: each level doubles.
    std::string bomb = "l0: &l0 [x, x]\n";
    // Level i names level i - 1 twice, so it stands for 2^(i+1) leaves: 2 for l0, 4 for l1 and
    // 2^40 for l39. A reader that expanded aliases would run out of memory on this short text.
    for (int i = 1; i < 40; ++i)
        bomb += "l" + std::to_string(i) + ": &l" + std::to_string(i) + " [*l" + std::to_string(i - 1) + ", *l" +
                std::to_string(i - 1) + "]\n";
    texts.push_back(bomb);
    for (const std::string& text : texts)
        CheckAgrees(text);
}

TEST_CASE("Mutated documents give exactly the full parser's result", "[kyaml][scanner][errors]")
{
    const std::string seeds[] = {
        "base: &s {x: 1, y: [a, \"b c\"]}\nscene:\n  name: \"Level\\t1\"\n  objects:\n    - id: 1\n      pos: [1.5, -2, 3]\n"
        "    - id: 2\n      tags: [a, !t d]\n      ref: *s\n      empty:\n  list:\n  - x\n  - y # c\n--- second\n",
        test::MakeSceneDocument(3),
        "--- &r !t\n- - a\n  - b: 1\n    c: \"\\u00e9\"\n-\n  &k k: *k\n...\n",
    };
    // Characters with a meaning in YAML, some plain ones, and the two bytes of one UTF-8
    // character, which are invalid when inserted singly. The draw below uses sizeof minus 1 to
    // leave out the terminating NUL.
    static const char kBytes[] = " :-?[]{},&*!|>'\"%@`#\n\t\\0a~.\xc3\xa9";
    test::TestRandom next(1234);
    size_t scanned = 0;
    // More than 500 of these must still be read by the scanner, or the test would mostly compare
    // the full parser with itself.
    const int rounds = 3000;
    for (int i = 0; i < rounds; ++i)
    {
        std::string text = seeds[next(std::size(seeds))];
        for (size_t edits = 1 + next(3); edits > 0; --edits)
        {
            // The extra position lets an insert land at the very end and keeps the range above 0,
            // as TestRandom requires, even for an empty text. Erasing or replacing at that
            // position does nothing.
            size_t at = next(text.size() + 1);
            char byte = kBytes[next(sizeof(kBytes) - 1)];
            switch (next(3))
            {
            case 0: text.insert(at, 1, byte); break;
            case 1: if (at < text.size()) text.erase(at, 1); break;
            default: if (at < text.size()) text[at] = byte; break;
            }
        }
        bool read = CheckAgrees(text);
        scanned += read;
        // Lists only texts that the full parser accepts, since declining a malformed one is
        // expected.
        if (!read && Events(text).ok && std::getenv("KYAML_SHOW_FALLBACKS"))
            std::printf("--- fallback:\n%s\n", text.c_str());
    }
    // Many edits leave the text inside the subset.
    CHECK(scanned > rounds / 6);
}

TEST_CASE("The scanner never reads past the end of its text", "[kyaml][scanner]")
{
    // Heap blocks holding exactly the text: ASan catches any read past them.
    const std::string texts[] = {"a: 1\nb: c", "a: \"q", "a: [x", "- a: &x", "a: *x", "a: !t", "---", "a:", "\"\\x4"};
    for (const std::string& text : texts)
    {
        for (size_t n = 0; n <= text.size(); ++n)
        {
            // A std::string or a literal has a NUL after its text, which would hide a read one
            // byte too far. This block ends with the last byte, and for n = 0 it has no readable
            // byte at all.
            auto block = std::make_unique<char[]>(n);
            std::copy(text.begin(), text.begin() + long(n), block.get());
            Tree tree;
            test::ErrorCapture quiet;
            // The result does not matter here, only which bytes are touched while reading.
            detail::ScanSubset(tree, std::string_view(block.get(), n), {});
        }
    }
}
