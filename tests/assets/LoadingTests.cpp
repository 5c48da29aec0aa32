/*
 * Tests loading from document to finished object: creation by key, references within and across
 * files, __parent derivation, prefab layers, callbacks, unloading and refusal of bad input. Most
 * tests load through a fresh AssetFixture and compare pointers, since the database has to hand out
 * one object per path for as long as the file stays loaded. Error cases are checked through the
 * fixture's captured log. Tests needing special files write them to a temporary folder, mount it,
 * and delete it after the fixture's scope has ended.
 */
#include "AssetTestSupport.h"

#include "KEngine/GameObject.h"
#include "KEngine/Prefab.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

TEST_CASE("A document makes one object per top-level key, resolving references inside and across files")
{
    AssetFixture f;
    auto one = f.Load("docs/refs.asset$1");
    REQUIRE(one);
    auto two = f.Load("docs/refs.asset$2");
    REQUIRE(two);
    CHECK(one->value == 1);
    // "$2" names a node that comes after the field's node.
    CHECK(one->ref == two);
    auto other1 = f.Load("docs/other.asset$o1");
    // The unresolvable third reference stays in the list as null, so the other elements keep their
    // positions.
    REQUIRE(one->refs.size() == 3);
    CHECK(one->refs[0] == two);
    CHECK(one->refs[1] == other1);
    CHECK(one->refs[2] == nullptr);
    CHECK(f.Count(LogLevel::Error, "Requested object not found: 'docs/refs.asset$missing'") == 1);
    // A bare file path names the file's main object, its first entry.
    CHECK(two->ref == other1);
    CHECK(f.Load("docs/refs.asset") == one);
    // A key that is a type name alone has the type name as its id.
    auto byType = f.Load("docs/refs.asset$AssetTestObject");
    REQUIRE(byType);
    CHECK(Str(byType->name) == "bytype");
    CHECK(Str(f.db.GetAssetUID(one)) == "docs/refs.asset$1");
    CHECK(Str(f.db.GetAssetFilePath(two)) == "docs/refs.asset");
}

TEST_CASE("Callbacks run once per object after every reference of the load is resolved")
{
    AssetFixture f;
    // The two files refer to each other: a's ref is b and b's ref is a. Loading a has to bring in
    // b without starting on a again. The fixture's destructor later cuts this cycle.
    auto a = f.Load("docs/a.asset$a");
    REQUIRE(a);
    auto b = f.Load("docs/b.asset$b");
    REQUIRE(b);
    // A file that refers back to the first is processed once each; both references resolve.
    CHECK(a->ref == b);
    CHECK(b->ref == a);
    // These flags were stored inside the callbacks, so they prove that even the first callback ran
    // after both references were set.
    CHECK(a->refSetInCallback);
    CHECK(b->refSetInCallback);
    CHECK(a->callbacks == 1);
    CHECK(b->callbacks == 1);
    // Depth first: the referenced file is processed after the requested one, callbacks in creation order.
    CHECK(CallbackJournal() == std::vector<std::string>{"a", "b"});
    // A second load of the same path loads nothing again.
    f.Load("docs/a.asset");
    CHECK(a->callbacks == 1);
}

TEST_CASE("Two keys with the same id make one object, deserialized twice with the first type")
{
    AssetFixture f;
    // Loads as plain Object so that the request does not decide the type; the first key does.
    auto object = f.db.Load(ke::string_view("docs/same_id.asset$1"), Object::TypeOf());
    REQUIRE(object);
    REQUIRE(object->GetType() == AssetTestObject::TypeOf());
    auto typed = tinystl::static_pointer_cast<AssetTestObject>(object);
    CHECK(Str(typed->name) == "first");
    // Each deserialization runs the callback, so two keys with one id give two calls on the same
    // object.
    CHECK(typed->callbacks == 2);
}

