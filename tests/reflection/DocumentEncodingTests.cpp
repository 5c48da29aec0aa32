// The YAML object encoding: document keys, reference texts, which objects are
// written inline, the warnings, reading fields back, hooks, and copies made
// through the asset database.

#include <kyaml/kyaml.h>
#include "ReflectionFixtures.h"

namespace
{
    tinystl::shared_ptr<Node> MakeNode(int value)
    {
        auto node = tinystl::make_shared<Node>();
        node->value = value;
        return node;
    }

    // Keeps the order that GetChildrenNames gives, so the callers' comparisons check the order as
    // well as the set of keys.
    std::vector<std::string> TopLevelKeys(const SerializationContext& root)
    {
        std::vector<std::string> keys;
        for (const ke::string& name : root.GetChildrenNames())
            keys.push_back(name.c_str());
        return keys;
    }

    std::string Text(const SerializationContext& context)
    {
        return std::string(context.GetYamlNode().Val());
    }

    // Children texts of entry `key`'s "children" sequence.
    std::vector<std::string> ChildTexts(const SerializationContext& root, const char* key)
    {
        std::vector<std::string> texts;
        const SerializationContext children = static_cast<const SerializationContext&>(root).Child(key).Child("children");
        for (int i = 0; i < children.Size(); ++i)
            texts.push_back(Text(children.Child(i)));
        return texts;
    }

    std::string FieldText(const SerializationContext& root, const char* key, const char* field)
    {
        return Text(static_cast<const SerializationContext&>(root).Child(key).Child(field));
    }

    // Writes an object to a finished document. The database and the locality are set after
    // construction but before the flush, because the reference texts depend on them; with the
    // defaults, a reference to an outside object has no name to use and is written empty.
    SerializationContext Write(const tinystl::shared_ptr<Object>& object, AssetNameService* database = nullptr,
                               const char* locality = "")
    {
        SerializationContext root(object);
        root.database = database;
        root.assetFilePathForUIDLocality = locality;
        root.FlushRequiestedToSerialize();
        return root;
    }
}

TEST_CASE("Documents name inline objects TypeName$index in index order", "[serialization]")
{
    SECTION("An object without references")
    {
        SerializationContext root = Write(MakeNode(3));
        CHECK(TopLevelKeys(root) == std::vector<std::string>{"Node$0"});
        CHECK(FieldText(root, "Node$0", "value") == "3");
        CHECK(FieldText(root, "Node$0", "link").empty());
    }

    SECTION("Owned objects follow their owner")
    {
        auto root = MakeNode(0);
        root->children.push_back(MakeNode(1));
        root->children.push_back(MakeNode(2));
        SerializationContext document = Write(root);
        CHECK(TopLevelKeys(document) == std::vector<std::string>{"Node$0", "Node$1", "Node$2"});
        CHECK(ChildTexts(document, "Node$0") == std::vector<std::string>{"$1", "$2"});
        CHECK(FieldText(document, "Node$2", "value") == "2");
    }

    SECTION("A null reference takes an index")
    {
        auto root = MakeNode(0);
        root->children.push_back(tinystl::shared_ptr<Node>());
        root->children.push_back(MakeNode(5));
        SerializationContext document = Write(root);
        // The root is 0, the null child 1 and the node with value 5 is 2. No entry is written for
        // the null, so the keys jump from Node$0 to Node$2.
        CHECK(TopLevelKeys(document) == std::vector<std::string>{"Node$0", "Node$2"});
        CHECK(ChildTexts(document, "Node$0") == std::vector<std::string>{"", "$2"});
    }

    SECTION("Two references to one object give one entry")
    {
        auto root = MakeNode(0);
        auto shared = MakeNode(1);
        root->children.push_back(shared);
        // children owns the object and link merely refers to it; the second request must find the
        // index already given, 1, and not start a new one.
        root->link = shared;
        SerializationContext document = Write(root);
        CHECK(TopLevelKeys(document) == std::vector<std::string>{"Node$0", "Node$1"});
        CHECK(ChildTexts(document, "Node$0") == std::vector<std::string>{"$1"});
        CHECK(FieldText(document, "Node$0", "link") == "$1");
    }

    // Indices follow the order in which objects are requested: root 0, a 1, b 2, the null link 3,
    // late 4, owner 5. When a is written, late is known through a link alone, so it is treated as
    // an outside object. That decision still holds when owner names it as a child later, and both
    // texts stay empty.
    SECTION("An object requested before its owner is written stays outside")
    {
        auto root = MakeNode(0);
        auto a = MakeNode(1);
        auto b = MakeNode(2);
        auto late = MakeNode(9);
        auto owner = MakeNode(4);
        root->children.push_back(a);
        root->children.push_back(b);
        a->link = late;  // index 4 (root's null link took 3), before owner (5) is written
        b->children.push_back(owner);
        owner->children.push_back(late);

        CaptureSink sink;
        SerializationContext document = Write(root);
        CHECK(TopLevelKeys(document) == std::vector<std::string>{"Node$0", "Node$1", "Node$2", "Node$5"});
        CHECK(FieldText(document, "Node$1", "link").empty());
        CHECK(ChildTexts(document, "Node$5") == std::vector<std::string>{""});
        // Two fields refer to late, yet the warning appears once.
        CHECK(sink.Count(LogLevel::Warning,
                         "SerializationContext: Asset 'Node' is not allowed to be serialized and database is null while deserializing 'Node'") == 1);
    }
}

