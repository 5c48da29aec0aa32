// Broken or hostile documents never crash reading: every value of the wrong
// shape is ignored, and whole documents load as far as they make sense.

#include <algorithm>
#include <string>
#include <vector>
#include <kyaml/kyaml.h>
#include "ReflectionFixtures.h"
#include "KEngine/GenericObject.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/YamlUtils.h"

namespace
{
    // One field for each shape the reader has to cope with. Several defaults differ from zero
    // (number is 1, the matrix is the identity), so a field wrongly reset to zero shows up against
    // one that kept its value.
    struct Everything
    {
        int number = 1;
        ke::string text;
        ke::vector<ke::vector<int>> grid;
        ke::Matrix4 matrix = ke::Matrix4::Identity();
        Color color;
        ke::Quaternion rotation{0, 0, 0, 1};
        tinystl::shared_ptr<Node> node;
        ke::vector<tinystl::shared_ptr<Node>> nodes;
        GenericObject generic;
        ke::vector<FixtureDerived> records;

        static ReflectedTypeBase* TypeOf()
        {
            static ReflectedTypeBase* staticType = nullptr;
            return ReflectUtils::DescribeType<Everything>(staticType, "Everything", [](ReflectedTypeBase* t) {
                ReflectUtils::AddVar(t, "number", &Everything::number);
                ReflectUtils::AddVar(t, "text", &Everything::text);
                ReflectUtils::AddVar(t, "grid", &Everything::grid);
                ReflectUtils::AddVar(t, "matrix", &Everything::matrix);
                ReflectUtils::AddVar(t, "color", &Everything::color);
                ReflectUtils::AddVar(t, "rotation", &Everything::rotation);
                ReflectUtils::AddVar(t, "node", &Everything::node);
                // Only this list is marked as owned; 'node' above is a plain reference, so both
                // kinds are read and written.
                ReflectUtils::AddVar(t, "nodes", &Everything::nodes).AddAttribute<OwnedObjectFieldAttribute>();
                ReflectUtils::AddVar(t, "generic", &Everything::generic);
                ReflectUtils::AddVar(t, "records", &Everything::records);
            });
        }
    };

    struct QuietHook
    {
        // The member initializer runs before the constructor body, so this holds the hook that was
        // active before the silent one is installed. The destructor puts it back, also when a
        // failed REQUIRE leaves the test by an exception.
        kyaml::ErrorHook previous = kyaml::GetErrorHook();
        QuietHook()
        {
            kyaml::SetErrorHook([](const char*, size_t, kyaml::Location, void*) {});
        }
        ~QuietHook() { kyaml::SetErrorHook(previous); }
    };
}

namespace
{
    // What reading `text` twice into a fresh Everything writes back.
    std::string ReadBack(const char* text)
    {
        kyaml::Tree tree;
        // The result is not checked because some of the texts do not parse, such as "number:
        // [unclosed". Reading goes on with whatever the tree holds.
        kyaml::Parse(tree, text, "broken.yaml");
        Everything value;
        // Declared after the value and so destroyed before it, while the addresses it recorded
        // still point into a live object.
        FakeAssetDatabase database;
        SerializationContext reader(tree.Root());
        reader.databaseHandle = &database;
        Everything::TypeOf()->Deserialize(reader, &value);
        // The second read finds vectors and generic storage already filled by the first, so
        // replacing existing contents is exercised as well as filling empty ones.
        Everything::TypeOf()->Deserialize(reader, &value);

        SerializationContext writer;
        Everything::TypeOf()->Serialize(writer, &value);
        // Comes after Serialize and before ToYaml, so that what the flush writes is part of the
        // compared text.
        writer.FlushRequiestedToSerialize();
        return ToYaml(writer);
    }
}