TEST_CASE("Derived objects apply their parents first and get private copies of owned objects")
{
    AssetFixture f;
    auto d = f.Load("docs/derived.asset$d");
    REQUIRE(d);
    CHECK(Str(d->name) == "base");
    // The name comes from the parent, while the document's own value 20 replaces the parent's 10.
    CHECK(d->value == 20);
    auto base = f.Load("docs/base.asset$base");
    REQUIRE(base);
    // The parent's owned object 5 is copied into the derived file as "d/5".
    auto copy = f.Load("docs/derived.asset$d/5");
    REQUIRE(copy);
    CHECK(d->owned == copy);
    // Sharing the parent's owned object would let a change made through one object show up in the
    // other.
    CHECK(copy != base->owned);
    CHECK(Str(copy->name) == "five");
    // The copy's reference to itself in the parent follows the copy.
    CHECK(copy->ref == copy);
    // A reference that is not owned keeps naming the parent file's object.
    CHECK(d->ref == f.Load("docs/base.asset$other"));
    // Two levels: the grandchild's copy nests its prefix.
    auto dd = f.Load("docs/derived.asset$dd");
    REQUIRE(dd);
    CHECK(Str(dd->name) == "grandchild");
    CHECK(dd->value == 20);
    REQUIRE(dd->owned);
    // Each level puts its own id in front: base's "5" becomes "d/5" in d, and dd, derived from d,
    // copies that as "dd/d/5".
    CHECK(Str(f.db.GetAssetUID(dd->owned)) == "docs/derived.asset$dd/d/5");
    CHECK(f.db.GetSerializationParent(d) == base);
}

TEST_CASE("Prefab layers: parent components and children copied, own additions on top")
{
    AssetFixture f;
    auto inst = f.Load<Prefab>("prefabs/derived.asset$inst");
    REQUIRE(inst);
    CHECK(Str(inst->tag) == "derived");
    CHECK(inst->IsActiveSelf());
    CHECK(inst->isStatic);
    // Inherited components come before added ones, so index 0 is the copy from the parent and
    // index 1 is the instance's own.
    REQUIRE(inst->GetComponents().size() == 2);
    auto inherited = tinystl::static_pointer_cast<AssetTestComponent>(inst->GetComponents()[0]);
    auto added = tinystl::static_pointer_cast<AssetTestComponent>(inst->GetComponents()[1]);
    CHECK(inherited->value == 1);
    CHECK(added->value == 2);
    CHECK(Str(f.db.GetAssetUID(inherited)) == "prefabs/derived.asset$inst/c1");
    // The inherited component pointing at itself points at its own copy.
    CHECK(inherited->link == inst->GetComponents()[0]);
    // Only a component added in the instance's own layer counts as owned; the inherited one does
    // not, although it is a private copy.
    CHECK(inst->OwnsComponent(inst->GetComponents()[1]));
    CHECK_FALSE(inst->OwnsComponent(inst->GetComponents()[0]));
    REQUIRE(inst->GetDirectChildren().size() == 1);
    CHECK(Str(inst->GetDirectChildren()[0]->tag) == "child");
    auto root = f.Load<Prefab>("prefabs/base.asset$root");
    REQUIRE(root);
    // Component and child are separate objects from the base prefab's, so changing the instance
    // leaves the prefab as it was.
    CHECK(root->GetComponents()[0] != inst->GetComponents()[0]);
    CHECK(root->GetDirectChildren()[0] != inst->GetDirectChildren()[0]);

    // A copy flattens the layers into one.
    auto copy = Object::Instantiate(inst);
    REQUIRE(copy);
    CHECK(copy != inst);
    CHECK(copy->GetComponents().size() == 2);
    // This component was inherited in inst and not owned there. In the copy it is owned, as no
    // parent layer remains.
    CHECK(copy->OwnsComponent(copy->GetComponents()[0]));
    CHECK(f.db.GetAssetUID(copy).empty());
    // The temporary record used while copying has to be gone, or a later copy could find these
    // objects in it.
    CHECK(f.db.GetLoaded(AssetDatabase::PathDescriptor(ke::string_view("***temp_asset***.asset")), nullptr) == nullptr);
    // The copied component links to itself and has no record in the database, so the fixture's
    // destructor would not reach it and it would stay alive.
    for (const auto& component : copy->GetComponents())
        BreakTestCycles(component);
}

