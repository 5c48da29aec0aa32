/*
 * Exercises the database calls that tools rely on: tool paths, renderer targets, file times, the
 * filtered object listing and re-deserialization after an edit. Each test builds its own
 * AssetFixture over the "tree" folder, so edits and runtime objects stay within one test. The last
 * test changes a document's YAML tree in memory through SetName, then calls ReDeserialize and
 * checks that objects loaded earlier were updated in place.
 */
#include "AssetTestSupport.h"

#include <algorithm>
#include "KEngine/StringsStorage.h"

namespace
{
    bool Contains(const ke::vector<ke::string>& list, const char* text)
    {
        return std::find(list.begin(), list.end(), ke::string(text)) != list.end();
    }

    // Changes the YAML tree only; loaded objects keep the old name until ReDeserialize runs. The
    // key is the whole top-level key, such as "AssetTestObject$base", not just the id after the
    // "$".
    void SetName(AssetDatabase& db, const char* file, const char* key, const char* name)
    {
        tinystl::shared_ptr<kyaml::Tree> tree = db.GetOriginalSerializedAsset(ke::string_view(file));
        REQUIRE(tree);
        kyaml::NodeRef node = tree->Root().Find(key);
        REQUIRE(node.Valid());
        node.Find("name").SetValString(name);
    }
}

TEST_CASE("Tool paths")
{
    AssetFixture f;
    // A bare name gets ".exe", a name with an extension keeps it, and a ".py" script is looked up
    // outside the platform folder.
    const char* cases[][2] = {{"shaderc", "engine/tools/x86_windows/shaderc.exe"},
                              {"texturec.exe", "engine/tools/x86_windows/texturec.exe"},
                              {"plugin.dll", "engine/tools/x86_windows/plugin.dll"},
                              {"convert.py", "engine/tools/convert.py"}};
    for (const auto& c : cases)
        CHECK(Str(f.db.GetToolPath(ke::string_view(c[0]))) == c[1]);
}

TEST_CASE("The main renderer type replaces the target list, edits override file times")
{
    AssetFixture f;
    f.db.config.targetRendererTypes.push_back(3);
    f.db.SetMainRendererType(8);
    REQUIRE(f.db.config.targetRendererTypes.size() == 1);
    CHECK(f.db.config.targetRendererTypes[0] == 8);

    const ke::string_view path = StringsStorage::GetView(ke::string_view("docs/never.asset"));
    CHECK(f.db.GetLastModificationTime(path) == 0);
    f.db.OnFileEdited(path);
    CHECK(f.db.GetLastModificationTime(path) > 0);
}

TEST_CASE("The listing finds objects by type and by any part of their full path")
{
    AssetFixture f;
    AssetDatabase::SearchFilter byText;
    // The differing case and the "$" are deliberate: "OTHER.asset$O" has to match
    // "docs/other.asset$o1", so the filter ignores case and reaches past the file name into the
    // object id.
    byText.fileNameMustContain = "OTHER.asset$O";
    const auto found = f.db.FindAllAssetFullPaths(byText);
    CHECK(Contains(found, "docs/other.asset$o1"));
    CHECK(Contains(found, "docs/other.asset$o2"));
    CHECK_FALSE(Contains(found, "docs/refs.asset$1"));

    AssetDatabase::SearchFilter any;
    const auto all = f.db.FindAllAssetFullPaths(any);
    CHECK(Contains(all, "docs/refs.asset$AssetTestObject"));
    // With no type filter the listing includes even an entry whose type is unknown; the component
    // filter below drops it.
    CHECK(Contains(all, "docs/unknown_type.asset$1"));

    AssetDatabase::SearchFilter components;
    components.type = AssetTestComponent::TypeOf();
    const auto typed = f.db.FindAllAssetFullPaths(components);
    CHECK(Contains(typed, "prefabs/base.asset$c1"));
    CHECK_FALSE(Contains(typed, "docs/unknown_type.asset$1"));
    CHECK_FALSE(Contains(typed, "docs/refs.asset$1"));

    // Registering an object makes the listing rebuild with it.
    f.db.AddRuntimeObject(ke::string_view("runtime/listed.asset"), tinystl::make_shared<AssetTestComponent>());
    // The path given at registration has no id, so the type name serves as one after the "$".
    CHECK(Contains(f.db.FindAllAssetFullPaths(components), "runtime/listed.asset$AssetTestComponent"));
}

TEST_CASE("Re-deserializing an edited document updates its objects and the objects derived from them")
{
    AssetFixture f;
    // Both objects are held from before the edit, so the later pointer comparisons prove that they
    // were updated and not replaced.
    auto base = f.Load("docs/base.asset$base");
    auto derived = f.Load("docs/derived.asset$d");
    REQUIRE(base);
    REQUIRE(derived);
    CHECK(Str(derived->name) == "base");

    SetName(f.db, "docs/base.asset", "AssetTestObject$base", "edited");
    f.db.ReDeserialize(ke::string_view("docs/base.asset"));
    CHECK(f.Load("docs/base.asset$base") == base);
    CHECK(Str(base->name) == "edited");
    CHECK(base->value == 10);
    CHECK(f.Load("docs/derived.asset$d") == derived);
    CHECK(Str(derived->name) == "edited");
    // The derived object sets its own value, 20 against the base's 10, so only the inherited name
    // follows the edit.
    CHECK(derived->value == 20);
    int redeserialized = 0;
    for (const auto& message : f.log.messages)
        redeserialized += message.text.rfind("Redeserialized 'docs/", 0) == 0 ? 1 : 0;
    // The edited file, then the file derived from it.
    CHECK(redeserialized == 2);
    // The empty part matches any error message, so this requires that none was logged.
    CHECK_FALSE(f.HasErrorContaining(""));
    // A file the database does not hold is left alone.
    f.db.ReDeserializeInternal(ke::string_view("docs/never_loaded.asset"));
}
