#pragma once
// The game as `make run` starts it, for tests: the asset tree copied into a folder of its own in
// the build tree, its generated content written and converted there, and the engine started on
// it with the game's own configuration and the test's command-line keys.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include "KEngine/Engine.h"
#include "KEngine/Logging.h"

// A fresh converted copy of the game's assets under the build tree, named `folderName`. `edit`
// may change the copy's sources after generation and before conversion.
std::filesystem::path PrepareGameAssets(const std::string& folderName,
                                        const std::function<void(const std::filesystem::path&)>& edit = {});

// Collects the log's Errors and Warnings while it lives.
class LogCapture : public LogHandler
{
public:
    LogCapture();
    ~LogCapture();
    void Log(LogLevel level, const char* text) override;

    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

// An engine life in the folder: started headless with "key=value" arguments, stepped with forced
// fixed steps, terminated on destruction. Nothing steps an engine whose start failed. With a
// frozen clock every frame runs exactly one fixed step, however long it takes.
class RunningGame
{
public:
    RunningGame(const std::filesystem::path& folder, const std::vector<std::string>& keys, bool frozenClock = false);
    ~RunningGame();
    void Frames(int count);

    std::filesystem::path previous;
    Engine engine;
    bool started = false;
    bool frozenClock = false;
};