TEST_CASE("Corrupt input fails only the affected load, with a message naming it")
{
    struct Case
    {
        const char* path;
        const char* message;
    };
    // A message names the node at fault, which need not be the one requested: loading "$a" reports
    // "$c", because c's __parent leads back to b, already on the chain.
    const Case cases[] = {
        {"docs/nowhere.asset$1", "Asset file not found 'assets/docs/nowhere.asset'"},
        {"docs/broken.asset$1", "Failed to parse asset file 'assets/docs/broken.asset'"},
        {"docs/not_a_map.asset$1", "Asset file 'docs/not_a_map.asset' is not a map of objects"},
        {"docs/unknown_type.asset$1", "Failed to deserialize 'docs/unknown_type.asset$1': unknown type 'NoSuchType'"},
        {"docs/unknown_type.asset$2", "Failed to deserialize 'docs/unknown_type.asset$2': unknown type 'int'"},
        {"docs/parents.asset$a", "Failed to deserialize 'docs/parents.asset$c': __parent chain loops through 'docs/parents.asset$b'"},
        {"docs/parents.asset$self", "Failed to deserialize 'docs/parents.asset$self': node is parented to itself"},
        {"docs/parents.asset$missingparent", "Failed to deserialize 'docs/nowhere.asset$1': asset not found"},
        {"docs/parents.asset$nonode", "Failed to deserialize 'docs/other.asset$zzz': node not found in asset"},
        {"../tree/docs/a.asset", "Illegal path requested '../tree/docs/a.asset': it leaves its mount"},
        {"../../docs/a.asset", "Illegal path requested '../../docs/a.asset': it leaves its mount"},
        {"/etc/passwd.asset", "Illegal path requested '/etc/passwd.asset': absolute path"},
        {"docs//a.asset", "Illegal path requested 'docs//a.asset': empty path segment"},
    };
    for (const Case& c : cases)
    {
        // Every case is a section with its own fixture, so an error logged by one case cannot
        // satisfy the check of another.
        DYNAMIC_SECTION(c.path)
        {
            AssetFixture f;
            // Asks for Object, the base of the test types, so a null result cannot come from a
            // type mismatch.
            CHECK(f.db.Load(ke::string_view(c.path), Object::TypeOf()) == nullptr);
            CHECK(f.HasErrorContaining(c.message));
            // Other loads go on.
            CHECK(f.Load("docs/other.asset$o1"));
        }
    }
}

TEST_CASE("Good objects of a file with bad entries still load")
{
    AssetFixture f;
    auto kept = f.Load("docs/unknown_type.asset$3");
    REQUIRE(kept);
    CHECK(Str(kept->name) == "kept");
    auto ok = f.Load("docs/parents.asset$ok");
    REQUIRE(ok);
    // Only "$ok" was requested, yet the error concerns "$a": loading one object processes every
    // entry of its file.
    CHECK(f.HasErrorContaining("Failed to deserialize 'docs/parents.asset$a': failed to deserialize parent"));
    // A malformed "__parent" counts as none.
    auto flat = f.Load("docs/parents.asset$badparent");
    REQUIRE(flat);
    CHECK(Str(flat->name) == "flat");
    CHECK(f.Count(LogLevel::Error, "wrong __parent node") >= 1);
}