TEST_CASE("Outside objects are named by the asset database", "[serialization]")
{
    FakeAssetDatabase database;
    auto sameFile = MakeNode(1);
    auto otherFile = MakeNode(2);
    auto mainObject = MakeNode(3);
    // In an asset name, the part before $ is the file and the part after it names an object
    // inside; a name without $ stands for the file's main object.
    database.Name(sameFile, "scenes/a.asset$5");
    database.Name(otherFile, "models/crate.glb$mesh1");
    database.Name(mainObject, "prefabs/zombie.asset");

    auto root = MakeNode(0);
    root->link = sameFile;
    root->asset = otherFile;
    root->children.push_back(tinystl::shared_ptr<Node>());

    // The locality equals the file part of scenes/a.asset$5, so link shrinks to $5. The crate lies
    // in another file and keeps its full name. The null child adds no key.
    SerializationContext local = Write(root, &database, "scenes/a.asset");
    CHECK(FieldText(local, "Node$0", "link") == "$5");
    CHECK(FieldText(local, "Node$0", "asset") == "models/crate.glb$mesh1");
    CHECK(TopLevelKeys(local) == std::vector<std::string>{"Node$0"});

    SerializationContext elsewhere = Write(root, &database, "scenes/b.asset");
    CHECK(FieldText(elsewhere, "Node$0", "link") == "scenes/a.asset$5");

    root->asset = mainObject;
    SerializationContext bare = Write(root, &database);
    CHECK(FieldText(bare, "Node$0", "asset") == "prefabs/zombie.asset");
}

TEST_CASE("References that cannot be written are logged and written empty", "[serialization]")
{
    struct Row
    {
        bool withDatabase;
        bool fromObject;
        const char* warning;
    };
    // Covers a missing database and a database that does not know the object. The message ends
    // with the name of the object being written when the context was made from one, and stops
    // short of it otherwise.
    const Row rows[] = {
        {false, false, "SerializationContext: Asset 'Node' is not allowed to be serialized and database is null"},
        {false, true, "SerializationContext: Asset 'Node' is not allowed to be serialized and database is null while deserializing 'Node'"},
        {true, false, "SerializationContext: Asset 'Node' not found in database"},
        {true, true, "SerializationContext: Asset 'Node' not found in database while deserializing 'Node'"},
    };
    for (const Row& row : rows)
    {
        INFO(row.warning);
        FakeAssetDatabase* database = row.withDatabase ? new FakeAssetDatabase() : nullptr;
        auto holder = MakeNode(0);
        holder->link = MakeNode(1);
        CaptureSink sink;
        // A context made from the object writes it as an entry under Node$0. An empty context gets
        // the fields straight at its root, which is why the link is looked up in two places below.
        SerializationContext document = row.fromObject ? SerializationContext(tinystl::shared_ptr<Object>(holder)) : SerializationContext();
        document.database = database;
        if (!row.fromObject)
            Node::TypeOf()->Serialize(document, holder.get());
        document.FlushRequiestedToSerialize();
        const SerializationContext linkNode = row.fromObject ? document.Child("Node$0").Child("link") : document.Child("link");
        CHECK(linkNode.IsDefined());
        CHECK(Text(linkNode).empty());
        CHECK(sink.Count(LogLevel::Warning, row.warning) == 1);
        // One message in total, so the holder's null references are silent.
        CHECK(sink.messages.size() == 1);
        delete database;
    }
}

