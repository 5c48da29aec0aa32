// Broken or hostile documents never crash reading: every value of the wrong
// shape is ignored, and whole documents load as far as they make sense.

#include <string>
#include <kyaml/kyaml.h>
#include "ReflectionFixtures.h"
#include "KEngine/GenericObject.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/YamlUtils.h"

namespace
{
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
                ReflectUtils::AddVar(t, "nodes", &Everything::nodes).AddAttribute<OwnedObjectFieldAttribute>();
                ReflectUtils::AddVar(t, "generic", &Everything::generic);
                ReflectUtils::AddVar(t, "records", &Everything::records);
            });
        }
    };

    struct QuietHook
    {
        kyaml::ErrorHook previous = kyaml::GetErrorHook();
        QuietHook()
        {
            kyaml::SetErrorHook([](const char*, size_t, kyaml::Location, void*) {});
        }
        ~QuietHook() { kyaml::SetErrorHook(previous); }
    };
}

TEST_CASE("Values of the wrong shape are ignored", "[malformed]")
{
    EnsureRegistryInited();
    QuietHook quiet;
    const char* documents[] = {
        "number: [1, 2]\ntext: {a: b}\ngrid: 5\nmatrix: text\ncolor: [a, b]\nrotation: [1, 2, 3, 4]\n",
        "grid: [[1, x], 3, {a: 1}, [[2]]]\nmatrix: [1, 2, a, {b: 1}]\n",
        "matrix: {pos: 1, euler: {x: 1}, scale: [a, b, c]}\ncolor: 99999999999999999999\n",
        "node: [1]\nnodes: {a: $1}\ngeneric: 7\nrecords: [1, [2], {a: x, b: [1], c: {d: 1}}]\n",
        "generic: {data: [1], type: [int32_t]}\n",
        "generic: {data: 5, type: {a: int32_t, b: shared_ptr<shared_ptr<Node>>, c: 'vector<int32_t>', d: ''}}\n",
        "generic: {data: {a: {b: c}}, type: {a: GenericObject}}\n",
        "generic: {type: {a: shared_ptr<}}\n",
        "number: 99999999999999999999999\ntext: \"\\0\\x01\\xff\"\n",
        "- just\n- a\n- list\n",
        "plain scalar",
        "",
        "a: &anchor {number: 5}\nb: *anchor\nnumber: *anchor\n",
        "number: 1\nnumber: 2\n",
        "!tagged {number: !int 5}\n",
        "number: [unclosed\n",
        "\t- bad: indentation\n  x",
    };
    for (const char* text : documents)
    {
        INFO(text);
        kyaml::Tree tree;
        kyaml::Parse(tree, text, "broken.yaml");
        Everything value;
        FakeAssetDatabase database;
        SerializationContext reader(tree.Root());
        reader.databaseHandle = &database;
        Everything::TypeOf()->Deserialize(reader, &value);
        Everything::TypeOf()->Deserialize(reader, &value);

        SerializationContext writer;
        Everything::TypeOf()->Serialize(writer, &value);
        writer.FlushRequiestedToSerialize();
        kyaml::Tree back;
        CHECK(kyaml::Parse(back, ToYaml(writer)));
    }
}

TEST_CASE("Broken documents load as far as they make sense", "[malformed]")
{
    EnsureRegistryInited();
    QuietHook quiet;
    FakeAssetDatabase database;
    const char* documents[] = {
        "Node$0: {children: [$1, $7, $, $x, '$-1'], link: $0}\nNode$1: {value: 3}\n",
        "Missing$0: {}\nNode$1: {value: 2}\n",
        "Node$: {}\n$0: {}\nNode: {}\n",
        "Node$0: 5\nNode$1: [1, 2]\n",
        "Node$0: {children: [$1]}\nNode$1: {children: [$0]}\n",
        "AbstractField$0: {}\nReflectedTypeBase$1: {}\nvoid$2: {}\nshared_ptr<Node>$3: {}\n",
        "[1, 2, 3]",
    };
    for (const char* text : documents)
    {
        INFO(text);
        kyaml::Tree tree;
        kyaml::Parse(tree, text, "broken.asset");
        tinystl::shared_ptr<Object> loaded = database.DeserializeFromYAMLInternal(tree.Root());
        if (auto node = tinystl::reinterpret_pointer_cast<Node>(loaded); node && node->GetType() == Node::TypeOf())
        {
            // Break the cycles the document may have made.
            for (auto& child : node->children)
                if (child)
                    child->children.clear();
            node->children.clear();
            node->link = nullptr;
        }
    }
}

TEST_CASE("Deeply nested documents copy and read without exhausting the stack", "[malformed]")
{
    QuietHook quiet;
    std::string deep;
    const int depth = 10000;
    for (int i = 0; i < depth; ++i)
        deep += "[";
    for (int i = 0; i < depth; ++i)
        deep += "]";
    kyaml::Tree tree;
    const bool parsed = kyaml::Parse(tree, "grid: " + deep + "\n");
    kyaml::Tree copy;
    YamlUtils::DuplicateSerialized(tree.Root(), copy.Root(), true);
    Everything value;
    Everything::TypeOf()->Deserialize(SerializationContext(copy.Root()), &value);
    CHECK((parsed ? value.grid.size() == 1 : value.grid.empty()));
}

TEST_CASE("Writing through a context without a node changes nothing", "[malformed]")
{
    kyaml::Tree tree;
    REQUIRE(kyaml::Parse(tree, "a: 1\n"));
    const SerializationContext reader(tree.Root());
    SerializationContext missing = reader.Child("missing");
    SerializationContext nowhere = reader.Child("a").Child("b");
    const size_t nodes = tree.Size();
    Everything value;
    value.nodes.push_back(tinystl::make_shared<Node>());
    Everything::TypeOf()->Serialize(missing, &value);
    Everything::TypeOf()->Serialize(nowhere, &value);
    missing.ClearValue();
    nowhere.Clear();
    CHECK(tree.Size() == nodes);
}
