#pragma once
// The shader compiler's messages, routed to the function set with setLogFunction.

namespace shaderc
{
    enum class LogLevel { Info, Warning, Error };
    using LogFunction = void (*)(LogLevel level, const char* message);

    // Sets where the compiler's messages go (stderr when null).
    void setLogFunction(LogFunction function);
    void logf(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
}
