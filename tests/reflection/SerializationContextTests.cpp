// The serialization context: scalar texts both ways, child rules, node editing,
// the skip template and the subtree overlay.

#include <cmath>
#include <limits>
#include <kyaml/kyaml.h>
#include "ReflectionFixtures.h"
#include "KEngine/YamlUtils.h"

namespace
{
    std::string ScalarText(const SerializationContext& context)
    {
        // Copies the text, because Val returns a view into the tree and the context in Written
        // dies on return.
        return std::string(context.GetYamlNode().Val());
    }

    template <class T>
    std::string Written(const T& value)
    {
        // Each value gets a fresh context, whose root node becomes the scalar itself.
        SerializationContext context;
        context << value;
        return ScalarText(context);
    }

    bool ParseInto(kyaml::Tree& tree, const char* text)
    {
        return kyaml::Parse(tree, text, "test.yaml");
    }

    // Collects what kyaml reports while it lives.
    struct HookCapture
    {
        // Static because the hook below is a lambda without captures and cannot reach an instance.
        // Only one capture should therefore be in use at a time.
        static std::vector<std::string> messages;
        kyaml::ErrorHook previous;
        void* previousUser;
        HookCapture() : previous(kyaml::GetErrorHook()), previousUser(kyaml::GetErrorHookUser())
        {
            // The list outlives each capture, so messages from an earlier test have to be dropped
            // first.
            messages.clear();
            kyaml::SetErrorHook([](const char* msg, size_t len, kyaml::Location, void*) { messages.push_back(std::string(msg, len)); });
        }
        // Puts back both the earlier hook and its user pointer, which belong together.
        ~HookCapture() { kyaml::SetErrorHook(previous, previousUser); }
    };
    std::vector<std::string> HookCapture::messages;
}

TEST_CASE("Scalars are written in the engine's texts", "[serialization]")
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    CHECK(Written(true) == "true");
    CHECK(Written(false) == "false");
    CHECK(Written(-42) == "-42");
    // The largest 32-bit unsigned value would come out as -1 if it passed through a signed int;
    // the 64-bit case below checks the same at full width.
    CHECK(Written(4294967295u) == "4294967295");
    CHECK(Written(int64_t(-9000000000)) == "-9000000000");
    CHECK(Written(uint64_t(18446744073709551615ull)) == "18446744073709551615");
    // The float must be formatted as a float. Widened to double first, its shortest exact text
    // would be 0.10000000149011612.
    CHECK(Written(0.1f) == "0.1");
    CHECK(Written(1e-7f) == "1e-07");
    CHECK(Written(0.1) == "0.1");
    CHECK(Written(std::numeric_limits<float>::quiet_NaN()) == ".nan");
    CHECK(Written(inf) == ".inf");
    CHECK(Written(-inf) == "-.inf");
    CHECK(Written(ke::string("abc")) == "abc");
    // A zero byte in the middle: code that relied on the terminator would write only "ab" of these
    // five bytes.
    const char withNul[] = {'a', 'b', '\0', 'c', 'd'};
    CHECK(Written(ke::string(withNul, 5)) == std::string(withNul, 5));
    CHECK(Written(ke::string_view(withNul, 5)) == std::string(withNul, 5));
    CHECK(Written("literal") == "literal");
}

TEST_CASE("Floats and doubles keep their exact value through text", "[serialization]")
{
    // Shortest text that reads back to the same value, not six digits.
    const float floats[] = {123456789.0f, 12345.67f, 1234567.0f, -0.0f, 3.14159274f, 1e-38f, 3.4028235e38f};
    for (float value : floats)
    {
        SerializationContext context;
        context << value;
        float back = 0;
        context >> back;
        // Compared without tolerance, since the text must give back the very same value.
        CHECK(back == value);
        // Needed for -0.0f, which compares equal to 0.0f, so a lost sign would pass the check
        // above.
        CHECK(std::signbit(back) == std::signbit(value));
    }
    // The sum 0.1 + 0.2 is 0.30000000000000004 as a double and needs 17 digits; six would turn it
    // into 0.3.
    const double doubles[] = {123456.789, 0.1 + 0.2, 1e300, -2.5e-300};
    for (double value : doubles)
    {
        SerializationContext context;
        context << value;
        double back = 0;
        context >> back;
        CHECK(back == value);
    }
}

