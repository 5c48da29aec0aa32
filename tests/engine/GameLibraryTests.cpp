/*
 * Runs whole engine lives over small config files and checks which game libraries end up open, in
 * what order, and what the log says about the rest. Libraries come either from shared objects on
 * disk or from factories registered in the static storage. Each test creates a ScratchDir first,
 * because the config file is written to the current directory and holds for one engine life.
 */
#include "KEngine/Engine.h"
#include "KEngine/GameLibrariesManager.h"
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Reflect.h"

#include "EngineTestSupport.h"
#include "TestSupport.h"

#include <SDL.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>

namespace
{
    // Counts factory calls over the whole process, so a test resets it before relying on it.
    int staticLibraryCreations = 0;

    class TestStaticLibrary : public GameLibrary
    {
    public:
        GameLibraryStaticStorage& GetStaticStorage() override { return GameLibraryStaticStorage::Get(); }
    };

    struct TestStaticLibraryRegistrator
    {
        // Runs during static initialization through the object declared below, so both names are
        // registered before a test starts an engine.
        TestStaticLibraryRegistrator()
        {
            GameLibraryStaticStorage::Get().AddStaticLibrary("TestStaticLib", [] {
                staticLibraryCreations++;
                return static_cast<GameLibrary*>(new TestStaticLibrary());
            });
            // A factory that yields no library, for checking that its name is left out of the
            // opened ones.
            GameLibraryStaticStorage::Get().AddStaticLibrary("TestNullLib", [] { return static_cast<GameLibrary*>(nullptr); });
        }
    } testStaticLibraryRegistrator;

    // The downcast reaches the registrators and type information kept by the implementation.
    GameLibraryStaticStorageImpl& EngineStorage()
    {
        return static_cast<GameLibraryStaticStorageImpl&>(GameLibraryStaticStorage::Get());
    }

    ke::vector<ke::string> OpenedLibraries()
    {
        ke::vector<ke::string> names;
        for (const GameLibrariesManager::LibraryHandle& handle : GameLibrariesManager::Get()->GetLibraries())
        {
            names.push_back(handle.name);
        }
        return names;
    }

    // Ends each name with a semicolon, so one string comparison covers order, count and
    // duplicates.
    std::string Names(const ke::vector<ke::string>& names)
    {
        std::string text;
        for (const ke::string& name : names)
        {
            text += std::string(name.c_str()) + ";";
        }
        return text;
    }

    // A headless engine over the given config.yaml, with check run while it is up.
    template <typename Check>
    void WithEngine(const std::string& configText, Check check)
    {
        // The path is relative: the caller needs a live ScratchDir, and the file has to exist
        // before Initialize.
        ScratchDir::WriteFile("config.yaml", configText);
        const char* argv[] = {"engine-tests", "headless=true"};
        Engine engine;
        REQUIRE(engine.Initialize(2, argv));
        // Runs before Terminate, while the manager and its library handles can still be looked at.
        check();
        engine.Terminate();
    }
}

TEST_CASE("A dynamic game library is loaded, merged into the engine's registry and taken out again")
{
    ScratchDir scratch;
    LogCapture log;
    // Taken before the engine starts, so the test measures the change and not an absolute count.
    size_t registratorsBefore = EngineStorage().systemRegistrators.size();
    WithEngine(std::string("libraries: [TestGameLib]\nlibrariesRoot: ") + KELMIR_TEST_LIBRARIES_DIR + "\n", [&] {
        CHECK(Names(OpenedLibraries()) == "EngineLib;TestGameLib;");
        // Index 0 is the engine's own library, so the first configured one is at 1.
        const GameLibrariesManager::LibraryHandle& handle = GameLibrariesManager::Get()->GetLibraries()[1];
        CHECK(handle.objectHandle != nullptr);
        CHECK(std::string(handle.libraryPath.c_str()) == std::string(KELMIR_TEST_LIBRARIES_DIR) + "/TestGameLib.so");
        CHECK(EngineStorage().systemRegistrators.size() == registratorsBefore + 1);
        CHECK(EngineStorage().serializationInfoStorage.GetTypeByName(ke::string("TestGameLibType")) != nullptr);
    });
    CHECK(log.Contains("Init TestGameLibSystem"));
    // The log outlives the engine, which is why a line written during shutdown can be checked
    // here.
    CHECK(log.Contains("Term TestGameLibSystem"));
    CHECK(EngineStorage().systemRegistrators.size() == registratorsBefore);
    CHECK(EngineStorage().serializationInfoStorage.GetTypeByName(ke::string("TestGameLibType")) == nullptr);
}