TEST_CASE("A cycle of owned objects under a derived object is bounded")
{
    AssetFixture f;
    auto x = f.Load("docs/cycle_derived.asset$x");
    REQUIRE(x);
    CHECK(Str(x->name) == "x");
    auto q = f.Load("docs/cycle_derived.asset$x/q");
    auto r = f.Load("docs/cycle_derived.asset$x/r");
    REQUIRE(q);
    REQUIRE(r);
    // The copies form the chain x, x/q, x/r inside the derived file, each owned by the one before
    // it.
    CHECK(x->owned == q);
    CHECK(q->owned == r);
    // This reference is not redirected to x, the object derived from p; it still names p in the
    // base file.
    CHECK(r->ref == f.Load("docs/cycle_base.asset$p"));
}

TEST_CASE("Missing files are reported once until unloaded, unknown extensions once")
{
    AssetFixture f;
    f.db.Load(ke::string_view("docs/nowhere.asset"), Object::TypeOf());
    // The failure is remembered, so the second load returns without a second message.
    f.db.Load(ke::string_view("docs/nowhere.asset"), Object::TypeOf());
    CHECK(f.Count(LogLevel::Error, "Asset file not found 'assets/docs/nowhere.asset'") == 1);
    // Unload also forgets a remembered failure: the next load looks for the file again and raises
    // the count from 1 to 2.
    f.db.Unload(ke::string_view("docs/nowhere.asset"));
    f.db.Load(ke::string_view("docs/nowhere.asset"), Object::TypeOf());
    CHECK(f.Count(LogLevel::Error, "Asset file not found 'assets/docs/nowhere.asset'") == 2);

    auto holder = f.Load("misc/with_unknown.asset$1");
    REQUIRE(holder);
    // An unknown extension costs only this reference; the object holding it still loads.
    CHECK(holder->ref == nullptr);
    f.Load("misc/with_unknown.asset$1");
    CHECK(f.Count(LogLevel::Error, "Unknown asset extension 'xyz' in 'misc/x.xyz'") == 1);
}

TEST_CASE("An empty document is a warning and loads nothing")
{
    AssetFixture f;
    // The file exists but has no such id, which is a warning and not an error.
    CHECK(f.db.Load(ke::string_view("docs/refs.asset$nothere"), AssetTestObject::TypeOf()) == nullptr);
    CHECK(f.Count(LogLevel::Warning, "Failed to find asset of type AssetTestObject in 'docs/refs.asset$nothere'") == 1);
    CHECK(f.db.Load(ke::string_view("docs/empty.asset"), Object::TypeOf()) == nullptr);
    CHECK(f.Count(LogLevel::Warning, "Empty asset file 'docs/empty.asset'") == 1);
}

TEST_CASE("Unload forgets a file, reloading reads it anew")
{
    AssetFixture f;
    auto first = f.Load("docs/other.asset$o1");
    REQUIRE(first);
    f.db.Unload(ke::string_view("docs/other.asset"));
    CHECK(f.db.GetAssetUID(first).empty());
    // GetLoaded only looks at what is in memory, whereas Load would read the file again and hide
    // whether Unload worked.
    CHECK(f.db.GetLoaded(AssetDatabase::PathDescriptor(ke::string_view("docs/other.asset$o1")), nullptr) == nullptr);
    // The database gave up its record, but the test's shared pointer keeps the old object alive
    // and readable.
    CHECK(Str(first->name) == "other1");
    auto second = f.Load("docs/other.asset$o1");
    REQUIRE(second);
    // The first object is still held, so its address cannot have been reused and different
    // pointers mean different objects.
    CHECK(second != first);
}

