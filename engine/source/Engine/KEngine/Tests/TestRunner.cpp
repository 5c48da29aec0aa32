// The built-in suite's Catch2 session. This file holds Catch2's implementation for the executable;
// the project's test executables get theirs from their own test main.
#define CATCH_CONFIG_RUNNER
#include "KEngine/Tests/TestRunner.h"

#include "KEngine/Engine.h"
#include "KEngine/Logging.h"
#include "KEngine/Tests/BenchmarkRun.h"
#include "KEngine/Tests/TestHarness.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace
{
    constexpr const char* libraryFolder = "library";

    // A "library" that was in the working directory before the suite ran is not the suite's:
    // perhaps a real cache or a user's folder. Only one that appeared later is removed.
    bool libraryFolderPredatesSuite = false;

    bool IsFrameworkOption(const char* arg)
    {
        return strcmp(arg, "--break") == 0 || strcmp(arg, "--list-tests") == 0 || strcmp(arg, "--list-reporters") == 0;
    }

    // Between engine lives no engine logger is installed; this one prints meanwhile.
    class HarnessLogScope
    {
    public:
        HarnessLogScope()
        {
            if (logHandlers.empty())
            {
                logHandlers.push_back(&logger);
                installed = true;
            }
        }
        ~HarnessLogScope()
        {
            for (size_t i = 0; installed && i < logHandlers.size(); i++)
            {
                if (logHandlers[i] == &logger)
                {
                    logHandlers.erase(logHandlers.begin() + i);
                    break;
                }
            }
        }

    private:
        DefaultLogger logger;
        bool installed = false;
    };

    bool LibraryFolderEntryExists()
    {
        std::error_code error;
        return std::filesystem::exists(std::filesystem::symlink_status(libraryFolder, error));
    }
}

void RemoveLibraryFolder()
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(libraryFolder, error);
    if (error || !std::filesystem::exists(status))
    {
        return;
    }
    HarnessLogScope logScope;
    if (libraryFolderPredatesSuite)
    {
        Log(LogLevel::Warning, "Keeping 'library': it was there before the test suite started");
        return;
    }
    if (std::filesystem::is_symlink(status))
    {
        Log(LogLevel::Error, "Not removing 'library': it is a link");
        return;
    }
    if (!std::filesystem::is_directory(status))
    {
        Log(LogLevel::Error, "Not removing 'library': it is not a folder");
        return;
    }
    Log(LogLevel::Log, "Removing folder 'library'");
    std::filesystem::remove_all(libraryFolder, error);
    if (error)
    {
        Log(LogLevel::Error, "Failed to remove 'library': %s", error.message().c_str());
    }
}

bool TryRunTests(int argc, const char** argv, int& result)
{
    result = 0;
    if (argc < 2)
    {
        return false;
    }
    bool requested = false;
    for (int i = 1; i < argc; i++)
    {
        requested = requested || IsFrameworkOption(argv[i]);
    }
    if (strcmp(argv[1], "--run-all-tests") == 0)
    {
        argv[1] = "";
        requested = true;
    }
    if (!requested)
    {
        return false;
    }
    exePathForTests = argv[0];
    libraryFolderPredatesSuite = LibraryFolderEntryExists();

    Catch::Session session;
    ke::test::AddBenchmarkOptions(session);
    int code = 0;
    if (!Catch::getRegistryHub().getStartupExceptionRegistry().getExceptions().empty())
    {
        code = 1;
    }
    else
    {
        code = session.applyCommandLine(argc, argv);
        if (code == 0)
        {
            code = session.run();
        }
    }
    result = code;
    return true;
}