TEST_CASE("Scalars are read from the accepted texts", "[serialization]")
{
    struct BoolRow
    {
        const char* text;
        bool expected;
    };
    const BoolRow bools[] = {{"true", true}, {"True", true}, {"TRUE", true}, {"1", true}, {"7", true},
                             {"false", false}, {"False", false}, {"FALSE", false}, {"0", false}};
    for (const BoolRow& row : bools)
    {
        kyaml::Tree tree;
        tree.Root().SetVal(row.text);
        // Starts as the opposite of the expected value, so a read that does nothing fails the
        // check.
        bool value = !row.expected;
        SerializationContext(tree.Root()) >> value;
        INFO(row.text);
        CHECK(value == row.expected);
    }

    struct FloatRow
    {
        const char* text;
        float expected;  // NaN: expect NaN
    };
    const FloatRow floats[] = {{".nan", std::nanf("")}, {".inf", std::numeric_limits<float>::infinity()},
                               {"-.inf", -std::numeric_limits<float>::infinity()}, {"1e-07", 1e-7f},
                               {"-0.5", -0.5f}, {".5", 0.5f}, {"3", 3.0f}};
    for (const FloatRow& row : floats)
    {
        kyaml::Tree tree;
        tree.Root().SetVal(row.text);
        // None of the rows expects 99, so an untouched variable is noticed.
        float value = 99;
        SerializationContext(tree.Root()) >> value;
        INFO(row.text);
        // NaN is not equal to itself, so this row cannot use the plain comparison.
        if (std::isnan(row.expected))
            CHECK(std::isnan(value));
        else
            CHECK(value == row.expected);
    }

    kyaml::Tree tree;
    // The C++ escape leaves \0 in the YAML text, and a double-quoted YAML scalar turns that into a
    // zero byte. The string read is thus three bytes long: a, zero, b.
    REQUIRE(ParseInto(tree, "s: \"a\\0b\"\nempty:\nbig: 18446744073709551615\nneg: -5\n"));
    const SerializationContext root(tree.Root());
    ke::string s;
    root.Child("s") >> s;
    CHECK(s.size() == 3);
    // Filled beforehand, so the check proves that an empty value overwrites the string and is not
    // skipped.
    ke::string empty("x");
    root.Child("empty") >> empty;
    CHECK(empty.empty());
    uint64_t big = 0;
    root.Child("big") >> big;
    CHECK(big == 18446744073709551615ull);
    int neg = 0;
    root.Child("neg") >> neg;
    CHECK(neg == -5);
}

TEST_CASE("A text that does not convert is reported and reading goes on", "[serialization]")
{
    HookCapture capture;
    kyaml::Tree tree;
    // Three of the four texts do not convert: trailing characters after the number, an unaccepted
    // spelling of NaN, and "yes" for a bool. The good value sits between them to show that reading
    // continues after a failure.
    REQUIRE(ParseInto(tree, "a: 12x\nb: 7\nc: .NaN\nd: yes\n"));
    const SerializationContext root(tree.Root());
    int a = 1, b = 0;
    float c = 2.0f;
    bool d = false;
    GetReflectedType<int>()->Deserialize(root.Child("a"), &a);
    GetReflectedType<int>()->Deserialize(root.Child("b"), &b);
    GetReflectedType<float>()->Deserialize(root.Child("c"), &c);
    GetReflectedType<bool>()->Deserialize(root.Child("d"), &d);
    // A failed read leaves the variable as it was, so a, c and d still hold their starting values.
    CHECK(a == 1);
    CHECK(b == 7);
    CHECK(c == 2.0f);
    CHECK(d == false);
    CHECK(capture.messages.size() == 3);
    for (const std::string& message : capture.messages)
        CHECK(message.find("could not deserialize value") != std::string::npos);
}

