#pragma once
// Logging: Log formats a message once, printf-style, and hands it with its
// level to every installed sink in installation order. Delivery is serialised
// by one process-wide mutex; a sink must not log from its Log.
//
// Formats are string literals: outside text goes through "%s". The compiler
// checks every format against its arguments.

#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

#include <cstdarg>
#include <cstdint>

enum class LogLevel : int32_t
{
    Verbose = 0,
    Log = 1,
    Warning = 2,
    Error = 3,
    Critical = 4,
};

// A log sink. Sinks are owned by whoever installs them into logHandlers.
class LogHandler
{
public:
    // text is the formatted message, without a trailing newline.
    virtual void Log(LogLevel level, const char* text) = 0;

protected:
    ~LogHandler() = default;
};

// Writes each message and a newline to standard output and flushes.
class DefaultLogger : public LogHandler
{
public:
    void Log(LogLevel level, const char* text) override;
};

// The installed sinks (not owning). Changed only on the main thread, while
// nothing else logs.
extern ke::vector<LogHandler*> logHandlers;

// printf-style formatting into a new string; "" when the format is invalid.
ke::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
ke::string FormatStringV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Delivers one formatted message to every sink, under the delivery lock.
void LogInternal(LogLevel level, const ke::string& text);

// Formats and delivers a message. Levels outside Verbose..Critical are
// delivered as Error. A literal percent sign is written "%%".
void Log(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
