/*
 * Gives the engine tests a log that can be searched, a throwaway working directory and a way to
 * run a short engine life. A capture adds itself to the global handler list and stores lines until
 * it is destroyed. The scratch directory changes the working directory of the whole process, so
 * relative paths given to its file helpers land there while it lives.
 */
#include "EngineTestSupport.h"

#include "KEngine/Engine.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

LogCapture::LogCapture()
{
    logHandlers.push_back(this);
}

LogCapture::~LogCapture()
{
    // Searches for its own pointer instead of popping the back, so captures may end in any order.
    for (size_t i = 0; i < logHandlers.size(); i++)
    {
        if (logHandlers[i] == this)
        {
            logHandlers.erase(logHandlers.begin() + i);
            break;
        }
    }
}

void LogCapture::Log(LogLevel level, const char* text)
{
    (void)level;
    lines.push_back(text);
}

bool LogCapture::Contains(const std::string& text) const
{
    for (const std::string& line : lines)
    {
        if (line == text)
        {
            return true;
        }
    }
    return false;
}

std::vector<std::string> LogCapture::LinesStartingWith(const std::vector<std::string>& prefixes) const
{
    std::vector<std::string> found;
    for (const std::string& line : lines)
    {
        for (const std::string& prefix : prefixes)
        {
            // Starting the search at position 0 and going backwards tests just the start of the
            // line.
            if (line.rfind(prefix, 0) == 0)
            {
                found.push_back(line);
                // A line that matches two prefixes is still added once.
                break;
            }
        }
    }
    return found;
}

ScratchDir::ScratchDir()
{
    char buffer[4096];
    previous = getcwd(buffer, sizeof(buffer)) != nullptr ? buffer : ".";
    char pattern[] = "/tmp/kelmir-engine-XXXXXX";
    path = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    if (chdir(path.c_str()) != 0)
    {
        path.clear();
    }
}

ScratchDir::~ScratchDir()
{
    // Leaves the folder before deleting it. The "/tmp" fallback and an empty path are never
    // removed.
    if (chdir(previous.c_str()) == 0 && !path.empty() && path != "/tmp")
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
}

void ScratchDir::WriteFile(const char* path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

bool ScratchDir::ReadFile(const char* path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        return false;
    }
    std::stringstream content;
    content << file.rdbuf();
    text = content.str();
    return true;
}

bool ScratchDir::Exists(const char* path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

bool RunEngine(std::vector<std::string> args, int frames)
{
    // Must come before the pointers are taken, because inserting moves the strings they would
    // point into.
    args.insert(args.begin(), "engine-tests");
    std::vector<const char*> argv;
    for (const std::string& arg : args)
    {
        argv.push_back(arg.c_str());
    }
    Engine engine;
    if (!engine.Initialize(static_cast<int>(argv.size()), argv.data()))
    {
        return false;
    }
    for (int i = 0; i < frames && !engine.IsQuitPending(); i++)
    {
        engine.MainLoopTick(true);
    }
    engine.Terminate();
    return true;
}