TEST_CASE("Writing children creates nodes in first-request order", "[serialization]")
{
    SerializationContext root;
    root.Child("b") << 1;
    root.Child("a") << 1;
    // The key exists by now, so its node is found again and the value replaced; the size stays 2
    // and "b" keeps its first place.
    root.Child("b") << 2;
    CHECK(root.Size() == 2);
    ke::vector<ke::string> names = root.GetChildrenNames();
    REQUIRE(names.size() == 2);
    CHECK(names[0] == ke::string("b"));
    CHECK(names[1] == ke::string("a"));
    CHECK(ScalarText(root.Child("b")) == "2");
    CHECK(root.IsMap());

    // Asking for an element by index makes the new node a sequence. An index equal to the size
    // appends, and asking for 1 again returns the same element, so 12 replaces 11.
    SerializationContext list = root.Child("list");
    list.Child(0) << 10;
    list.Child(1) << 11;
    list.Child(1) << 12;
    CHECK(list.IsSequence());
    CHECK(list.Size() == 2);
    // The cast selects the const Child, which only looks up and so cannot add the element it is
    // checking for.
    CHECK(ScalarText(static_cast<const SerializationContext&>(list).Child(1)) == "12");
    // Even a grandchild points to the outermost context by address, so root has to stay in place
    // while contexts made from it are used.
    CHECK(list.Child(0).rootContext == &root);

    // A negative index is refused; neither the sequence nor its elements change.
    CaptureSink sink;
    // The context returned for a refused index still accepts a write, but the value goes nowhere
    // in the document.
    list.Child(-1) << 99;
    CHECK(sink.Count(LogLevel::Error, "SerializationContext: element index -1 is negative") == 1);
    CHECK(list.Size() == 2);
    CHECK(list.IsSequence());
    CHECK(ScalarText(list).empty());
    CHECK(ScalarText(static_cast<const SerializationContext&>(list).Child(0)) == "10");
}

TEST_CASE("Reading children never creates nodes", "[serialization]")
{
    kyaml::Tree tree;
    REQUIRE(ParseInto(tree, "map: {x: 1}\nscalar: 5\nseq: [1, 2]\n"));
    const SerializationContext root(tree.Root());
    // Taken before the lookups and compared at the end, so a node created by any of them is
    // noticed.
    const size_t nodes = tree.Size();

    CHECK(root.Child("map").Child("x").IsDefined());
    CHECK(!root.Child("missing").IsDefined());
    // An undefined context can be asked for children again, so a chain of lookups needs one check
    // at its end. Looking up a key in a scalar or in a sequence is undefined in the same way.
    CHECK(!root.Child("missing").Child("deeper").IsDefined());
    CHECK(!root.Child("scalar").Child("x").IsDefined());
    CHECK(!root.Child("seq").Child("x").IsDefined());
    CHECK(root.Child("seq").Child(1).IsDefined());
    CHECK(!root.Child("seq").Child(2).IsDefined());

    int untouched = 77;
    // Reading from an undefined context leaves the variable alone, which is how a missing field
    // keeps its default.
    GetReflectedType<int>()->Deserialize(root.Child("missing"), &untouched);
    CHECK(untouched == 77);
    CHECK(tree.Size() == nodes);
}

TEST_CASE("Node editing keeps keys and drops content", "[serialization]")
{
    kyaml::Tree tree;
    REQUIRE(ParseInto(tree, "key: {a: 1, b: 2, c: 3}\n"));
    SerializationContext root(tree.Root());
    SerializationContext key = root.Child("key");
    // Drops the three children but keeps the node in its parent: it still has its key, now with an
    // empty plain value.
    key.ClearValue();
    CHECK(key.IsDefined());
    CHECK(key.Size() == 0);
    CHECK(!key.IsMap());
    CHECK(key.GetYamlNode().HasKey());
    CHECK(key.GetYamlNode().HasVal());
    CHECK(std::string(key.GetYamlNode().Val()).empty());

    // Gives the node a value again, so that SetType has something to discard.
    key << 5;
    key.SetType(SerializationContextType::Sequence);
    CHECK(key.IsSequence());
    CHECK(!key.GetYamlNode().HasVal());

    SerializationContext gone = root.Child("key");
    // Unlike ClearValue, Clear removes the node from its parent. The variable key refers to the
    // same node and must not be used afterwards.
    gone.Clear();
    CHECK(root.Size() == 0);
}

