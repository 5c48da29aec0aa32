/*
 * Forwards the graphics layer's messages and profiler scopes to the engine, and lets a command
 * request screenshots. The cache and capture hooks keep nothing. A screenshot takes two steps: the
 * command schedules a request on the render side, and screenShot later receives the pixels and
 * writes the file. The profiler hooks share a depth counter and a bit mask, so begin and end calls
 * must nest.
 */
#include "KEngine/Render/RenderCallbacks.h"

#include <stdio.h>
#include <stdlib.h>
#include <kgfx/Png.h>
#include "KEngine/GlobalScheduler.h"
#include "KEngine/Logging.h"
#include "KEngine/StringsStorage.h"
#include "KEngine/TinyProfiler.h"
#include "KEngine/Types/String.h"
#include <kprof/kprof.h>

bgfxCallbacks callbacksForBgfx;

static const TinyProfilerScopeDescription kgfxTinyScope(__FILE__, "kgfx", __LINE__, nullptr);
static const kprof::EventDescription kgfxEvent{"kgfx", __FILE__, __LINE__};

void bgfxCallbacks::fatal(const char*, uint16_t, kgfx::Fatal::Enum, const char* str)
{
    Log(LogLevel::Error, "%s", str ? str : "");
}

void bgfxCallbacks::traceVargs(const char*, uint16_t, const char* format, va_list argList)
{
    char buffer[2048];
    va_list copy;
    // The first vsnprintf uses up argList, so the second pass for long text needs its own copy.
    va_copy(copy, argList);
    const int length = vsnprintf(buffer, sizeof(buffer), format, argList);
    // The returned length leaves out the terminator: 2047 characters still fit, 2048 take the heap
    // path, and a negative result prints nothing.
    if (length >= int(sizeof(buffer)))
    {
        ke::string longText;
        longText.resize(size_t(length));
        vsnprintf(&longText[0], size_t(length) + 1, format, copy);
        fputs(longText.c_str(), stderr);
    }
    else if (length > 0)
    {
        fputs(buffer, stderr);
    }
    va_end(copy);
}

void bgfxCallbacks::profilerBegin(const char* name, uint32_t, const char*, uint16_t)
{
    const char* label = StringsStorage::Get(name);
    kprof::BeginEvent(kgfxEvent, label);
    const bool opened = TinyProfilerBegin(kgfxTinyScope, label);
    // At depth 2 the result goes into bit 2 (mask 4); profilerEnd lowers the depth from 3 to 2 and
    // tests the same bit. A failed begin clears the bit, since an earlier scope at that depth may
    // have left it set.
    if (scopeDepth < 64 && opened)
        tinyScopesOpened |= uint64_t(1) << scopeDepth;
    else if (scopeDepth < 64)
        tinyScopesOpened &= ~(uint64_t(1) << scopeDepth);
    ++scopeDepth;
}

void bgfxCallbacks::profilerBeginLiteral(const char* name, uint32_t abgr, const char* filePath, uint16_t line)
{
    profilerBegin(name, abgr, filePath, line);
}

void bgfxCallbacks::profilerEnd()
{
    // An end without a begin is ignored, which keeps the unsigned depth from wrapping.
    if (scopeDepth == 0)
        return;
    --scopeDepth;
    if (scopeDepth < 64 && (tinyScopesOpened & (uint64_t(1) << scopeDepth)) != 0)
        TinyProfilerEnd();
    kprof::EndEvent();
}

uint32_t bgfxCallbacks::cacheReadSize(uint64_t)
{
    return 0;
}

bool bgfxCallbacks::cacheRead(uint64_t, void*, uint32_t)
{
    return false;
}

void bgfxCallbacks::cacheWrite(uint64_t, const void*, uint32_t) {}

void bgfxCallbacks::screenShot(const char* filePath, uint32_t width, uint32_t height, uint32_t pitch,
                               const void* data, uint32_t size, bool yflip)
{
    ke::string fileName(filePath ? filePath : "");
    fileName.append(".png");
    if (!kgfx::writePngBgra8(fileName.c_str(), width, height, pitch, data, size, yflip))
        Log(LogLevel::Warning, "Failed to write screenshot '%s'", fileName.c_str());
}

void bgfxCallbacks::captureBegin(uint32_t, uint32_t, uint32_t, kgfx::TextureFormat::Enum, bool) {}

void bgfxCallbacks::captureEnd() {}

void bgfxCallbacks::captureFrame(const void*, uint32_t) {}

void MakeScreenshotCmd::Handle(tinystl::string_view, const ke::vector<tinystl::string_view>& args)
{
    if (args.size() < 2)
        return;
    GlobalScheduler* scheduler = GlobalScheduler::Get();
    if (!scheduler)
        return;
    // A view need not end in a zero, so atoi gets a terminated copy. The path is copied too,
    // because the lambda may run after args is gone.
    const ke::string path(args[0].data(), args[0].size());
    const ke::string delayText(args[1].data(), args[1].size());
    const int delay = atoi(delayText.c_str());
    scheduler->CallRenderDelayed(delay > 0 ? delay : 0, [path]() {
        kgfx::requestScreenShot(kgfx::invalidHandle<kgfx::FrameBufferHandle>(), path.c_str());
    });
}