TEST_CASE("Loads nested in callbacks finish, and a copy made inside a copy keeps the outer record")
{
    AssetFixture f;
    auto outer = f.Load("docs/nested_load.asset$1");
    REQUIRE(outer);
    REQUIRE(outer->loadedInCallback);
    // Gives the same object as the nested load did, so that load was recorded under its normal
    // path and not lost with the outer one.
    CHECK(outer->loadedInCallback == f.db.Load(ke::string_view("docs/other.asset$o2"), Object::TypeOf()));

    auto original = tinystl::make_shared<AssetTestObject>();
    original->name = "original";
    // Makes the copy's callback copy ref in turn, while the outer copy is still in progress. The
    // inner object leaves this switch off, so the nesting ends after one level.
    original->instantiateRefInCallback = true;
    auto inner = tinystl::make_shared<AssetTestObject>();
    inner->name = "inner";
    original->owned = inner;
    original->ref = inner;
    auto copy = tinystl::static_pointer_cast<AssetTestObject>(Object::Instantiate(tinystl::static_pointer_cast<Object>(original)));
    REQUIRE(copy);
    CHECK(Str(copy->name) == "original");
    // This field is not reflected, so it cannot have been copied from the original; the copy's own
    // callback filled it.
    REQUIRE(copy->instantiatedInCallback);
    CHECK(copy->instantiatedInCallback != copy->ref);
    // Both fields of the original named inner, an owned object. The copy gets one private copy of
    // it, and ref has to follow owned to that copy.
    CHECK(copy->ref == copy->owned);
    CHECK(copy->ref != inner);
    CHECK(f.db.GetLoaded(AssetDatabase::PathDescriptor(ke::string_view("***temp_asset***.asset")), nullptr) == nullptr);
}

TEST_CASE("A document held in memory loads as a temporary asset")
{
    AssetFixture f;
    const char text[] = "AssetTestObject$0:\n  name: mem\n  ref: $1\nAssetTestObject$1:\n  name: second\n";
    ke::vector<char> bytes;
    // Stops at the terminating zero without storing it, so the buffer holds the document's text
    // alone.
    for (const char* c = text; *c; ++c)
        bytes.push_back(*c);
    // Returns the document's first entry, "$0"; its "$1" reference resolves within the same
    // buffer.
    auto object = tinystl::static_pointer_cast<AssetTestObject>(f.db.DeserializeFromYAMLInternal(bytes));
    REQUIRE(object);
    CHECK(Str(object->name) == "mem");
    REQUIRE(object->ref);
    // The temporary asset is not kept, so the result has no path by which it could be loaded
    // again.
    CHECK(f.db.GetAssetUID(object).empty());
}

TEST_CASE("A prefab that holds an instance of itself is refused")
{
    // Each instance's copy of its prefab's children held a new instance, without end.
    struct Case
    {
        const char* path;
        std::vector<std::string> tags;  // root, its only child, that one's only child, ...
        const char* message;
    };
    // The tags show where expansion has to stop. In the second case a contains an instance of b,
    // which contains an instance of a, and that one stays without children because expanding b
    // again would never end.
    const Case cases[] = {
        {"prefabs/holds_itself.asset$root", {"root", "inst"},
         "Failed to deserialize 'prefabs/holds_itself.asset$inst': 'prefabs/holds_itself.asset$inst' holds an instance of itself"},
        {"prefabs/holds_b.asset$root", {"a", "b in a", "a in b"},
         "Failed to deserialize 'prefabs/holds_b.asset$b/a': 'prefabs/holds_b.asset$b' holds an instance of itself"},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.path);
        AssetFixture f;
        tinystl::shared_ptr<GameObject> go = f.Load<Prefab>(c.path);
        // Exactly one message: refusing the instance must not be repeated for each level above it.
        CHECK(f.Count(LogLevel::Error, c.message) == 1);
        for (size_t i = 0; i < c.tags.size(); ++i)
        {
            REQUIRE(go);
            CHECK(Str(go->tag) == c.tags[i]);
            // Every level but the last has one child. With three tags the expected counts are 1, 1
            // and 0, and the last step sets go to null as the loop ends.
            REQUIRE(go->GetDirectChildren().size() == (i + 1 < c.tags.size() ? 1u : 0u));
            go = i + 1 < c.tags.size() ? go->GetDirectChildren()[0] : tinystl::shared_ptr<GameObject>();
        }
    }
}