TEST_CASE("Values of the wrong shape are ignored", "[malformed]")
{
    EnsureTypesRegistered();
    QuietHook quiet;
    // Each broken document reads as the clean one: every field it gives in the wrong shape keeps
    // its value (a matrix sequence zeroes the elements it does not give, as its form says).
    struct Case
    {
        const char* broken;
        // Has to parse, since the loop requires it; the broken text is under no such demand.
        const char* clean;
    };
    // Sequences keep their length. In "grid: [[1, x], 3, {a: 1}, [[2]]]" the element x reads as 0,
    // the rows 3 and {a: 1} become empty, and [2] in the place of a number reads as 0, giving [[1,
    // 0], [], [], [0]]. Likewise three malformed records give three default ones. Of two equal
    // keys the first counts, so "number: 3" wins over the later 2, and tags are ignored.
    const Case cases[] = {
        {"number: [1, 2]\ntext: {a: b}\ngrid: 5\nmatrix: text\ncolor: [a, b]\nrotation: [1, 2, 3, 4]\n", ""},
        {"grid: [[1, x], 3, {a: 1}, [[2]]]\nmatrix: [1, 2, a, {b: 1}]\n", "grid: [[1, 0], [], [], [0]]\nmatrix: [1, 2]\n"},
        {"matrix: {pos: 1, euler: {x: 1}, scale: [a, b, c]}\ncolor: 99999999999999999999\n", ""},
        {"node: [1]\nnodes: {a: $1}\ngeneric: 7\nrecords: [1, [2], {a: x, b: [1], c: {d: 1}}]\n", "records: [{}, {}, {}]\n"},
        {"generic: {data: [1], type: [int32_t]}\n", "generic: {type: {}}\n"},
        {"generic: {data: 5, type: {a: int32_t, b: shared_ptr<shared_ptr<Node>>, c: 'vector<int32_t>', d: ''}}\n",
         "generic: {type: {a: int32_t, b: shared_ptr<shared_ptr<Node>>}}\n"},
        {"generic: {data: {a: {b: c}}, type: {a: GenericObject}}\n", "generic: {type: {}}\n"},
        {"generic: {type: {a: shared_ptr<}}\n", "generic: {type: {}}\n"},
        {"number: 99999999999999999999999\n", ""},
        {"- just\n- a\n- list\n", ""},
        {"plain scalar", ""},
        {"", ""},
        {"a: &anchor {number: 5}\nb: *anchor\nnumber: *anchor\n", ""},
        {"number: 3\nnumber: 2\n", "number: 3\n"},
        {"!tagged {number: !int 5}\n", "number: 5\n"},
        {"number: [unclosed\n", ""},
        {"\t- bad: indentation\n  x", ""},
    };
    for (const Case& c : cases)
    {
        // The message lasts for one pass of the loop, so a failure prints only the pair it belongs
        // to.
        INFO("broken: " << c.broken << "\nclean: " << c.clean);
        kyaml::Tree clean;
        REQUIRE(kyaml::Parse(clean, c.clean));
        const std::string written = ReadBack(c.broken);
        // Both texts go through the same two reads and one write, so comparing the output compares
        // the values without needing an equality operator on Everything.
        CHECK(written == ReadBack(c.clean));
        kyaml::Tree back;
        // Whatever the input was, the text written from it must be valid YAML again.
        CHECK(kyaml::Parse(back, written));
    }
}

namespace
{
    // Compares the exact type before the static cast. A null object and one of another type both
    // give null, so the REQUIRE that follows in each section covers both.
    tinystl::shared_ptr<Node> AsNode(const tinystl::shared_ptr<Object>& object)
    {
        return object && object->GetType() == Node::TypeOf() ? tinystl::static_pointer_cast<Node>(object) : tinystl::shared_ptr<Node>();
    }

    // Matches part of the text, because the messages also carry the file name. The level must be
    // Error: the same words in a warning do not count.
    bool LoggedError(const CaptureSink& log, const std::string& part)
    {
        return std::any_of(log.messages.begin(), log.messages.end(), [&](const CaptureSink::Message& m) {
            return m.level == LogLevel::Error && m.text.find(part) != std::string::npos;
        });
    }