TEST_CASE("Reading fields keeps what the document does not hold", "[serialization]")
{
    kyaml::Tree tree;
    REQUIRE(kyaml::Parse(tree, "unknown: 5\nb: 4.5\nc: text\n"));
    FixtureDerived record;
    record.c = "before";
    // a is absent from the text and keeps its 1, and the unknown key is passed over without an
    // effect on the fields.
    FixtureDerived::TypeOf()->Deserialize(SerializationContext(tree.Root()), &record);
    CHECK(record.a == 1);
    CHECK(record.b == 4.5f);
    CHECK(record.c == ke::string("text"));

    struct Numbers
    {
        ke::vector<int> values;
    };
    ReflectedTypeBase* vectorType = GetReflectedType<ke::vector<int>>();
    struct Row
    {
        const char* text;
        size_t expectedSize;
    };
    // The vector starts with two elements. A scalar or a map is not a sequence and leaves the size
    // at 2; an empty sequence is valid and clears the vector; a sequence of three gives three
    // elements.
    const Row rows[] = {{"v: 5", 2}, {"v: {a: 1}", 2}, {"v: []", 0}, {"v: [7, 8, 9]", 3}};
    for (const Row& row : rows)
    {
        INFO(row.text);
        Numbers numbers;
        numbers.values.push_back(1);
        numbers.values.push_back(2);
        kyaml::Tree document;
        REQUIRE(kyaml::Parse(document, row.text));
        vectorType->Deserialize(SerializationContext(document.Root()).Child("v"), &numbers.values);
        CHECK(numbers.values.size() == row.expectedSize);
    }
}

TEST_CASE("References are read through the loading handle only", "[serialization]")
{
    kyaml::Tree tree;
    REQUIRE(kyaml::Parse(tree, "value: 4\nchildren: [$1, '']\nlink: $1\nasset: models/crate.glb$mesh1\n"));
    auto existing = MakeNode(8);

    Node withoutHandle;
    withoutHandle.link = existing;
    withoutHandle.asset = existing;
    // With no loading handle, the references are not resolved: link and asset keep what they had,
    // while value is read and children is still resized to 2.
    Node::TypeOf()->Deserialize(SerializationContext(tree.Root()), &withoutHandle);
    CHECK(withoutHandle.value == 4);
    CHECK(withoutHandle.link.get() == existing.get());
    REQUIRE(withoutHandle.children.size() == 2);
    CHECK(!withoutHandle.children[1]);

    FakeAssetDatabase database;
    Node withHandle;
    SerializationContext reader(tree.Root());
    reader.databaseHandle = &database;
    Node::TypeOf()->Deserialize(reader, &withHandle);
    // children[0], link and asset make one request each; the empty text in children asks for
    // nothing.
    REQUIRE(database.requests.size() == 3);
    CHECK(database.requests[0].text == "$1");
    // The target is the address of the element's own pointer, seen as a pointer to Object, so the
    // request depends on that element staying where it is.
    CHECK(database.requests[0].target == reinterpret_cast<tinystl::shared_ptr<Object>*>(&withHandle.children[0]));
    CHECK(database.requests[0].type == Node::TypeOf());
    CHECK(database.requests[2].text == "models/crate.glb$mesh1");
    CHECK(database.requests[2].type == Object::TypeOf());
    // Only the owning field's texts are marked as owned.
    CHECK(database.ownedTexts == std::vector<std::string>{"$1"});
}

