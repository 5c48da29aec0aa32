/*
 * Tests how the database reaches files: configured mounts, folder listings, whole-file reads, SDL
 * streams and the importer handle. Tests of configured mounts use ScratchConfig, which moves the
 * process into a temporary folder and initializes Config there before the database's Init mounts
 * what the configuration lists. The other tests mostly use AssetFixture, which mounts "tree"
 * relative to the current directory. The working directory is shared by the process, so
 * ScratchConfig has to restore it for the tests that follow.
 */
#include "AssetTestSupport.h"

#include <SDL.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <fstream>
#include "KEngine/Config.h"

namespace
{
    std::string CurrentDir()
    {
        // With a null second argument realpath allocates the result, so it is copied into a string
        // and then freed.
        char* cwd = realpath(".", nullptr);
        std::string dir(cwd);
        free(cwd);
        return dir;
    }

    bool IsDirectory(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    // A scratch working directory with a configuration file; restored and removed afterwards.
    struct ScratchConfig
    {
        // Initialized before the constructor body runs, so it holds the directory from before
        // chdir.
        std::string sourceDir = CurrentDir();
        std::string scratch;
        Config config;

        explicit ScratchConfig(const std::string& configText)
        {
            // mkdtemp writes the chosen name over the X characters, so this has to be a writable
            // array and not a pointer to a literal.
            char pattern[] = "/tmp/kelmir-assets-XXXXXX";
            scratch = mkdtemp(pattern);
            // The relative paths below, and those inside the configuration, resolve against the
            // scratch folder from here on.
            REQUIRE(chdir(scratch.c_str()) == 0);
            mkdir("game.data", 0755);
            mkdir("game.data/docs", 0755);
            std::ofstream("game.data/docs/local.asset") << "AssetTestObject$1:\n  name: local\n";
            // The temporary stream is closed at the end of the statement, so the text is on disk
            // before config.Init runs.
            std::ofstream("config.yaml") << configText;
            const char* argv[] = {"assets-tests", "--settings_path", "", "--setcfg", "enableSettingsSave", "false"};
            config.Init(6, argv);
        }
        ~ScratchConfig()
        {
            config.Term();
            // Leaves the folder before deleting it, so that the process is not left in a directory
            // that no longer exists.
            REQUIRE(chdir(sourceDir.c_str()) == 0);
            const std::string command = "rm -rf '" + scratch + "'";
            CHECK(system(command.c_str()) == 0);
        }
        // Returns the last path component: "/tmp/kelmir-assets-abc" gives "kelmir-assets-abc".
        std::string Name() const { return scratch.substr(scratch.rfind('/') + 1); }
    };

    std::string NameOf(AssetDatabase& db, const char* path)
    {
        auto object = tinystl::static_pointer_cast<AssetTestObject>(db.Load(ke::string_view(path), AssetTestObject::TypeOf()));
        return object ? Str(object->name) : std::string("<none>");
    }
}

TEST_CASE("Configured mounts: later entries hide earlier ones, archives and folders with dots")
{
    EnsureTypesRegistered();
    // Taken before ScratchConfig changes directory; the fixture folders need absolute paths to be
    // found from the scratch folder.
    const std::string src = CurrentDir();
    char pattern[] = "/tmp/kelmir-assets-XXXXXX";
    const std::string probe = mkdtemp(pattern);
    rmdir(probe.c_str());
    const std::string name = probe.substr(probe.rfind('/') + 1);
    ScratchConfig setup("mountAssets:\n  - " + src + "/tree\n  - " + src + "/overlay\n  - " + src + "/dotted.dir\n  - " + src +
                        "/packed.zip\n  - game.data\nmountLibraries:\n  - library\n");
    CaptureSink log;
    {
        // The inner scope ends the database while the scratch folder and its configuration still
        // exist.
        AssetDatabase db;
        REQUIRE(db.Init());
        CHECK(NameOf(db, "docs/a.asset$a") == "a");
        // The archive, mounted last of the three, hides the overlay, which hides the tree.
        CHECK(NameOf(db, "docs/other.asset$o1") == "zipother");
        CHECK(NameOf(db, "docs/zipped.asset$1") == "zipped");
        CHECK(NameOf(db, "docs/dotted.asset$1") == "dotted");
        CHECK(NameOf(db, "docs/local.asset$1") == "local");
        // No AssetFixture does this here, and docs/a.asset and docs/b.asset refer to each other,
        // so their objects would keep each other alive.
        BreakTestCycles(db);
        db.Term();
    }
    CHECK(IsDirectory(setup.scratch + "/library"));
    for (const auto& message : log.messages)
        CHECK_FALSE(message.text.find("Failed to mount") != std::string::npos);
}

TEST_CASE("A folder mounted through a relative path that climbs out of the working directory")
{
    EnsureTypesRegistered();
    ScratchConfig first("{}\n");
    const std::string relative = "../" + first.Name() + "/game.data";
    std::ofstream("config.yaml") << "mountAssets: [" << relative << "]\nmountLibraries: [cache]\n";
    // The relative path contains the scratch folder's random name, known only after construction.
    // The file is therefore rewritten and Config is shut down and initialized again to read it.
    first.config.Term();
    const char* argv[] = {"assets-tests", "--settings_path", "", "--setcfg", "enableSettingsSave", "false"};
    first.config.Init(6, argv);
    CaptureSink log;
    // Declared after the scratch configuration, so it is destroyed first, before the folder is
    // removed.
    AssetDatabase db;
    REQUIRE(db.Init());
    CHECK(NameOf(db, "docs/local.asset$1") == "local");
    // Only a folder named "library" is created.
    CHECK_FALSE(IsDirectory(first.scratch + "/cache"));
    db.Term();
}

TEST_CASE("No configured mounts: Init succeeds and nothing is found")
{
    EnsureTypesRegistered();
    CaptureSink log;
    AssetDatabase db;
    REQUIRE(db.Init());
    CHECK(db.Load(ke::string_view("docs/a.asset"), nullptr) == nullptr);
    db.Term();
}

TEST_CASE("Listing, folders, modification times and whole-file reads")
{
    AssetFixture f;
    auto all = f.db.GetAllAssetFilePathsInAssetsFolder(ke::string_view("resources"), true, true);
    auto slash = f.db.GetAllAssetFilePathsInAssetsFolder(ke::string_view("resources/"), true, true);
    std::vector<std::string> listed;
    for (const ke::string& entry : all)
        listed.push_back(Str(entry));
    std::vector<std::string> listedWithSlash;
    for (const ke::string& entry : slash)
        listedWithSlash.push_back(Str(entry));
    // Compares order as well as content, so a trailing slash may change neither.
    CHECK(listed == listedWithSlash);
    // Gives the index of an entry, or the list's size when it is absent, which is why presence is
    // tested as "less than size".
    auto position = [&listed](const std::string& entry) { return std::find(listed.begin(), listed.end(), entry) - listed.begin(); };
    REQUIRE(position("resources/sub") < long(listed.size()));
    // A folder has to be listed before what it contains.
    CHECK(position("resources/sub") < position("resources/sub/deep.asset"));
    CHECK(position("resources/settings.asset") < long(listed.size()));
    CHECK(f.db.GetAllAssetFilePathsInAssetsFolder(ke::string_view("resources"), false, false).size() == 1);
    CHECK(f.db.GetAllAssetFilePathsInAssetsFolder(ke::string_view("resources"), true, false).size() == 2);
    CHECK(f.db.IsFolder(ke::string_view("resources/sub")));
    CHECK_FALSE(f.db.IsFolder(ke::string_view("resources/settings.asset")));

    CHECK(f.db.GetLastModificationTime(ke::string_view("docs/a.asset")) > 0);
    CHECK(f.db.GetLastModificationTime(ke::string_view("docs/never.asset")) == 0);

    ke::vector<unsigned char> buffer;
    // The leftover byte shows that reading an empty file clears the buffer; an untouched buffer
    // would still have size 1.
    buffer.push_back(1);
    // ReadBinary takes the full virtual path with the "assets" mount point, while the calls above
    // take paths relative to it.
    REQUIRE(f.db.ReadBinary(ke::string_view("assets/docs/empty.asset"), buffer));
    CHECK(buffer.empty());
    REQUIRE(f.db.ReadBinary(ke::string_view("assets/misc/x.xyz"), buffer));
    CHECK(std::string(buffer.begin(), buffer.end()) == "binary\n");
    CHECK_FALSE(f.db.ReadBinary(ke::string_view("assets/misc/none"), buffer));
    // The same file was read two lines earlier through its plain path, so what is refused here is
    // the ".." segment.
    CHECK_FALSE(f.db.ReadBinary(ke::string_view("assets/../tree/misc/x.xyz"), buffer));
}

TEST_CASE("Streams over the virtual file system seek, read and report their errors")
{
    AssetFixture f;
    AssetDatabase_BinaryImporterHandle handle(&f.db, ke::string_view("misc/x.xyz"));
    SDL_RWops* stream = handle.ReadAssetAsRWops();
    REQUIRE(stream);
    // The file holds "binary\n", 7 bytes; the offsets below count from that.
    CHECK(SDL_RWsize(stream) == 7);
    CHECK(SDL_RWseek(stream, 2, RW_SEEK_SET) == 2);
    CHECK(SDL_RWseek(stream, 0, RW_SEEK_CUR) == 2);
    // From offset 2 this would land on -8. The seek fails and the position has to stay at 2.
    CHECK(SDL_RWseek(stream, -10, RW_SEEK_CUR) == -1);
    CHECK(std::string(SDL_GetError()) == "Attempt to seek past start of file.");
    CHECK(SDL_RWtell(stream) == 2);
    char text[16] = {};
    // Asks for 16 bytes with only 7 - 2 = 5 left, so the read comes back short. The zeroed array
    // terminates the text for the comparison after it.
    CHECK(SDL_RWread(stream, text, 1, sizeof(text)) == 5);
    CHECK(std::string(text) == "nary\n");
    CHECK(SDL_RWseek(stream, -1, RW_SEEK_END) == 6);
    CHECK(SDL_RWclose(stream) == 0);
    CHECK(AssetDatabase_BinaryImporterHandle(&f.db, ke::string_view("misc/none")).ReadAssetAsRWops() == nullptr);
    CHECK(PHYSFSRWOPS_makeRWops(nullptr) == nullptr);
    CHECK(std::string(SDL_GetError()) == "NULL pointer passed to PHYSFSRWOPS_makeRWops().");
}

TEST_CASE("Importer handles: paths, option files, registration and logging")
{
    AssetFixture f;
    AssetDatabase_BinaryImporterHandle handle(&f.db, ke::string_view("models/crate.glb"));
    CHECK(Str(handle.GetLibraryPathFromId(ke::string_view("MeshAsset"))) == "library/models/crate.glb/MeshAsset");
    CHECK(Str(handle.GetAssetFileName()) == "crate.glb");
    CHECK(Str(handle.GetFileExtension()) == "glb");
    CHECK(Str(handle.GetLibrarySystemPathFromId(ke::string_view("MeshAsset"))) == "library/models/crate.glb/MeshAsset");
    CHECK(Str(handle.GetAssetSystemFilePath()) == "assets/models/crate.glb");
    CHECK_FALSE(handle.ConvertionAllowed());
    // Start at 1 so that the zeros checked below must have been written by the call.
    uint64_t assetTime = 1, metaTime = 1;
    handle.GetLastModificationTime(assetTime, metaTime);
    CHECK(assetTime == 0);
    CHECK(metaTime == 0);

    auto first = handle.AddAssetNewToLoaded<AssetTestObject>(ke::string_view("obj"));
    first->value = 5;
    // Adding an id that exists returns the same object, reset to its defaults: the value 5 set
    // above is 0 again. Pointers handed out earlier stay valid but lose their contents.
    auto again = handle.AddAssetNewToLoaded<AssetTestObject>(ke::string_view("obj"));
    CHECK(again == first);
    CHECK(first->value == 0);
    // The id exists with another type, so the typed lookup gives null instead of a wrongly cast
    // object.
    CHECK(handle.GetLoaded<AssetTestComponent>(ke::string_view("obj")) == nullptr);
    CHECK(handle.RemoveObjectFromAsset(first));
    // The first removal took the object out, so the second finds nothing and reports false.
    CHECK_FALSE(handle.RemoveObjectFromAsset(first));

    // An option file beside an asset, read through its first key of the wanted type.
    AssetDatabase_BinaryImporterHandle settings(&f.db, ke::string_view("resources/settings"));
    AssetTestObject meta;
    // The extension is appended to the handle's path: "resources/settings" with "asset" reads
    // resources/settings.asset.
    CHECK(settings.ReadMeta(false, &meta, AssetTestObject::TypeOf(), ke::string_view("asset")));
    CHECK(meta.value == 60);
    CHECK_FALSE(settings.ReadMeta(false, &meta, AssetTestComponent::TypeOf(), ke::string_view("asset")));
    CHECK_FALSE(settings.ReadMeta(true, &meta, AssetTestObject::TypeOf(), ke::string_view("meta")));

    handle.Log(ke::string_view("Importing..."));
    CHECK(f.Count(LogLevel::Log, "Importing... (while importing models/crate.glb)") == 1);
}
