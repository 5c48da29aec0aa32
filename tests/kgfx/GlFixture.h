#pragma once
// An OpenGL layer on a hidden SDL window (SDL's offscreen driver when no
// video driver is chosen), with back-buffer read-back through screenshots.

#include <cstdint>
#include <string>
#include <vector>

#include <kgfx/kgfx.h>

#include "NoopFixture.h"

struct SDL_Window;

namespace kgfx::test
{
    // Records the last screenshot; other callbacks do nothing.
    class ScreenShotCatcher : public CallbackI
    {
    public:
        void fatal(const char*, uint16_t, Fatal::Enum, const char* str) override { fatalText = str ? str : ""; }
        void traceVargs(const char*, uint16_t, const char*, va_list) override {}
        void profilerBegin(const char*, uint32_t, const char*, uint16_t) override { ++profilerScopes; }
        void profilerBeginLiteral(const char*, uint32_t, const char*, uint16_t) override { ++profilerScopes; }
        void profilerEnd() override { --profilerScopes; }
        uint32_t cacheReadSize(uint64_t) override { return 0; }
        bool cacheRead(uint64_t, void*, uint32_t) override { return false; }
        void cacheWrite(uint64_t, const void*, uint32_t) override {}
        void screenShot(const char* filePath, uint32_t width, uint32_t height, uint32_t pitch, const void* data,
                        uint32_t size, bool yflip) override;
        void captureBegin(uint32_t, uint32_t, uint32_t, TextureFormat::Enum, bool) override {}
        void captureEnd() override {}
        void captureFrame(const void*, uint32_t) override {}

        // BGRA of the pixel at x, y counted from the top of the image.
        uint32_t pixel(uint32_t x, uint32_t y) const;

        std::string path;
        std::vector<uint8_t> bgra;
        uint32_t width = 0, height = 0, pitch = 0;
        bool yflip = false;
        int profilerScopes = 0;
        std::string fatalText;
    };

    struct GlFixture
    {
        // Without the callback the layer writes screenshots as PNG files itself.
        explicit GlFixture(uint16_t width = 64, uint16_t height = 64, RendererType::Enum type = RendererType::OpenGL,
                           bool withCallback = true);
        ~GlFixture();
        // Runs a frame with a back-buffer screenshot and returns it.
        const ScreenShotCatcher& capture();

        LogCollector log;
        ScreenShotCatcher callback;
        SDL_Window* window = nullptr;
        bool started = false;
        uint16_t width, height;
    };

    // RGBA8 to the BGRA word the read-back holds.
    constexpr uint32_t bgra(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
    {
        return uint32_t(b) | (uint32_t(g) << 8) | (uint32_t(r) << 16) | (uint32_t(a) << 24);
    }
}
