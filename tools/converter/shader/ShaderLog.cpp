/*
 * Formats a printf-style message into a stack buffer, cut at 2047 characters, and passes it to the
 * function set last or to stderr.
 */
#include "ShaderLog.h"

#include <cstdarg>
#include <cstdio>

namespace shaderc
{
    namespace
    {
        LogFunction s_logFunction = nullptr;
        // Indexed by the value of LogLevel, so the order must follow its enumerators.
        const char* const kLevelNames[] = {"info", "warning", "error"};
    }

    void setLogFunction(LogFunction function)
    {
        s_logFunction = function;
    }

    void logf(LogLevel level, const char* format, ...)
    {
        char message[2048];
        va_list args;
        va_start(args, format);
        vsnprintf(message, sizeof(message), format, args);
        va_end(args);
        if (s_logFunction)
            s_logFunction(level, message);
        else
            fprintf(stderr, "shaderc %s: %s\n", kLevelNames[int(level)], message);
    }
}