TEST_CASE("Pending references follow a vector that is read again", "[serialization]")
{
    // A second reading in the same load (an instance over its prototype) moves
    // or shrinks the vector; requests into it must follow or be dropped.
    FakeAssetDatabase database;
    Node node;
    const auto readOver = [&](const char* text) {
        kyaml::Tree tree;
        REQUIRE(kyaml::Parse(tree, text));
        SerializationContext reader(tree.Root());
        reader.databaseHandle = &database;
        Node::TypeOf()->Deserialize(reader, &node);
    };
    // Recomputed at each use, since resizing the vector may move its elements.
    const auto slot = [&](size_t i) { return reinterpret_cast<tinystl::shared_ptr<Object>*>(&node.children[i]); };

    readOver("children: [$1]\n");
    REQUIRE(database.requests.size() == 1);

    // Going from one element to nine can move the storage, so the pending $1 request must be
    // re-pointed at the new first element. Empty texts add no request.
    readOver("children: ['', '', '', '', '', '', '', '', '']\n");
    REQUIRE(node.children.size() == 9);
    CHECK(database.requests[0].target == slot(0));

    // Shrinking to three elements keeps slot 0; $2 and $3 add requests for slots 1 and 2, bringing
    // the count to 3.
    readOver("children: ['', $2, $3]\n");
    REQUIRE(database.requests.size() == 3);
    CHECK(database.requests[0].target == slot(0));
    CHECK(database.requests[2].target == slot(2));

    // Slot 2 no longer exists, so its request gets a null target but stays in the list. Writing
    // through its old address would hit a destroyed element.
    readOver("children: ['', '']\n");
    CHECK(database.requests[0].target == slot(0));
    CHECK(database.requests[1].target == slot(1));
    CHECK(database.requests[2].target == nullptr);
}

TEST_CASE("Hooks run around writing and reading in order", "[serialization]")
{
    HookRecorder::journal.clear();
    HookRecorder recorder;
    recorder.first = 1;
    SerializationContext writer;
    HookRecorder::TypeOf()->Serialize(writer, &recorder);
    CHECK(HookRecorder::journal == std::vector<std::string>{"beforeSerialize", "afterSerialize"});
    CHECK(Text(static_cast<const SerializationContext&>(writer).Child("second")) == "42");

    HookRecorder::journal.clear();
    HookRecorder read;
    HookRecorder::TypeOf()->Deserialize(writer, &read);
    // Deserialize runs just the hook before reading. The one after it is a separate call, so the
    // caller decides when the object counts as complete.
    CHECK(HookRecorder::journal == std::vector<std::string>{"beforeDeserialize"});
    CHECK(read.second == 42);
    HookRecorder::TypeOf()->CallOnAfterDeserializeCallback(&read);
    CHECK(HookRecorder::journal == std::vector<std::string>{"beforeDeserialize", "afterDeserialize"});

    HookRecorder::journal.clear();
    HookRecorderChild child;
    // Called first through the child's type and then through the base's, the hook reaches the
    // child's version both times.
    HookRecorderChild::TypeOf()->CallOnAfterDeserializeCallback(&child);
    HookRecorder::TypeOf()->CallOnAfterDeserializeCallback(&child);
    CHECK(HookRecorder::journal == std::vector<std::string>{"childAfterDeserialize", "childAfterDeserialize"});
    CHECK(FixtureBase::TypeOf()->methods.empty());

    SelfSerialized custom;
    custom.value = 6;
    SerializationContext customWriter;
    SelfSerialized::TypeOf()->Serialize(customWriter, &custom);
    CHECK(TopLevelKeys(customWriter) == std::vector<std::string>{"custom"});
    SelfSerialized customRead;
    SelfSerialized::TypeOf()->Deserialize(customWriter, &customRead);
    CHECK(customRead.value == 6);
}

