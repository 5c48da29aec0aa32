/*
 * Exercises the database's registry of loaded objects: how ids are given out, how objects are
 * found, replaced and removed, and what unloading does. Most tests register objects made in memory
 * under "runtime/" paths, which need no file on disk, while the unload and LoadAll tests read
 * files under "docs/". Each AssetFixture brings its own db, but the unload events are static
 * members of AssetDatabase, so subscriptions are shared beyond one fixture.
 */
#include "AssetTestSupport.h"

#include "KEngine/Scene.h"

using PathDescriptor = AssetDatabase::PathDescriptor;

// Casts to the base pointer, so the result can be passed as it is to the registry calls and
// compared with what they return.
static tinystl::shared_ptr<Object> NewObject()
{
    return tinystl::static_pointer_cast<Object>(tinystl::make_shared<AssetTestObject>());
}

TEST_CASE("Run-time objects get their type name, then numbers past every numeric id")
{
    struct Case
    {
        const char* existingId;
        const char* expectedSecond;
    };
    // The second object finds its type name taken and gets a number: one past the highest numeric
    // id, or 0 if there is none. "12abc" counts as 12 and gives 13. "-3" does not pull the
    // numbering below 0, and "99999999999", too large for 32 bits, is left out of the count.
    const Case cases[] = {{nullptr, "0"}, {"7", "8"}, {"-3", "0"}, {"12abc", "13"}, {"99999999999", "0"}};
    for (const Case& c : cases)
    {
        AssetFixture f;
        const ke::string_view file("runtime/generated.asset");
        if (c.existingId)
            f.db.AddObjectToAsset(PathDescriptor(file, ke::string_view(c.existingId)), NewObject());
        CHECK(Str(f.db.AddRuntimeObject(file, NewObject())) == "AssetTestObject");
        CHECK(Str(f.db.AddRuntimeObject(file, NewObject())) == c.expectedSecond);
    }
}

TEST_CASE("Lookups by id, by type and by raw pointer, removal")
{
    AssetFixture f;
    const ke::string_view file("runtime/mixed.asset");
    auto component = tinystl::static_pointer_cast<Object>(tinystl::make_shared<AssetTestComponent>());
    auto object = NewObject();
    // The order matters: the component is registered first, so a lookup without id or type returns
    // it, while a lookup for AssetTestObject has to pass over it.
    f.db.AddRuntimeObject(file, component);
    f.db.AddRuntimeObject(file, object);
    CHECK(f.db.GetLoaded(PathDescriptor(file), AssetTestObject::TypeOf()) == object);
    CHECK(f.db.GetLoaded(PathDescriptor(file), nullptr) == component);
    CHECK(f.db.GetLoaded(PathDescriptor(file), Scene::TypeOf()) == nullptr);
    // The id exists but its object has another type, so the lookup gives null and does not fall
    // back to a fitting object.
    CHECK(f.db.GetLoaded(PathDescriptor(file, ke::string_view("AssetTestComponent")), AssetTestObject::TypeOf()) == nullptr);
    CHECK(f.db.FindSharedPtrFromRaw(object.get()) == object);
    // Removal returns the id the object had. A second removal finds nothing and returns an empty
    // string.
    CHECK(Str(f.db.RemoveObjectFromAsset(object)) == "AssetTestObject");
    CHECK(f.db.GetAssetUID(object).empty());
    CHECK(f.db.FindSharedPtrFromRaw(object.get()) == nullptr);
    CHECK(f.db.RemoveObjectFromAsset(object).empty());
    // A file registered at run time is never read from disk.
    CHECK(f.db.Load(ke::string_view("runtime/mixed.asset$nothing"), nullptr) == nullptr);
    CHECK_FALSE(f.HasErrorContaining("Asset file not found"));
}

TEST_CASE("Replacing a registered object frees its old path")
{
    AssetFixture f;
    const PathDescriptor uid(ke::string_view("runtime/replace.asset$1"));
    auto first = NewObject();
    auto second = NewObject();
    f.db.AddObjectToAsset(uid, first);
    f.db.AddObjectToAsset(uid, second);
    CHECK(f.db.GetAssetUID(first).empty());
    CHECK(Str(f.db.GetAssetUID(second)) == "runtime/replace.asset$1");
}

TEST_CASE("UnloadAll fires its events in order, without the reload during Term")
{
    // Declared outside the inner scope because the subscribed lambdas hold it by reference and one
    // still fires while the fixture is destroyed.
    std::vector<std::string> events;
    {
        AssetFixture f;
        AssetDatabase::onBeforeUnloaded.Subscribe([&events](AssetDatabase*) { events.push_back("before"); });
        AssetDatabase::onLoadPersistentAssetsRequest.Subscribe([&events](AssetDatabase*) { events.push_back("persistent"); });
        auto object = f.Load("docs/other.asset$o1");
        REQUIRE(object);
        f.db.UnloadAll();
        CHECK(events == std::vector<std::string>{"before", "persistent"});
        CHECK(f.db.GetAssetUID(object).empty());
        // Forgets the explicit UnloadAll, so the check after the scope sees only what the
        // fixture's destruction fires: "before", without the request for persistent assets.
        events.clear();
    }
    CHECK(events == std::vector<std::string>{"before"});
    // The events outlive the fixture, so a leftover subscriber would be called by later tests with
    // a reference to a dead vector.
    CHECK(AssetDatabase::onBeforeUnloaded.GetSubscribersCount() == 0);
    CHECK(AssetDatabase::onLoadPersistentAssetsRequest.GetSubscribersCount() == 0);
}

TEST_CASE("LoadAll gives every object of a file that fits the type")
{
    AssetFixture f;
    CHECK(f.db.LoadAll(ke::string_view("docs/refs.asset"), AssetTestObject::TypeOf()).size() == 3);
    // A type that no object fits and a file that does not exist both give an empty list.
    CHECK(f.db.LoadAll(ke::string_view("docs/refs.asset"), Scene::TypeOf()).empty());
    CHECK(f.db.LoadAll(ke::string_view("docs/nowhere.asset"), nullptr).empty());
    // The file is named the same with backslashes or with an object id after it.
    CHECK(f.db.LoadAll(ke::string_view("docs\\refs.asset"), AssetTestObject::TypeOf()).size() == 3);
    CHECK(f.db.LoadAll(ke::string_view("docs/refs.asset$1"), AssetTestObject::TypeOf()).size() == 3);
}
