#pragma once
// Fixtures of the engine tests: a log capture and a scratch working directory.

#include "KEngine/Logging.h"

#include <string>
#include <vector>

// Captures every log line while it lives.
class LogCapture : public LogHandler
{
public:
    LogCapture();
    ~LogCapture();
    void Log(LogLevel level, const char* text) override;

    bool Contains(const std::string& text) const;
    // The captured lines that start with one of the prefixes, in order.
    std::vector<std::string> LinesStartingWith(const std::vector<std::string>& prefixes) const;

    std::vector<std::string> lines;
};

// Runs the test in a fresh temporary folder and goes back (removing it) afterwards.
class ScratchDir
{
public:
    ScratchDir();
    ~ScratchDir();

    static void WriteFile(const char* path, const std::string& text);
    static bool ReadFile(const char* path, std::string& text);
    static bool Exists(const char* path);

    std::string path;

private:
    std::string previous;
};

// Starts a headless engine with the given arguments after the program path, steps frames and
// terminates it; returns false when Initialize failed.
bool RunEngine(std::vector<std::string> args, int frames);
