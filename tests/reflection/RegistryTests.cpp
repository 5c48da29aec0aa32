// The registry by name, the module storage's registration order, and the
// vector descriptions' value operations.

#include <kyaml/kyaml.h>
#include "ReflectionFixtures.h"
#include "KEngine/Resources/AssetImporter.h"
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/Serialization.h"

namespace
{
    // Supplies nothing but a list of extensions, which is all the registry tests need; it lists no
    // objects and its import reports failure. The tests tell importers apart by address.
    class FakeImporter : public AssetImporter
    {
    public:
        explicit FakeImporter(std::initializer_list<const char*> extensions)
        {
            for (const char* ext : extensions)
                list.push_back(ke::string(ext));
        }
        ke::vector<ke::string> GetListOfAcceptableFileExtentions() const override { return list; }
        void GetListOfObjectInfos(ke::vector<ObjectInfo>&, const AssetDatabase_BinaryImporterHandle&) override {}
        bool ImportAll(AssetDatabase_BinaryImporterHandle&) override { return false; }
        ke::vector<ke::string> list;
    };

    // Described under the name "Node" on purpose, so it collides with the real Node while being a
    // separate description.
    struct Named
    {
        static ReflectedTypeBase* TypeOf()
        {
            static ReflectedTypeBase* staticType = nullptr;
            return ReflectUtils::DescribeType<Named>(staticType, "Node", [](ReflectedTypeBase*) {});
        }
    };

    struct Defaults
    {
        // Values other than zero, so a constructed element can be told from zero-filled memory.
        // The string is left out of the description but must still be constructed.
        int x = 5;
        ke::string s = "default";
        static ReflectedTypeBase* TypeOf()
        {
            static ReflectedTypeBase* staticType = nullptr;
            return ReflectUtils::DescribeType<Defaults>(staticType, "Defaults", [](ReflectedTypeBase* type) {
                ReflectUtils::AddVar(type, "x", &Defaults::x);
            });
        }
    };
}

TEST_CASE("Names resolve to descriptions, reference names to reference descriptions", "[registry]")
{
    // A local registry keeps the lookups independent of what the module has registered globally.
    SerializationInfoStorage registry;
    registry.Register(GetReflectedType<int>());
    registry.Register(Node::TypeOf());

    CHECK(registry.GetTypeByName(ke::string("int32_t")) == GetReflectedType<int>());
    CHECK(registry.GetTypeByName(ke::string_view("Node")) == Node::TypeOf());

    // This name was never registered: the description is built from the element's name on the
    // first request, and the later lookup returns the same pointer.
    ReflectedTypeBase* reference = registry.GetTypeByName(ke::string("shared_ptr<Node>"));
    REQUIRE(reference);
    CHECK(reference->IsSharedPtr());
    CHECK(static_cast<ReflectedTypeSharedPtrBase*>(reference)->GetElementType() == Node::TypeOf());
    CHECK(std::string(reference->GetName()) == "shared_ptr<Node>");
    CHECK(registry.GetTypeByName(ke::string("shared_ptr<Node>")) == reference);

    // The element name is itself a reference name, so the lookup resolves inwards and reuses the
    // description made above.
    ReflectedTypeBase* nested = registry.GetTypeByName(ke::string("shared_ptr<shared_ptr<Node>>"));
    REQUIRE(nested);
    CHECK(static_cast<ReflectedTypeSharedPtrBase*>(nested)->GetElementType() == reference);

    // Malformed brackets, an empty element and an unregistered element all give null. The last
    // entry shows that building on demand covers references but not vectors, although int32_t is
    // known here.
    const char* unknown[] = {"shared_ptr<>", "shared_ptr<Node", "shared_ptr<Missing>", "Missing", "", "vector<int32_t>"};
    for (const char* name : unknown)
    {
        INFO(name);
        CHECK(registry.GetTypeByName(ke::string(name)) == nullptr);
    }

    // A reference description made at run time behaves like the compiled one.
    auto node = tinystl::make_shared<Node>();
    tinystl::shared_ptr<Node> a;
    reference->Construct(&a);
    // Copying shares ownership, which takes the count from 1 to 2; Destruct gives that share back.
    reference->CopyAssign(&a, &node);
    CHECK(node.use_count() == 2);
    reference->Destruct(&a);
    CHECK(node.use_count() == 1);
}

