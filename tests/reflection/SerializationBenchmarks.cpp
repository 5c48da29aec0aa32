// Writing 10,000 reflected objects through the descriptions, and reading them
// back through the engine's asset database (reflection, reference resolution
// and callbacks), side by side with code that writes and reads the same fields
// on the kyaml tree by hand; the ratios are the cost of the general path.

#include <cstdio>
#include <kyaml/kyaml.h>
#include "ReflectionFixtures.h"
#include "KEngine/Math/MathReflection.h"

namespace
{
    // Mixes the kinds of field whose cost matters: plain scalars, a string, a math type, a vector
    // of values and a reference to another object.
    class BenchItem : public Object
    {
        KE_REFLECTED_OBJECT()
        int id = 0;
        float weight = 0;
        ke::string label;
        ke::Vector3 position;
        ke::vector<int> tags;
        tinystl::shared_ptr<BenchItem> next;
    };

    class BenchRoot : public Object
    {
        KE_REFLECTED_OBJECT()
        ke::vector<tinystl::shared_ptr<BenchItem>> items;
    };

    ReflectedTypeBase* BenchItem::TypeOf()
    {
        static ReflectedTypeBase* staticType = nullptr;
        return ReflectUtils::DescribeType<BenchItem>(staticType, "BenchItem", [](ReflectedTypeBase* t) {
            ReflectUtils::AddVar(t, "id", &BenchItem::id);
            ReflectUtils::AddVar(t, "weight", &BenchItem::weight);
            ReflectUtils::AddVar(t, "label", &BenchItem::label);
            ReflectUtils::AddVar(t, "position", &BenchItem::position);
            ReflectUtils::AddVar(t, "tags", &BenchItem::tags);
            ReflectUtils::AddVar(t, "next", &BenchItem::next);
        });
    }

    ReflectedTypeBase* BenchRoot::TypeOf()
    {
        static ReflectedTypeBase* staticType = nullptr;
        return ReflectUtils::DescribeType<BenchRoot>(staticType, "BenchRoot", [](ReflectedTypeBase* t) {
            // The root owns the items through this attribute, while the next field of an item is
            // described as a plain reference.
            ReflectUtils::AddVar(t, "items", &BenchRoot::items).AddAttribute<OwnedObjectFieldAttribute>();
        });
    }

    // The document names the type in each entry's key, as in "BenchItem$1", so both types are
    // registered for reading it back by name.
    static TypeRegistrator benchItemRegistrator(BenchItem::TypeOf());
    static TypeRegistrator benchRootRegistrator(BenchRoot::TypeOf());

    constexpr int objectCount = 10000;

    tinystl::shared_ptr<BenchRoot> MakeScene()
    {
        auto root = tinystl::make_shared<BenchRoot>();
        for (int i = 0; i < objectCount; ++i)
        {
            auto item = tinystl::make_shared<BenchItem>();
            item->id = i;
            item->weight = float(i) * 0.37f;
            item->label = "item label number";
            item->position = ke::Vector3(float(i), 1.5f, -2.25f);
            item->tags.push_back(i % 7);
            item->tags.push_back(i % 11);
            root->items.push_back(item);
        }
        // A second pass, because an item can only point to one that exists. The bound leaves the
        // last item without a successor.
        for (int i = 0; i + 1 < objectCount; ++i)
            root->items[size_t(i)]->next = root->items[size_t(i) + 1];
        return root;
    }

