/*
 * Checks how asset paths are taken apart, cleaned and converted, mostly through tables of input
 * and expected output. The first tests need no database: they build descriptors, run the backslash
 * clean-up and the allow check on plain strings, and ask static helpers for names and extensions.
 * The later ones create an AssetFixture, whose db maps between paths under the assets mount,
 * library paths and absolute system paths. Those expectations are built from the current working
 * directory, so they depend on where the tests are started.
 */
#include "AssetTestSupport.h"

using PathDescriptor = AssetDatabase::PathDescriptor;

TEST_CASE("Path descriptors split at the last $ and share interned text")
{
    // Each full string is parsed once, and both halves are compared. Only the last $ separates, so
    // "a$b$c" gives path "a$b" and id "c". Without a $ the id is empty, and with a leading one the
    // path is.
    struct Case
    {
        const char* full;
        const char* path;
        const char* id;
    };
    const Case cases[] = {
        {"scenes/a.asset$3", "scenes/a.asset", "3"},
        {"a$b$c", "a$b", "c"},
        {"scenes/a.asset", "scenes/a.asset", ""},
        {"dir\\x.asset$1", "dir/x.asset", "1"},
        {"p.asset$holder/5", "p.asset", "holder/5"},
        {"$7", "", "7"},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        const PathDescriptor d{ke::string_view(c.full)};
        CHECK(Str(d.assetPath) == c.path);
        CHECK(Str(d.assetId) == c.id);
    }
    // An empty id must not leave a trailing $ on the joined path.
    CHECK(Str(PathDescriptor(ke::string_view("scenes/a.asset"), ke::string_view()).assetFullPath) == "scenes/a.asset");
    CHECK(Str(PathDescriptor(ke::string_view("scenes/a.asset"), ke::string_view("9")).assetFullPath) == "scenes/a.asset$9");
    const PathDescriptor x{ke::string_view("same/path.asset$1")};
    const PathDescriptor y{ke::string_view("same/path.asset"), ke::string_view("1")};
    // Compares addresses, not characters: both ways of building the same full path must end at one
    // stored string.
    CHECK(x.assetFullPath.data() == y.assetFullPath.data());
    // Works on a copy, since the setters change the descriptor. Each must rebuild the full path
    // and keep the other half, so the new id "2" is still there after the path is changed.
    PathDescriptor z = x;
    z.SetAssetId(ke::string_view("2"));
    CHECK(Str(z.assetFullPath) == "same/path.asset$2");
    z.SetAssetPath(ke::string_view("other.asset"));
    CHECK(Str(z.assetFullPath) == "other.asset$2");
}

TEST_CASE("Paths are normalised, paths that leave their mount are refused")
{
    CaptureSink log;
    struct Case
    {
        const char* in;
        const char* out;
        bool allowed;
    };
    // A ".." removes the folder before it, and what cannot be removed stays in front: in
    // "a/../../b" the first ".." cancels "a" and the second remains, giving "../b", which is
    // refused. Absolute paths and doubled slashes come through the clean-up unchanged and are
    // refused by the check instead. The empty path is allowed.
    const Case cases[] = {
        {"a\\b\\c", "a/b/c", true},
        {"a/b/../c", "a/c", true},
        {"a/../../b", "../b", false},
        {"../a", "../a", false},
        {"../../b", "../../b", false},
        {"a/../../../b", "../../b", false},
        {"a/./b", "a/./b", true},
        {"a/../b/", "b", true},
        {"/abs/file.asset", "/abs/file.asset", false},
        {"a//b", "a//b", false},
        {"", "", true},
    };
    for (const Case& c : cases)
    {
        ke::string path(c.in);
        // Edits the string in place, so the allow check below sees the cleaned form and not c.in.
        SanitizeBackslashes(path);
        CHECK(Str(path) == c.out);
        CHECK(IsAssetPathAllowed(ke::string_view(path.c_str(), path.size())) == c.allowed);
    }
    // Counts exact matches. Other refused rows name other paths, so one refusal of "../a" must log
    // exactly one such message.
    int illegal = 0;
    for (const auto& message : log.messages)
        illegal += message.text == "Illegal path requested '../a'" ? 1 : 0;
    CHECK(illegal == 1);
}