TEST_CASE("The first description of a name and the first importer of an extension win", "[registry]")
{
    SerializationInfoStorage registry;
    registry.Register(Node::TypeOf());
    // The name is taken, so this description is dropped and the type count stays at 1.
    registry.Register(Named::TypeOf());
    CHECK(registry.GetTypeByName(ke::string("Node")) == Node::TypeOf());
    CHECK(registry.GetAllTypes().size() == 1);

    auto png = tinystl::shared_ptr<AssetImporter>(new FakeImporter({"png", "tga"}));
    auto otherPng = tinystl::shared_ptr<AssetImporter>(new FakeImporter({"png"}));
    // Created just before the registrations that involve importers, so it captures only what they
    // log.
    CaptureSink sink;
    registry.Register(FixtureBase::TypeOf(), png);
    // "png" already belongs to the first importer, so one error is logged and the earlier entry
    // stays. "tga" was claimed once and causes no message.
    registry.Register(FixtureDerived::TypeOf(), otherPng);
    CHECK(sink.Count(LogLevel::Error, "multiple importers for extention 'png'") == 1);
    CHECK(sink.messages.size() == 1);
    CHECK(registry.GetBinaryImporter(ke::string("png")).get() == png.get());
    CHECK(registry.GetBinaryImporter(ke::string_view("tga")).get() == png.get());
    CHECK(!registry.GetBinaryImporter(ke::string("jpg")));
}

TEST_CASE("Merging and unmerging a library's registry", "[registry]")
{
    SerializationInfoStorage engine;
    engine.Register(Node::TypeOf());
    auto enginePng = tinystl::shared_ptr<AssetImporter>(new FakeImporter({"png"}));
    engine.Register(FixtureBase::TypeOf(), enginePng);

    SerializationInfoStorage library;
    // Sets up a name clash that both the merge and the later removal must get right.
    library.Register(Named::TypeOf());  // named like an engine type
    library.Register(HookRecorder::TypeOf());
    auto libraryImporter = tinystl::shared_ptr<AssetImporter>(new FakeImporter({"png", "lua"}));
    library.Register(SelfSerialized::TypeOf(), libraryImporter);

    // A reference description the library made at run time, and owns.
    ReflectedTypeBase* libraryReference = library.GetTypeByName(ke::string("shared_ptr<HookRecorder>"));
    REQUIRE(libraryReference);

    // Merging adds what the engine lacks and keeps its own entry on a clash: "Node" and "png"
    // stay, "lua" arrives. The reference description is shared by pointer and still owned by the
    // library, so the library must outlive its use through the engine.
    engine.Register(library);
    CHECK(engine.GetTypeByName(ke::string("shared_ptr<HookRecorder>")) == libraryReference);
    CHECK(engine.GetTypeByName(ke::string("Node")) == Node::TypeOf());
    CHECK(engine.GetTypeByName(ke::string("HookRecorder")) == HookRecorder::TypeOf());
    CHECK(engine.GetBinaryImporter(ke::string("png")).get() == enginePng.get());
    CHECK(engine.GetBinaryImporter(ke::string("lua")).get() == libraryImporter.get());

    // Removal has to go by identity, not by name alone. The library also holds a "Node" and a
    // "png", but those of the engine are different objects and must survive.
    engine.Unregister(library);
    CHECK(engine.GetTypeByName(ke::string("Node")) == Node::TypeOf());
    CHECK(engine.GetTypeByName(ke::string("HookRecorder")) == nullptr);
    CHECK(engine.GetTypeByName(ke::string("SelfSerialized")) == nullptr);
    CHECK(engine.GetTypeByName(ke::string("shared_ptr<HookRecorder>")) == nullptr);
    CHECK(engine.GetBinaryImporter(ke::string("png")).get() == enginePng.get());
    CHECK(!engine.GetBinaryImporter(ke::string("lua")));
    // Node and FixtureBase remain, the two types the engine registered itself.
    CHECK(engine.GetAllTypes().size() == 2);

    engine.UnregisterBinary(ke::string("png"));
    CHECK(!engine.GetBinaryImporter(ke::string("png")));
}

TEST_CASE("The module registers its types in link order", "[registry]")
{
    // The storage keeps the types in the order their registrators ran, which across source files
    // depends on how they are linked.
    const ke::vector<ReflectedTypeBase*>& registered = GameLibraryStaticStorage::Get().GetRegisteredTypes();
    std::vector<std::string> names;
    for (ReflectedTypeBase* type : registered)
        names.push_back(type->GetName());
    // The engine's reflection sources first, in their order, then the tests' fixtures.
    const std::vector<std::string> engineTypes = {
        "Test", "TestInh", "void", "uint32_t", "uint64_t", "int32_t", "int64_t", "float", "double", "bool", "string", "string_view",
        "Object",
        "FloatFieldRangeAttribute", "OwnedObjectFieldAttribute", "DependOnObjectFieldAttribute", "FloatCurveRangeAttribute",
        "EditorButtonAttribute", "FunctionAttribute",
        "Vector2", "Vector3", "Vector4", "Quaternion", "Vector2Int", "Vector3Int", "Matrix4", "Mathf", "Random", "RectInt", "Color", "AABB",
    };
    // Must stop the test when the list is too short, because the range built below would otherwise
    // run past the end of names.
    REQUIRE(names.size() >= engineTypes.size());
    // Compares only the leading part, so types that register later, such as the fixtures, can be
    // added freely. A new engine type in this range, or another link order, means changing the
    // list.
    CHECK(std::vector<std::string>(names.begin(), names.begin() + engineTypes.size()) == engineTypes);

    // Comes before the lookups by name, which go to the global registry and not to the module's
    // own list.
    EnsureTypesRegistered();
    SerializationInfoStorage& registry = GetSerialiationInfoStorage();
    for (const std::string& name : engineTypes)
    {
        INFO(name);
        CHECK(registry.GetTypeByName(ke::string(name.c_str())) != nullptr);
    }
}

