/*
 * Supplies the two helpers that need cleaning up after a test, a log listener and a temporary
 * folder, both tied to the lifetime of an object, plus a function that reads a file back as bytes.
 */
#include "ExtrasFixture.h"

#include <fstream>
#include <iterator>
#include <random>


namespace extras::test
{
    ShaderLogCapture::ShaderLogCapture()
    {
        // The engine's list holds a plain pointer to this object, so the destructor has to take it
        // out again.
        logHandlers.push_back(this);
    }

    ShaderLogCapture::~ShaderLogCapture()
    {
        for (size_t i = 0; i < logHandlers.size(); ++i)
        {
            // Searching for its own entry lets captures end in any order and leaves other handlers
            // in place.
            if (logHandlers[i] == this)
            {
                logHandlers.erase(logHandlers.begin() + i);
                break;
            }
        }
    }

    void ShaderLogCapture::Log(LogLevel level, const char* text)
    {
        // The text is copied into the line, so it outlives the caller's buffer.
        m_lines.push_back({level == LogLevel::Error, text});
    }

    // Matches a substring, case-sensitively, in lines logged at Error level only.
    bool ShaderLogCapture::hasError(const std::string& text) const
    {
        for (const Line& line : m_lines)
            if (line.error && line.text.find(text) != std::string::npos)
                return true;
        return false;
    }

    bool ShaderLogCapture::hasMessage(const std::string& text) const
    {
        for (const Line& line : m_lines)
            if (line.text.find(text) != std::string::npos)
                return true;
        return false;
    }

    ScratchFolder::ScratchFolder()
    {
        std::random_device random;
        // The random number keeps concurrent test runs from sharing a folder in practice.
        m_path = std::filesystem::temp_directory_path() / ("kgfx-extras-" + std::to_string(random()));
        std::filesystem::create_directories(m_path);
    }

    ScratchFolder::~ScratchFolder()
    {
        // The error_code overload reports failure instead of throwing, which a destructor must not
        // do.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    std::string ScratchFolder::write(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path file = m_path / name;
        // Lets name contain subfolders, such as "a/b.sc".
        std::filesystem::create_directories(file.parent_path());
        // Binary mode keeps line endings as given. The temporary stream closes at the end of the
        // statement, so the content is flushed before the path is returned.
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }

    std::vector<uint8_t> readFile(const std::filesystem::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        // A file that cannot be opened gives an empty vector, just like an empty file.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
}
