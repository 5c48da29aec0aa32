/*
 * Turns a printf-style call into one string and passes it to the handlers in logHandlers while a
 * mutex is held. Formatting is finished before the lock is taken, so only delivery is serialised.
 */
#include "KEngine/Logging.h"

#include <cstdio>
#include <mutex>

ke::vector<LogHandler*> logHandlers;

namespace
{
    std::mutex& DeliveryMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    LogLevel DeliveredLevel(LogLevel level)
    {
        // A negative level becomes a large unsigned value, so one comparison covers both ends of
        // the range.
        const uint32_t value = static_cast<uint32_t>(level);
        return value <= static_cast<uint32_t>(LogLevel::Critical) ? level : LogLevel::Error;
    }
}

void DefaultLogger::Log(LogLevel /*level*/, const char* text)
{
    fputs(text, stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

ke::string FormatStringV(const char* format, va_list args)
{
    // Measuring uses up a va_list, so it works on a copy and args stays usable for the second
    // pass.
    va_list measureArgs;
    va_copy(measureArgs, args);
    const int length = vsnprintf(nullptr, 0, format, measureArgs);
    va_end(measureArgs);

    ke::string text;
    if (length <= 0)
        return text;

    text.resize(static_cast<size_t>(length));
    // The extra byte is for the terminator that vsnprintf writes after the text.
    vsnprintf(&text[0], static_cast<size_t>(length) + 1, format, args);
    return text;
}

ke::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ke::string text = FormatStringV(format, args);
    va_end(args);
    return text;
}

void LogInternal(LogLevel level, const ke::string& text)
{
    std::lock_guard<std::mutex> lock(DeliveryMutex());
    for (LogHandler* handler : logHandlers)
        handler->Log(level, text.c_str());
}

void Log(LogLevel level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const ke::string text = FormatStringV(format, args);
    va_end(args);
    LogInternal(DeliveredLevel(level), text);
}