    // The same document written directly on the tree.
    void WriteByHand(const BenchRoot& root, kyaml::Tree& tree)
    {
        // A node must be made a map before children with keys are appended to it.
        kyaml::NodeRef document = tree.Root();
        document.SetType(kyaml::MAP);
        // The root takes id 0 and the item at index i takes id i + 1, so the ids here run from $1
        // to $10000.
        kyaml::NodeRef rootEntry = document.AppendChild("BenchRoot$0");
        rootEntry.SetType(kyaml::KEY | kyaml::MAP);
        kyaml::NodeRef items = rootEntry.AppendChild("items");
        items.SetType(kyaml::KEY | kyaml::SEQ);
        // Large enough for the longest key, "BenchItem$10000", which needs 15 characters and the
        // terminator.
        char key[32];
        for (size_t i = 0; i < root.items.size(); ++i)
        {
            snprintf(key, sizeof(key), "$%d", int(i + 1));
            items.AppendChild().SetValString(key);
        }
        // The entries follow the root in index order. The caller compares the emitted texts, so
        // order counts as much as content.
        for (size_t i = 0; i < root.items.size(); ++i)
        {
            const BenchItem& item = *root.items[i];
            snprintf(key, sizeof(key), "BenchItem$%d", int(i + 1));
            kyaml::NodeRef entry = document.AppendChild(key);
            entry.SetType(kyaml::KEY | kyaml::MAP);
            entry.AppendChild("id") << item.id;
            entry.AppendChild("weight") << item.weight;
            entry.AppendChild("label").SetValString(std::string_view(item.label.c_str(), item.label.size()));
            kyaml::NodeRef position = entry.AppendChild("position");
            position.SetType(kyaml::KEY | kyaml::SEQ);
            position.AppendChild() << item.position.x;
            position.AppendChild() << item.position.y;
            position.AppendChild() << item.position.z;
            kyaml::NodeRef tags = entry.AppendChild("tags");
            tags.SetType(kyaml::KEY | kyaml::SEQ);
            for (int tag : item.tags)
                tags.AppendChild() << tag;
            // Item i has id i + 1, so its successor has i + 2: the first item writes "$2". This
            // relies on MakeScene linking neighbours; only whether next is null gets checked. The
            // last item writes an empty text.
            snprintf(key, sizeof(key), "$%d", int(i + 2));
            entry.AppendChild("next").SetValString(item.next ? key : "");
        }
    }

    // Reads the items of a written document by hand (references by index).
    size_t ReadByHand(const kyaml::Tree& tree)
    {
        std::vector<tinystl::shared_ptr<BenchItem>> items;
        std::vector<size_t> nextIndex;
        // The tree is only read here; the cast is needed to get a node reference from a const
        // tree.
        kyaml::NodeRef document = const_cast<kyaml::Tree&>(tree).Root();
        for (kyaml::NodeRef entry : document.Children())
        {
            // With a start position of 0, rfind tests only for a prefix. This skips the
            // "BenchRoot$0" entry.
            if (entry.Key().rfind("BenchItem$", 0) != 0)
                continue;
            auto item = tinystl::make_shared<BenchItem>();
            // The fields are read without checking that they exist, so the document must come from
            // a writer that emits them all.
            entry.Find("id").Read(item->id);
            entry.Find("weight").Read(item->weight);
            const std::string_view label = entry.Find("label").Val();
            item->label = ke::string(label.data(), label.size());
            kyaml::NodeRef position = entry.Find("position");
            position.Child(0).Read(item->position.x);
            position.Child(1).Read(item->position.y);
            position.Child(2).Read(item->position.z);
            kyaml::NodeRef tags = entry.Find("tags");
            item->tags.resize(tags.NumChildren());
            for (size_t t = 0; t < tags.NumChildren(); ++t)
                tags.Child(t).Read(item->tags[t]);
            const std::string_view next = entry.Find("next").Val();
            // Zero means no link, as item ids start at 1. "$2" is read as 2, while an empty text
            // never reaches the parser.
            size_t index = 0;
            if (next.size() > 1)
                kyaml::ParseScalar(next.substr(1), index);
            nextIndex.push_back(index);
            items.push_back(item);
        }
        // Links are resolved after all items are read, since a reference may point forwards. Id 2
        // means items[1]; zero or an id beyond the list leaves next null.
        for (size_t i = 0; i < items.size(); ++i)
        {
            if (nextIndex[i] >= 1 && nextIndex[i] <= items.size())
                items[i]->next = items[nextIndex[i] - 1];
        }
        // Cuts the links before the vector goes. Otherwise, depending on the order of release,
        // freeing one item could free its successor from within its destructor, and so on down the
        // chain, up to 10,000 calls deep.
        for (auto& item : items)
            item->next = nullptr;
        return items.size();
    }