TEST_CASE("File names and extensions")
{
    struct Case
    {
        const char* path;
        const char* name;
        const char* extension;
    };
    // A trailing slash means an empty file name, and only the part after the last dot counts as
    // extension, so "x.tar.gz" gives "gz".
    const Case cases[] = {
        {"a/b/c.png", "c.png", "png"},
        {"c.png", "c.png", "png"},
        {"a/b/", "", ""},
        {"a/b/c", "c", ""},
        {"x.tar.gz", "x.tar.gz", "gz"},
        // A dot in a folder name is not the file's extension.
        {"../assets", "assets", ""},
        {"data.v2/file", "file", ""},
    };
    for (const Case& c : cases)
    {
        CHECK(Str(AssetDatabase::GetFileName(ke::string_view(c.path))) == c.name);
        CHECK(Str(AssetDatabase::GetFileExtension(ke::string_view(c.path))) == c.extension);
    }
}

TEST_CASE("Conversions between asset, mounted, library and system paths")
{
    AssetFixture f;
    CHECK(Str(f.db.GetLibraryPathFromId(ke::string_view("textures/wall.png"), ke::string_view("texture"))) == "library/textures/wall.png/texture");
    CHECK(Str(f.db.MountedPathToAssetFilePath(ke::string_view("assets/a.png"))) == "a.png");
    // A path outside the assets mount yields an empty result and is not passed through unchanged.
    CHECK(Str(f.db.MountedPathToAssetFilePath(ke::string_view("a.png"))).empty());
    CHECK(Str(f.db.MountedPathToAssetFilePath(ke::string_view("library/x"))).empty());
    CHECK(Str(f.db.AssetFilePathToMountedPath(ke::string_view("a.png"))) == "assets/a.png");

    // With a null second argument realpath allocates its result, which the caller must release
    // with free once it is copied into a string.
    char* cwd = realpath(".", nullptr);
    const std::string tree = std::string(cwd) + "/tree";
    free(cwd);
    CHECK(Str(f.db.AssetFilePathToSystemPath(ke::string_view("docs/a.asset"))) == tree + "/docs/a.asset");
    // A file that is not on disk falls back to its mounted name until a system path is registered
    // for it, after which the same query returns the registered one.
    CHECK(Str(f.db.AssetFilePathToSystemPath(ke::string_view("docs/missing.asset"))) == "assets/docs/missing.asset");
    f.db.SetNonExistingAssetSystemPath(ke::string_view("docs/missing.asset"), ke::string_view("/tmp/missing.asset"));
    CHECK(Str(f.db.AssetFilePathToSystemPath(ke::string_view("docs/missing.asset"))) == "/tmp/missing.asset");
    CHECK(Str(f.db.LibraryFilePathToSystemPath(ke::string_view("a.png/texture"))) == "library/a.png/texture");
    CHECK(Str(f.db.SystemPathToAssetFileName(ke::string_view((tree + "/docs/a.asset").c_str()))) == "docs/a.asset");
}

TEST_CASE("A mounted source is a prefix of a system path only up to a separator")
{
    char* cwd = realpath(".", nullptr);
    const std::string base(cwd);
    free(cwd);
    // Later mounts are searched first, so one of the two orders puts "tree" before its sibling "tree2".
    const std::vector<std::vector<std::string>> mountOrders = {{"tree", "tree2"}, {"tree2", "tree"}};
    for (const std::vector<std::string>& mounts : mountOrders)
    {
        AssetFixture f(mounts);
        // "tree" must not claim files of its sibling "tree2".
        CHECK(Str(f.db.SystemPathToAssetFileName(ke::string_view((base + "/tree2/docs/t2.asset").c_str()))) == "docs/t2.asset");
        CHECK(Str(f.db.SystemPathToAssetFileName(ke::string_view((base + "/tree/docs/a.asset").c_str()))) == "docs/a.asset");
    }
}