TEST_CASE("Game libraries that cannot be opened are logged and left out")
{
    ScratchDir scratch;
    LogCapture log;
    struct Case
    {
        std::string config;
        std::string message;
    };
    const Case cases[] = {
        {"libraries: [Missing]\nlibrariesRoot: /nonexistent\n", "Failed to load lib 'Missing': 'Failed loading /nonexistent/Missing.so"},
        {"libraries: [../TestGameLib]\n", "Failed to load lib '../TestGameLib': 'a library name must be a plain file name\n'"},
        {"libraries: [sub/TestGameLib]\n", "Failed to load lib 'sub/TestGameLib': 'a library name must be a plain file name\n'"},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.config);
        // Otherwise lines from an earlier case could satisfy this one.
        log.lines.clear();
        WithEngine(c.config, [] { CHECK(Names(OpenedLibraries()) == "EngineLib;"); });
        bool found = false;
        for (const std::string& line : log.lines)
        {
            // Compares the start only, as the loader's own wording may follow the expected text.
            found = found || line.rfind(c.message, 0) == 0;
        }
        CHECK(found);
    }

    SECTION("every loader message is on its own line")
    {
        // The table loop above has already logged failures, so the section starts from an empty
        // log.
        log.lines.clear();
        WithEngine("libraries: [Missing]\nlibrariesRoot: /nonexistent\n", [] {});
        for (const std::string& line : log.lines)
        {
            if (line.rfind("Failed to load lib", 0) == 0)
            {
                // Two newlines stand for two loader messages, and the last newline is directly
                // followed by the closing quote.
                CHECK(std::count(line.begin(), line.end(), '\n') == 2);
                CHECK(line.substr(line.size() - 2) == "\n'");
            }
        }
    }
    SECTION("without a root the executable's folder is searched, then the loader's path")
    {
        log.lines.clear();
        WithEngine("libraries: [NotThere]\n", [] {});
        char* basePath = SDL_GetBasePath();
        // SDL's base path ends with a separator, so the file name is appended as it is. The path
        // is copied here because the buffer is freed on the next line.
        std::string expected = std::string("Failed to load lib 'NotThere': 'Failed loading ") + basePath + "NotThere.so";
        SDL_free(basePath);
        bool found = false;
        for (const std::string& line : log.lines)
        {
            // Both attempts must be in the same log entry: the full path first, then the bare file
            // name on a new line.
            found = found || (line.rfind(expected, 0) == 0 && line.find("\nFailed loading NotThere.so") != std::string::npos);
        }
        CHECK(found);
    }
    SECTION("a FIFO in the library's place is refused without blocking")
    {
        log.lines.clear();
        // Opening a FIFO for reading normally waits for a writer, so a loader that simply opened
        // it would hang the test.
        REQUIRE(mkfifo("Pipe.so", 0600) == 0);
        WithEngine("libraries: [Pipe]\nlibrariesRoot: " + scratch.path + "\n",
                   [] { CHECK(Names(OpenedLibraries()) == "EngineLib;"); });
        const std::string expected = "Failed to load lib 'Pipe': '" + scratch.path + "/Pipe.so: not a file\n";
        bool found = false;
        for (const std::string& line : log.lines)
            found = found || line.rfind(expected, 0) == 0;
        CHECK(found);
    }
    SECTION("a file without the library entry is skipped without a message")
    {
        log.lines.clear();
        WithEngine(std::string("libraries: [TestNoEntryLib]\nlibrariesRoot: ") + KELMIR_TEST_LIBRARIES_DIR + "\n",
                   [] { CHECK(Names(OpenedLibraries()) == "EngineLib;"); });
        for (const std::string& line : log.lines)
        {
            // The library is absent from the opened ones, yet no failure may be logged for it.
            CHECK(line.rfind("Failed to load lib", 0) != 0);
        }
    }
}

TEST_CASE("A statically registered library opens without the file system")
{
    ScratchDir scratch;
    staticLibraryCreations = 0;
    // A file of the same name that could not be loaded: the library opening anyway shows that the
    // registered factory is used.
    ScratchDir::WriteFile("TestStaticLib.so", "not a library");
    WithEngine("libraries: [TestStaticLib, TestNullLib, TestStaticLib]\nlibrariesRoot: .\n", [] {
        CHECK(Names(OpenedLibraries()) == "EngineLib;TestStaticLib;TestStaticLib;");
        CHECK(GameLibrariesManager::Get()->GetLibraries()[1].library->isStaticLibrary);
        CHECK_FALSE(GameLibrariesManager::Get()->GetLibraries()[0].library->isStaticLibrary);
    });
    // The name is listed twice and each entry creates its own instance. TestNullLib has a separate
    // factory that does not count.
    CHECK(staticLibraryCreations == 2);
}
