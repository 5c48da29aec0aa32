#pragma once
// Helpers of the kgfx extras tests beside the layer's own fixtures
// (tests/kgfx: NoopFixture, GlFixture, LogCollector): the shader compiler's
// collected messages and a scratch folder.

#include "KEngine/Logging.h"

#include <filesystem>
#include <string>
#include <vector>

namespace extras::test
{
    // Collects the engine log's messages (the shader compiler logs there) while alive.
    class ShaderLogCapture : public LogHandler
    {
    public:
        ShaderLogCapture();
        ~ShaderLogCapture();
        ShaderLogCapture(const ShaderLogCapture&) = delete;
        ShaderLogCapture& operator=(const ShaderLogCapture&) = delete;
        void Log(LogLevel level, const char* text) override;
        bool hasError(const std::string& text) const;
        bool hasMessage(const std::string& text) const;

    private:
        struct Line { bool error; std::string text; };
        std::vector<Line> m_lines;
    };

    // A fresh folder under the temporary folder, removed with its content at the end.
    class ScratchFolder
    {
    public:
        ScratchFolder();
        ~ScratchFolder();
        // Writes text to a file below the folder and returns its path.
        std::string write(const std::string& name, const std::string& text) const;
        const std::filesystem::path& path() const { return m_path; }

    private:
        std::filesystem::path m_path;
    };

    std::vector<uint8_t> readFile(const std::filesystem::path& path);
}