TEST_CASE("__parent chains are followed without recursion, and loops and overlong chains fail")
{
    char pattern[] = "/tmp/kelmir-assets-XXXXXX";
    REQUIRE(mkdtemp(pattern) != nullptr);
    const std::string folder = pattern;
    REQUIRE(mkdir((folder + "/docs").c_str(), 0755) == 0);
    {
        // The inner block closes the stream, so the whole document is written before the fixture
        // mounts the folder.
        std::ofstream chain(folder + "/docs/chain.asset");
        chain << "AssetTestObject$o0:\n  name: root\n  value: 7\n";
        // Deep enough to overflow the stack of a recursive walk.
        for (int i = 1; i < 20000; ++i)
            chain << "AssetTestObject$o" << i << ":\n  __parent: $o" << (i - 1) << "\n";
        // Each l names the next as its parent, and l39 names l20. The loop is therefore l20 to
        // l39, while l0 to l19 only lead into it, so a check that compares each ancestor with the
        // starting object alone would miss it from l2.
        for (int i = 0; i < 40; ++i)
            chain << "AssetTestObject$l" << i << ":\n  __parent: $l" << (i + 1 < 40 ? i + 1 : 20) << "\n";
    }
    {
        AssetFixture f({folder});
        // o63 has 63 ancestors, 64 objects with itself counted, and still inherits the root's name
        // and value through all of them.
        auto derived = f.Load("docs/chain.asset$o63");
        REQUIRE(derived);
        CHECK(Str(derived->name) == "root");
        CHECK(derived->value == 7);
        CHECK(f.Load("docs/chain.asset$o19999") == nullptr);
        CHECK(f.HasErrorContaining("__parent chain is longer than 64 levels"));
        CHECK(f.Load("docs/chain.asset$l2") == nullptr);
        // The error names l39, whose __parent closes the loop, and l20, where it leads; l2 then
        // fails only because its parent did.
        CHECK(f.HasErrorContaining("Failed to deserialize 'docs/chain.asset$l39': __parent chain loops through 'docs/chain.asset$l20'"));
        CHECK(f.HasErrorContaining("Failed to deserialize 'docs/chain.asset$l2': failed to deserialize parent"));
    }
    CHECK(system(("rm -rf '" + folder + "'").c_str()) == 0);
}

TEST_CASE("Objects that list each other as children are refused the closing link and freed")
{
    const char* ids[] = {"a", "b", "self", "x", "y", "z", "pa", "pb"};
    // The same cycles are entered at different objects, as the link that closes a cycle depends on
    // where loading begins.
    const char* starts[] = {"a", "b", "self", "x", "z", "pa"};
    for (const char* start : starts)
    {
        CAPTURE(start);
        // Weak pointers, declared outside the fixture's scope: they must not keep the objects
        // alive, and they have to outlast the database to show that the objects were freed.
        std::vector<tinystl::weak_ptr<GameObject>> loaded;
        {
            AssetFixture f;
            REQUIRE(f.Load<GameObject>(("scenes/child_cycles.asset$" + std::string(start)).c_str()));
            for (const char* id : ids)
                loaded.push_back(f.Load<GameObject>(("scenes/child_cycles.asset$" + std::string(id)).c_str()));
            CHECK(f.HasErrorContaining("Cannot make GameObject '"));
            for (const tinystl::weak_ptr<GameObject>& weak : loaded)
            {
                const tinystl::shared_ptr<GameObject> go = weak.lock();
                REQUIRE(go);
                // Up the parents, no object is met twice.
                size_t steps = 0;
                // The bound ends the walk even if the parents do form a loop: steps then reaches 7
                // and the check below fails instead of the test hanging.
                for (auto up = go->GetParent(); up && steps <= 6; up = up->GetParent())
                    ++steps;
                CHECK(steps < 6);
                // A refused link must be missing on both sides, so no object may list a child that
                // has a different parent.
                for (const auto& child : go->GetDirectChildren())
                    CHECK(child->GetParent() == go);
            }
        }
        // Children held by shared pointers in a cycle would survive the database, and lock would
        // still return them here.
        for (const tinystl::weak_ptr<GameObject>& weak : loaded)
            CHECK_FALSE(weak.lock());
    }
}