    // Breaks the cycles a document may have made among the nodes reachable from `node`.
    void BreakCycles(const tinystl::shared_ptr<Node>& node)
    {
        if (!node)
            return;
        // Holds a strong reference to each node found, so clearing one node's links below cannot
        // destroy another that is still to be visited.
        std::vector<tinystl::shared_ptr<Node>> reached{node};
        // Goes by index because push_back may reallocate the vector and would invalidate
        // iterators. The search before each push keeps nodes unique, which ends the walk on a
        // cycle: a node linked to itself is not added again.
        for (size_t i = 0; i < reached.size(); ++i)
        {
            for (const auto& child : reached[i]->children)
                if (child && std::find(reached.begin(), reached.end(), child) == reached.end())
                    reached.push_back(child);
            if (reached[i]->link && std::find(reached.begin(), reached.end(), reached[i]->link) == reached.end())
                reached.push_back(reached[i]->link);
        }
        // Clears in a second pass, since cutting links during the walk would lose the way to nodes
        // not reached yet.
        for (const auto& reachedNode : reached)
        {
            reachedNode->children.clear();
            reachedNode->link = nullptr;
        }
    }
}

TEST_CASE("Broken documents load as far as they make sense", "[malformed]")
{
    // Each section runs with a fresh database and log.
    CaptureSink log;
    // Declared after the log, so it is destroyed first and the sink outlives it.
    LoadingDatabase database;
    SECTION("references that do not resolve stay empty, the others are set")
    {
        auto node = AsNode(database.Load("Node$0: {children: [$1, $7, $, $x, '$-1'], link: $0}\nNode$1: {value: 3}\n"));
        REQUIRE(node);
        // A reference that does not resolve keeps its place as a null entry, so all five positions
        // remain.
        REQUIRE(node->children.size() == 5);
        REQUIRE(node->children[0]);
        CHECK(node->children[0]->value == 3);
        // "$" names this file without an id: the object at the head of the file's table.
        CHECK((node->children[2] == node || node->children[2] == node->children[0]));
        // These positions hold $7, $x and $-1, the ids that no entry has.
        for (size_t i : {1, 3, 4})
        {
            INFO("child " << i);
            CHECK_FALSE(node->children[i]);
        }
        CHECK(node->link == node);
        for (const char* id : {"7", "x", "-1"})
            CHECK(LoggedError(log, "Requested object not found: '***temp_asset***.asset$" + std::string(id) + "'"));
        // The node links to itself, so its count would never reach zero without this.
        BreakCycles(node);
    }
    SECTION("an entry of an unknown type is skipped with an error, the next one loads")
    {
        auto node = AsNode(database.Load("Missing$0: {}\nNode$1: {value: 2}\n"));
        REQUIRE(node);
        // The skipped entry was the first, so Load returns the object of the next one, whose value
        // is 2.
        CHECK(node->value == 2);
        CHECK(LoggedError(log, "unknown type 'Missing'"));
    }
    SECTION("entries that are not maps give objects with their defaults")
    {
        auto node = AsNode(database.Load("Node$0: 5\nNode$1: [1, 2]\n"));
        REQUIRE(node);
        CHECK(node->value == 0);
        CHECK(node->children.empty());
    }
    SECTION("objects that own each other load, each holding the other")
    {
        auto node = AsNode(database.Load("Node$0: {children: [$1]}\nNode$1: {value: 4, children: [$0]}\n"));
        REQUIRE(node);
        REQUIRE(node->children.size() == 1);
        REQUIRE(node->children[0]);
        CHECK(node->children[0]->value == 4);
        REQUIRE(node->children[0]->children.size() == 1);
        // Must be the same object and not a second copy of it, which is also why the cycle has to
        // be broken afterwards.
        CHECK(node->children[0]->children[0] == node);
        BreakCycles(node);
    }
    SECTION("names that are not object classes load nothing")
    {
        // shared_ptr<Node> is accepted as the type of a generic field, but an entry needs an
        // object class. AbstractField is registered by GenericObjectTests.cpp and so gets a
        // different error from the other three.
        CHECK_FALSE(database.Load("AbstractField$0: {}\nReflectedTypeBase$1: {}\nvoid$2: {}\nshared_ptr<Node>$3: {}\n"));
        CHECK(LoggedError(log, "$0': type 'AbstractField' cannot be constructed"));
        for (const char* entry : {"$1': unknown type 'ReflectedTypeBase'", "$2': unknown type 'void'", "$3': unknown type 'shared_ptr<Node>'"})
            CHECK(LoggedError(log, entry));
    }
    SECTION("keys without a type or an id")
    {
        // "Node$" has an empty id and "Node" the id "Node"; "$0" names no type.
        auto node = AsNode(database.Load("Node$: {value: 1}\n$0: {value: 2}\nNode: {value: 3}\n"));
        REQUIRE(node);
        // The value 1 shows that the first entry is the head, and not one of the two after it.
        CHECK(node->value == 1);
        CHECK(LoggedError(log, "$0': unknown type ''"));
    }
    SECTION("a document that is not a map of objects loads nothing")
    {
        CHECK_FALSE(database.Load("[1, 2, 3]"));
        CHECK(LoggedError(log, "is not a map of objects"));
    }
}

