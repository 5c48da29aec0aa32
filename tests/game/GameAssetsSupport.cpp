/*
 * Builds a converted copy of the game's asset tree and runs an engine inside it, while a log
 * handler gathers errors and warnings. A test calls PrepareGameAssets first and hands the returned
 * folder to RunningGame, whose constructor makes it the working directory before the engine
 * starts. Frames then steps that engine, provided the start succeeded.
 */
#include "GameAssetsSupport.h"

#include "AssetConverter.h"
#include "ContentSet.h"
#include "TestSupport.h"
#include "KEngine/KTime.h"

namespace fs = std::filesystem;

fs::path PrepareGameAssets(const std::string& folderName, const std::function<void(const fs::path&)>& edit)
{
    const fs::path source = KELMIR_GAME_ASSETS_SOURCE;
    const fs::path copy = fs::path(KELMIR_GAME_ASSETS_COPY) / folderName;
    fs::remove_all(copy);
    fs::create_directories(copy);
    for (const fs::directory_entry& entry : fs::directory_iterator(source))
    {
        const std::string name = entry.path().filename().string();
        // Names are compared at the top level of the tree alone. The conversion below fills a
        // "library" of its own, so the source's cache stays behind.
        if (name != "library" && name != "temp" && name != "settings.yaml" && name != "dbgvars.yaml")
            fs::copy(entry.path(), copy / name, fs::copy_options::recursive);
    }

    std::vector<contentgen::GeneratedFile> files;
    std::string error;
    int written = 0;
    INFO(error);
    REQUIRE(contentgen::GenerateContent(files, error));
    REQUIRE(contentgen::WriteContent(copy, files, written, error));
    if (edit)
        edit(copy);

    kconvert::ConvertOptions options;
    options.assetsRoot = copy;
    options.cacheRoot = copy / "library";
    const kconvert::ConvertSummary summary = kconvert::AssetConverter(options).Run();
    REQUIRE(summary.failed == 0);
    // Zero failures would also hold for a run that found nothing to convert, so at least one
    // conversion is required as well.
    REQUIRE(summary.converted > 0);
    return copy;
}

LogCapture::LogCapture()
{
    logHandlers.push_back(this);
}

LogCapture::~LogCapture()
{
    for (size_t i = 0; i < logHandlers.size(); ++i)
        if (logHandlers[i] == this)
            logHandlers.erase(logHandlers.begin() + i);
}

void LogCapture::Log(LogLevel level, const char* text)
{
    if (level == LogLevel::Error)
        errors.push_back(text);
    else if (level == LogLevel::Warning)
        warnings.push_back(text);
}

namespace
{
    // A constant tick count: the clock measures no elapsed time between frames, however slow the
    // machine is.
    uint64_t FrozenTicks()
    {
        return 1000;
    }
}

RunningGame::RunningGame(const fs::path& folder, const std::vector<std::string>& keys, bool frozen)
    : previous(fs::current_path()), frozenClock(frozen)
{
    fs::current_path(folder);
    if (frozenClock)
        TimeClock::SetTickSource(FrozenTicks);
    std::vector<const char*> argv = {"Kelmir", "headless=true", "--setcfg", "enableSettingsSave", "false"};
    for (const std::string& key : keys)
        argv.push_back(key.c_str());
    started = engine.Initialize(int(argv.size()), argv.data());
}

RunningGame::~RunningGame()
{
    // Terminated by hand because the engine must still have its folder and tick source while it
    // shuts down.
    engine.Terminate();
    if (frozenClock)
        TimeClock::SetTickSource(nullptr);
    fs::current_path(previous);
}

void RunningGame::Frames(int count)
{
    REQUIRE(started);
    for (int i = 0; i < count; ++i)
        engine.MainLoopTick(true);
}
