#pragma once
// The layer's internal log, routed to the function set with setLogFunction.

#include "kgfx/kgfx.h"

namespace kgfx
{
    void logf(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
}

#define KGFX_ERROR(...) ::kgfx::logf(::kgfx::LogLevel::Error, __VA_ARGS__)
#define KGFX_WARN(...) ::kgfx::logf(::kgfx::LogLevel::Warning, __VA_ARGS__)
#define KGFX_INFO(...) ::kgfx::logf(::kgfx::LogLevel::Info, __VA_ARGS__)