TEST_CASE("Instantiate copies the owned graph and shares outside objects", "[serialization]")
{
    LoadingDatabase database;
    auto mesh = MakeNode(100);
    // Registering the mesh under an asset path makes it an outside object, which copies must refer
    // to and not duplicate.
    database.db.AddObjectToAsset(AssetDatabase::PathDescriptor(ke::string_view("models/crate.glb$mesh1")), mesh);

    auto root = MakeNode(0);
    auto first = MakeNode(1);
    auto second = MakeNode(2);
    root->children.push_back(first);
    root->children.push_back(second);
    first->link = second;
    // Closes a cycle of owning pointers: root holds second through children, and second holds root
    // through link.
    second->link = root;
    root->asset = mesh;

    SerializationContext document = Object::Serialize(root);
    CHECK(document.IsMergeParentWhenSerializing());
    std::vector<tinystl::shared_ptr<Node>> copies;
    for (int i = 0; i < 3; ++i)
    {
        auto copy = tinystl::static_pointer_cast<Node>(Object::Instantiate(document));
        REQUIRE(copy);
        copies.push_back(copy);
    }
    for (const auto& copy : copies)
    {
        CHECK(copy.get() != root.get());
        CHECK(copy->asset.get() == mesh.get());
        REQUIRE(copy->children.size() == 2);
        CHECK(copy->children[0].get() != first.get());
        CHECK(copy->children[0]->value == 1);
        // Links inside the graph must be turned to the copy's own objects: the first child's link
        // to the copy's second child, and the second child's link to the copied root.
        CHECK(copy->children[0]->link.get() == copy->children[1].get());
        CHECK(copy->children[1]->link.get() == copy.get());
    }
    CHECK(copies[0]->children[0].get() != copies[1]->children[0].get());
    copies[0]->children[0]->value = 50;
    CHECK(copies[1]->children[0]->value == 1);

    tinystl::shared_ptr<Node> direct = Object::Instantiate(root);
    REQUIRE(direct);
    CHECK(direct->children[1]->value == 2);
    CHECK(!Object::Instantiate(tinystl::shared_ptr<Node>()));

    // The links back to the roots form cycles; break them.
    copies.push_back(direct);
    // The source graph has the same cycle as its copies.
    copies.push_back(root);
    for (const auto& copy : copies)
        copy->children[1]->link = nullptr;
}

TEST_CASE("Instantiate without an asset database fails with an error", "[serialization]")
{
    CaptureSink sink;
    // No database is created in this test. The failure shows as a null result plus a single Error
    // message.
    CHECK(!Object::Instantiate(tinystl::static_pointer_cast<Object>(MakeNode(1))));
    REQUIRE(sink.messages.size() == 1);
    CHECK(sink.messages[0].level == LogLevel::Error);
}

TEST_CASE("Debug names come from the asset file or the type", "[serialization]")
{
    auto node = MakeNode(1);
    // Checked before this test creates a database, so the type name is what remains to show.
    CHECK(node->GetDbgName() == ke::string("Node"));
    CHECK(Object::GetDbgName(tinystl::shared_ptr<Object>(), Node::TypeOf()) == ke::string("nullptr (Node)"));
    CHECK(Object::GetDbgName(tinystl::shared_ptr<Object>(), nullptr) == ke::string("nullptr"));

    FakeAssetDatabase database;
    struct Row
    {
        const char* uid;
        const char* expected;
    };
    // The name is cut at $, then after the last slash, then before the last dot.
    // prefabs/zombie.asset$3 becomes zombie; dir/$1 has nothing between the slash and $ and gives
    // an empty name; a.b/c.d.e loses its last extension and keeps c.d, the dot in its folder
    // playing no part.
    const Row rows[] = {{"prefabs/zombie.asset$3", "zombie"}, {"dir/$1", ""}, {"plain", "plain"}, {"a.b/c.d.e", "c.d"}};
    for (const Row& row : rows)
    {
        auto named = MakeNode(0);
        database.Name(named, row.uid);
        CHECK(named->GetDbgName() == ke::string(row.expected));
    }
    // A database exists now but does not know this node, so the type name is used again.
    CHECK(Object::GetDbgName(node, nullptr) == ke::string("Node"));
}
