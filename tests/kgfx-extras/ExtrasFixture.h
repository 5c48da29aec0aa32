#pragma once
// Shared helpers of the kgfx extras tests: collected log lines, a Noop or
// OpenGL layer for the duration of a test, and a scratch folder.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <kgfx/Callback.h>
#include <kgfx/NoopCapture.h>
#include <kgfx/kgfx.h>

struct SDL_Window;

namespace extras::test
{
    // Collects the messages of kgfx and of the shader compiler while alive.
    class LogCapture
    {
    public:
        LogCapture();
        ~LogCapture();
        bool hasError(const std::string& text) const;
        bool hasMessage(const std::string& text) const;

        struct Line { bool error; std::string text; };
        static std::vector<Line> s_lines;
    };

    struct NoopLayer
    {
        NoopLayer();
        ~NoopLayer();
        // Runs a frame and returns its capture.
        const kgfx::FrameCapture& runFrame();

        LogCapture log;
    };

    // Keeps the last back-buffer screenshot.
    class ScreenShotCatcher : public kgfx::CallbackI
    {
    public:
        void fatal(const char*, uint16_t, kgfx::Fatal::Enum, const char*) override {}
        void traceVargs(const char*, uint16_t, const char*, va_list) override {}
        void profilerBegin(const char*, uint32_t, const char*, uint16_t) override {}
        void profilerBeginLiteral(const char*, uint32_t, const char*, uint16_t) override {}
        void profilerEnd() override {}
        uint32_t cacheReadSize(uint64_t) override { return 0; }
        bool cacheRead(uint64_t, void*, uint32_t) override { return false; }
        void cacheWrite(uint64_t, const void*, uint32_t) override {}
        void screenShot(const char* filePath, uint32_t width, uint32_t height, uint32_t pitch, const void* data,
                        uint32_t size, bool yflip) override;
        void captureBegin(uint32_t, uint32_t, uint32_t, kgfx::TextureFormat::Enum, bool) override {}
        void captureEnd() override {}
        void captureFrame(const void*, uint32_t) override {}

        // RGBA of the pixel at x, y counted from the top left.
        uint32_t rgba(uint32_t x, uint32_t y) const;

        std::vector<uint8_t> bgra;
        uint32_t width = 0, height = 0, pitch = 0;
        bool yflip = false;
    };

    // An OpenGL layer on a hidden window (SDL's offscreen driver when no other is chosen).
    struct GlLayer
    {
        GlLayer(uint16_t width, uint16_t height);
        ~GlLayer();
        // Runs a frame with a back-buffer screenshot.
        const ScreenShotCatcher& capture();

        LogCapture log;
        ScreenShotCatcher callback;
        SDL_Window* window = nullptr;
        uint16_t width, height;
    };

    constexpr uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
    {
        return (uint32_t(r) << 24) | (uint32_t(g) << 16) | (uint32_t(b) << 8) | a;
    }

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
