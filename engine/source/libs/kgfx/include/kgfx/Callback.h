#pragma once
// The callback interface through which the layer reports fatal errors and
// trace text, opens profiler scopes and delivers screenshots. Every call runs
// synchronously on the thread that calls kgfx::frame.

#include <cstdarg>
#include <cstdint>

#include "kgfx/Types.h"

namespace kgfx
{
    struct CallbackI
    {
        virtual ~CallbackI() = default;
        virtual void fatal(const char* filePath, uint16_t line, Fatal::Enum code, const char* str) = 0;
        virtual void traceVargs(const char* filePath, uint16_t line, const char* format, va_list argList) = 0;
        virtual void profilerBegin(const char* name, uint32_t abgr, const char* filePath, uint16_t line) = 0;
        virtual void profilerBeginLiteral(const char* name, uint32_t abgr, const char* filePath, uint16_t line) = 0;
        virtual void profilerEnd() = 0;
        virtual uint32_t cacheReadSize(uint64_t id) = 0;
        virtual bool cacheRead(uint64_t id, void* data, uint32_t size) = 0;
        virtual void cacheWrite(uint64_t id, const void* data, uint32_t size) = 0;
        // data is BGRA8, pitch bytes per row; yflip: rows run bottom to top.
        virtual void screenShot(const char* filePath, uint32_t width, uint32_t height, uint32_t pitch,
                                const void* data, uint32_t size, bool yflip) = 0;
        virtual void captureBegin(uint32_t width, uint32_t height, uint32_t pitch, TextureFormat::Enum format, bool yflip) = 0;
        virtual void captureEnd() = 0;
        virtual void captureFrame(const void* data, uint32_t size) = 0;
    };
}
