/*
 * Formats the layer's messages and passes them to the installed function, or to stderr when none
 * is set.
 */
#include "Log.h"

#include <cstdarg>
#include <cstdio>

namespace kgfx
{
    namespace
    {
        LogFunction s_logFunction = nullptr;
        // Indexed by LogLevel, so the order must follow that enum.
        const char* const kLevelNames[] = {"info", "warning", "error"};
    }

    void setLogFunction(LogFunction function)
    {
        s_logFunction = function;
    }

    void logf(LogLevel level, const char* format, ...)
    {
        char message[1024];
        va_list args;
        va_start(args, format);
        // Text beyond 1023 characters is cut off.
        vsnprintf(message, sizeof(message), format, args);
        va_end(args);
        if (s_logFunction)
            s_logFunction(level, message);
        else
            fprintf(stderr, "kgfx %s: %s\n", kLevelNames[int(level)], message);
    }
}