TEST_CASE("The skip template filters which fields are written", "[serialization]")
{
    SerializationContext plain;
    // Without a template nothing is filtered.
    CHECK(!plain.IsSkipSerialization("anything"));

    kyaml::Tree templateTree;
    // A map in the template admits only the fields it lists, here x below a. The special text
    // after b admits everything below b.
    REQUIRE(ParseInto(templateTree, "a: {x: 1}\nb: serializethisvarfullyplease\n"));
    SerializationContext writer;
    writer.skipSerializationHelper = SkipSerializationHelper(false, templateTree.Root());
    CHECK(writer.IsSkipSerialization("c"));
    CHECK(!writer.IsSkipSerialization("a"));
    CHECK(!writer.IsSkipSerialization("b"));

    // A child context takes over the matching part of the template. As c has no such part,
    // everything below it is skipped too.
    SerializationContext a = writer.Child("a");
    CHECK(!a.IsSkipSerialization("x"));
    CHECK(a.IsSkipSerialization("y"));
    SerializationContext b = writer.Child("b");
    CHECK(!b.IsSkipSerialization("anything"));
    SerializationContext c = writer.Child("c");
    CHECK(c.IsSkipSerialization("anything"));

    FixtureBase record;
    SerializationContext filtered;
    kyaml::Tree onlyA;
    REQUIRE(ParseInto(onlyA, "a: 0\n"));
    filtered.skipSerializationHelper = SkipSerializationHelper(false, onlyA.Root());
    // Runs the filter through a real description: the record has fields a and b, and only a is in
    // the template.
    FixtureBase::TypeOf()->Serialize(filtered, &record);
    // The size is checked before Child is called, because a non-const Child may add a node itself.
    CHECK(filtered.Size() == 1);
    CHECK(filtered.Child("a").IsDefined());
}

TEST_CASE("DuplicateSerialized overlays maps and replaces sequences", "[serialization]")
{
    kyaml::Tree from;
    kyaml::Tree to;
    REQUIRE(ParseInto(from, "a: 1\ns: [x, y]\n"));
    REQUIRE(ParseInto(to, "s: [p, q, r]\nb: 2\n"));
    // Keys already in the target keep their place and new ones go to the end, giving s, b, a. The
    // sequence is replaced whole, so the three old elements give way to two and are not merged by
    // index.
    YamlUtils::DuplicateSerialized(from.Root(), to.Root(), true);

    kyaml::Tree expected;
    REQUIRE(ParseInto(expected, "s: [x, y]\nb: 2\na: 1\n"));
    CHECK(kyaml::Emit(to) == kyaml::Emit(expected));

    // Into an empty tree: an exact copy.
    kyaml::Tree copy;
    YamlUtils::DuplicateSerialized(from.Root(), copy.Root(), true);
    CHECK(kyaml::Emit(copy) == kyaml::Emit(from));

    // Tags and anchors come with their texts, so the copy reads back.
    kyaml::Tree marked;
    // The alias depends on the anchor v, so a copy that lost its anchors would no longer parse
    // below.
    REQUIRE(ParseInto(marked, "&k key: !t &v 1\nlist: !l [&e 2]\nalias: *v\n"));
    kyaml::Tree markedCopy;
    YamlUtils::DuplicateSerialized(marked.Root(), markedCopy.Root(), true);
    const std::string text = kyaml::Emit(markedCopy);
    CHECK(text == kyaml::Emit(marked));
    kyaml::Tree reread;
    CHECK(ParseInto(reread, text.c_str()));
}

TEST_CASE("A context prints its subtree as YAML", "[serialization]")
{
    SerializationContext root;
    root.Child("name") << ke::string("true");
    root.Child("count") << 3;
    const std::string text = ToYaml(root);
    kyaml::Tree back;
    REQUIRE(kyaml::Parse(back, text));
    // The reader refers to nodes of the parsed tree, so that tree must stay alive while it is
    // used.
    const SerializationContext reader(back.Root());
    ke::string name;
    reader.Child("name") >> name;
    CHECK(name == ke::string("true"));
    std::ostringstream stream;
    // Streaming a context must give exactly the text that ToYamlString gives.
    stream << root;
    CHECK(stream.str() == text);
}