TEST_CASE("Mounted FIFOs are refused without blocking: documents, binary reads, streams and archives")
{
    char pattern[] = "/tmp/kelmir-assets-XXXXXX";
    REQUIRE(mkdtemp(pattern) != nullptr);
    const std::string folder = pattern;
    REQUIRE(mkdir((folder + "/docs").c_str(), 0755) == 0);
    // Opening a FIFO for reading normally blocks until a writer appears, and this test never opens
    // one for writing. A read that did not check the file type first would hang here instead of
    // failing.
    REQUIRE(mkfifo((folder + "/docs/pipe.asset").c_str(), 0600) == 0);
    REQUIRE(mkfifo((folder + "/archive.zip").c_str(), 0600) == 0);
    {
        AssetFixture f({folder});
        CHECK(f.Load("docs/pipe.asset$1") == nullptr);
        CHECK(f.HasErrorContaining("Failed to read 'assets/docs/pipe.asset': it is not a file"));
        ke::vector<unsigned char> bytes;
        // This call and the stream below bypass document loading, so each has to refuse the FIFO
        // on its own path.
        CHECK_FALSE(f.db.ReadBinary(ke::string_view("assets/docs/pipe.asset"), bytes));
        CHECK(PHYSFSRWOPS_openRead("assets/docs/pipe.asset") == nullptr);
        // Mounted after the fixture exists, so that its log captures the refusal.
        PhysfsMount(ke::string((folder + "/archive.zip").c_str()), "more");
        CHECK(f.HasErrorContaining("Failed to mount physfs '" + folder + "/archive.zip': it is neither a folder nor a file"));
    }
    CHECK(system(("rm -rf '" + folder + "'").c_str()) == 0);
}

TEST_CASE("A document that does not parse to its end loads nothing")
{
    // The parser once stopped early at these without an error: the objects after them were lost.
    const std::string texts[] = {
        std::string("AssetTestObject$1:\n  name: first\n\0AssetTestObject$2:\n  name: second\n", 68),
        "AssetTestObject$1:\n  name: first\nAssetTestObject$2:\n  name: \xed\xa0\x80\n",
        "AssetTestObject$1:\n  name: first\nAssetTestObject$2:\n  name: \xc0\xaf\n",
    };
    // The first text is built with an explicit length, 33 bytes before the zero byte, the zero
    // itself and 34 after it, 68 in all; without the length the string would end at the zero. The
    // other two contain bytes that are not valid UTF-8.
    for (const std::string& text : texts)
    {
        char pattern[] = "/tmp/kelmir-assets-XXXXXX";
        REQUIRE(mkdtemp(pattern) != nullptr);
        const std::string folder = pattern;
        REQUIRE(mkdir((folder + "/docs").c_str(), 0755) == 0);
        // Writes by the string's size, so the embedded zero byte reaches the file too.
        std::ofstream(folder + "/docs/cut.asset", std::ios::binary) << text;
        {
            AssetFixture f({folder});
            // Object 1 stands complete before the bad byte, yet it is refused as well: a document
            // loads only if all of it parses.
            CHECK(f.Load("docs/cut.asset$1") == nullptr);
            CHECK(f.Load("docs/cut.asset$2") == nullptr);
            CHECK(f.HasErrorContaining("Failed to parse asset file 'assets/docs/cut.asset'"));
        }
        CHECK(system(("rm -rf '" + folder + "'").c_str()) == 0);
    }
}