TEST_CASE("Deeply nested documents copy and read without exhausting the stack", "[malformed]")
{
    QuietHook quiet;
    std::string deep;
    // Enough levels that code recursing once per level would risk running out of stack.
    const int depth = 10000;
    for (int i = 0; i < depth; ++i)
        deep += "[";
    for (int i = 0; i < depth; ++i)
        deep += "]";
    // Valid YAML: it parses whole, copies whole, and the grid takes its one row (whose one element,
    // a sequence where a number belongs, reads as 0).
    kyaml::Tree tree;
    REQUIRE(kyaml::Parse(tree, "grid: " + deep + "\n"));
    CHECK(tree.Size() == size_t(depth) + 1);  // the root and one node per level
    kyaml::Tree copy;
    // Copies into the root of an empty tree, so equal sizes mean all 10001 nodes arrived.
    YamlUtils::DuplicateSerialized(tree.Root(), copy.Root(), true);
    CHECK(copy.Size() == tree.Size());
    Everything value;
    // Reads from the copy and not from the parsed tree. Level 1 is the grid, level 2 its row and
    // level 3 the element that reads as 0; the levels below have no field to go to.
    Everything::TypeOf()->Deserialize(SerializationContext(copy.Root()), &value);
    REQUIRE(value.grid.size() == 1);
    REQUIRE(value.grid[0].size() == 1);
    CHECK(value.grid[0][0] == 0);
}

TEST_CASE("Writing through a context without a node changes nothing", "[malformed]")
{
    kyaml::Tree tree;
    REQUIRE(kyaml::Parse(tree, "a: 1\n"));
    const SerializationContext reader(tree.Root());
    // Neither context has a node behind it: the root has no key "missing", and "a" holds a scalar,
    // so it has no child "b".
    SerializationContext missing = reader.Child("missing");
    SerializationContext nowhere = reader.Child("a").Child("b");
    // Taken after both lookups, so the final check measures only what the writes and clears do.
    const size_t nodes = tree.Size();
    Everything value;
    // Gives Serialize an owned object to write, beyond the plain fields.
    value.nodes.push_back(tinystl::make_shared<Node>());
    Everything::TypeOf()->Serialize(missing, &value);
    Everything::TypeOf()->Serialize(nowhere, &value);
    missing.ClearValue();
    nowhere.Clear();
    CHECK(tree.Size() == nodes);
}