    void BreakChain(const tinystl::shared_ptr<Object>& object)
    {
        // The cast is unchecked, so the object must really be a BenchRoot; null is accepted and
        // ignored.
        auto root = tinystl::reinterpret_pointer_cast<BenchRoot>(object);
        if (root)
            for (auto& item : root->items)
                item->next = nullptr;
    }
}

TEST_CASE("Serialize and Deserialize 10,000 reflected objects", "[!benchmark]")
{
    EnsureTypesRegistered();
    tinystl::shared_ptr<BenchRoot> scene = MakeScene();
    LoadingDatabase database;

    SerializationContext written = Object::Serialize(scene);
    // One top-level entry for each item and one for the root, 10,001 in all.
    REQUIRE(written.Size() == objectCount + 1);
    kyaml::Tree handWritten;
    WriteByHand(*scene, handWritten);
    // The ratios mean something only if both writers produce the same document, so the test stops
    // here if they differ.
    REQUIRE(kyaml::Emit(handWritten) == ToYaml(written));
    // Both readers read the whole document back.
    tinystl::shared_ptr<Object> read = database.db.DeserializeFromYAMLInternal(written.GetYamlNode());
    REQUIRE(read);
    // Has to run before BreakChain, which clears the next fields and would change the text.
    CHECK(ToYaml(Object::Serialize(read)) == ToYaml(written));
    BreakChain(read);
    CHECK(ReadByHand(handWritten) == objectCount);

    KELMIR_BENCHMARK("Serialize 10,000 objects through reflection")
    {
        SerializationContext context = Object::Serialize(scene);
        // Returning a result keeps the measured work from being dropped as unused.
        return context.Size();
    };
    KELMIR_BENCHMARK("Write the same document by hand")
    {
        kyaml::Tree tree;
        WriteByHand(*scene, tree);
        return tree.Size();
    };
    KELMIR_BENCHMARK("Deserialize 10,000 objects through the asset database")
    {
        tinystl::shared_ptr<Object> copy = database.db.DeserializeFromYAMLInternal(written.GetYamlNode());
        // Part of the timed body, just as ReadByHand clears its own links, so both readers carry
        // this cost.
        BreakChain(copy);
        return copy.get() != nullptr;
    };
    KELMIR_BENCHMARK("Read the same document by hand")
    {
        return ReadByHand(handWritten);
    };

    if (!ke::test::SkipBenchmarks())
    {
        // The context is local to the lambda, so the time includes destroying the document as well
        // as building it.
        const double serialize = kelmir::test::MedianSeconds([&] { SerializationContext context = Object::Serialize(scene); });
        const double writeByHand = kelmir::test::MedianSeconds([&] {
            kyaml::Tree tree;
            WriteByHand(*scene, tree);
        });
        const double deserialize = kelmir::test::MedianSeconds([&] { BreakChain(database.db.DeserializeFromYAMLInternal(written.GetYamlNode())); });
        const double readByHand = kelmir::test::MedianSeconds([&] { ReadByHand(handWritten); });
        // Seconds become milliseconds. A ratio above 1 is the extra cost of reflection: 12 ms
        // against 4 ms by hand prints 3.00.
        printf("serialize 10,000 objects: %.2f ms (by hand %.2f ms), ratio %.2f\n", serialize * 1e3, writeByHand * 1e3, serialize / writeByHand);
        printf("deserialize 10,000 objects through the asset database: %.2f ms (by hand %.2f ms), ratio %.2f\n", deserialize * 1e3, readByHand * 1e3,
               deserialize / readByHand);
    }
    // The scene is linked like the copies, so its chain is cut before it is released.
    for (auto& item : scene->items)
        item->next = nullptr;
}
