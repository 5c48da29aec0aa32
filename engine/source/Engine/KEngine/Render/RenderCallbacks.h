#pragma once
// The callback object handed to the graphics layer (fatal errors, trace text, profiler scopes,
// screenshots) and the "make_screenshot" command, which asks for a PNG of the back buffer a number
// of rendered frames later: "--make_screenshot shots/level1 3" writes shots/level1.png.

#include <stdint.h>
#include <kgfx/kgfx.h>
#include "KEngine/Cmd.h"

class bgfxCallbacks : public kgfx::CallbackI
{
public:
    void fatal(const char* filePath, uint16_t line, kgfx::Fatal::Enum code, const char* str) override;
    void traceVargs(const char* filePath, uint16_t line, const char* format, va_list argList) override;
    void profilerBegin(const char* name, uint32_t abgr, const char* filePath, uint16_t line) override;
    void profilerBeginLiteral(const char* name, uint32_t abgr, const char* filePath, uint16_t line) override;
    void profilerEnd() override;
    uint32_t cacheReadSize(uint64_t id) override;
    bool cacheRead(uint64_t id, void* data, uint32_t size) override;
    void cacheWrite(uint64_t id, const void* data, uint32_t size) override;
    // Writes filePath + ".png"; a file that cannot be written is logged and skipped.
    void screenShot(const char* filePath, uint32_t width, uint32_t height, uint32_t pitch, const void* data,
                    uint32_t size, bool yflip) override;
    void captureBegin(uint32_t width, uint32_t height, uint32_t pitch, kgfx::TextureFormat::Enum format,
                      bool yflip) override;
    void captureEnd() override;
    void captureFrame(const void* data, uint32_t size) override;

private:
    // Whether each open scope also opened a tiny-profiler scope (none before its first frame).
    uint64_t tinyScopesOpened = 0;
    uint32_t scopeDepth = 0;
};

extern bgfxCallbacks callbacksForBgfx;

// Arguments: the output path without extension and the frame delay (read as atoi does; a
// negative delay counts as 0). Fewer than two arguments do nothing.
class MakeScreenshotCmd : public Cmd::Handler
{
public:
    void Handle(tinystl::string_view name, const ke::vector<tinystl::string_view>& args) override;
};