TEST_CASE("Vector descriptions resize exactly and default new elements", "[registry]")
{
    ReflectedTypeStdVectorBase* ints = static_cast<ReflectedTypeStdVectorBase*>(GetReflectedType<ke::vector<int>>());
    ke::vector<int> values;
    // Resizing an empty vector to zero must not allocate.
    ints->Resize(&values, 0);
    CHECK(values.data() == nullptr);
    CHECK(values.capacity() == 0);
    // The capacity must be exactly the requested size, without the spare room that growth by
    // push_back usually leaves.
    ints->Resize(&values, 3);
    CHECK(values.capacity() == 3);
    CHECK((values[0] == 0 && values[2] == 0));
    const int* block = values.data();
    // Shrinking destroys elements but keeps the block and its capacity of 3, so growing back to 3
    // reuses the same memory. Only 5 exceeds it and forces a new block, again of the exact size.
    ints->Resize(&values, 1);
    CHECK(values.data() == block);
    CHECK(values.capacity() == 3);
    ints->Resize(&values, 3);
    CHECK(values.data() == block);
    ints->Resize(&values, 5);
    CHECK(values.capacity() == 5);
    CHECK(ints->GetSize(&values) == 5);

    auto* records = static_cast<ReflectedTypeStdVectorBase*>(GetReflectedType<ke::vector<Defaults>>());
    ke::vector<Defaults> defaults;
    records->Resize(&defaults, 2);
    CHECK(defaults[1].x == 5);
    CHECK(defaults[1].s == ke::string("default"));
    CHECK(std::string(records->GetName()) == "vector<Defaults>");

    auto* bools = static_cast<ReflectedTypeStdVectorBase*>(GetReflectedType<ke::vector<bool>>());
    ke::vector<bool> flags;
    bools->Resize(&flags, 4);
    CHECK(bools->GetSize(&flags) == 4);
    CHECK(!flags[3]);

    auto* references = static_cast<ReflectedTypeStdVectorBase*>(GetReflectedType<ke::vector<tinystl::shared_ptr<Node>>>());
    auto node = tinystl::make_shared<Node>();
    ke::vector<tinystl::shared_ptr<Node>> nodes;
    references->Resize(&nodes, 2);
    CHECK(!nodes[0]);
    nodes[1] = node;
    ke::vector<tinystl::shared_ptr<Node>> copy;
    references->CopyAssign(&copy, &nodes);
    // The three owners are node, nodes[1] and copy[1]; element 0 is empty in both vectors.
    CHECK(node.use_count() == 3);
    ke::vector<tinystl::shared_ptr<Node>> single(1, node);
    // Assigns a shorter vector over a longer one: the old share in copy is released and a new one
    // taken. With node, nodes[1] and single[0] that makes 4.
    references->CopyAssign(&copy, &single);
    REQUIRE(copy.size() == 1);
    CHECK(copy[0].get() == node.get());
    CHECK(node.use_count() == 4);
    single.clear();
    ke::vector<tinystl::shared_ptr<Node>> empty;
    // Assigning an empty vector must release what copy held. As single was cleared too, only node
    // and nodes[1] are left.
    references->CopyAssign(&copy, &empty);
    CHECK(copy.size() == 0);
    CHECK(node.use_count() == 2);
    // Cuts off the element that held the node, so the count falls to 1.
    references->Resize(&nodes, 1);
    CHECK(node.use_count() == 1);

    // Raw storage: Construct, fill, Destruct once.
    alignas(8) unsigned char storage[sizeof(ke::vector<tinystl::shared_ptr<Node>>)];
    // The bytes are no vector until Construct has run, so it must come before Resize. The array
    // has no destructor of its own, so Destruct has to be called, and only once.
    references->Construct(storage);
    references->Resize(storage, 1);
    // Stores a copy of the pointer, so node itself stays valid and the count becomes 2 until
    // Destruct destroys the elements.
    references->SetElement(storage, 0, &node);
    CHECK(node.use_count() == 2);
    references->Destruct(storage);
    CHECK(node.use_count() == 1);

    tinystl::shared_ptr<void> made = references->MakeShared();
    references->Resize(made.get(), 3);
    // Dropping the last owner has to destroy the vector and its three elements, although the
    // pointer's type is void.
    made = tinystl::shared_ptr<void>();
}
