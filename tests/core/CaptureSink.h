/*
 * Keeps a copy of each log text with its level, in order of arrival, so tests can check the exact
 * messages and their number.
 */
#pragma once
// A log sink for tests: installed into logHandlers for its lifetime and
// recording every delivered message.

#include "KEngine/Logging.h"

#include <string>
#include <utility>
#include <vector>

class CaptureSink : public LogHandler
{
public:
    struct Message
    {
        LogLevel level;
        std::string text;
    };

    CaptureSink() { logHandlers.push_back(this); }
    ~CaptureSink()
    {
        for (size_t i = 0; i < logHandlers.size(); ++i)
        {
            // Searches by address because the list may have changed since construction, which
            // would make a remembered index wrong.
            if (logHandlers[i] == this)
            {
                logHandlers.erase(logHandlers.begin() + i);
                break;
            }
        }
    }
    // The list holds the address of this object, so a copy would be unregistered yet look like a
    // working sink.
    CaptureSink(const CaptureSink&) = delete;
    CaptureSink& operator=(const CaptureSink&) = delete;

    void Log(LogLevel level, const char* text) override { messages.push_back({level, text}); }

    bool Contains(LogLevel level, const std::string& text) const
    {
        for (const Message& message : messages)
        {
            if (message.level == level && message.text == text)
                return true;
        }
        return false;
    }

    std::vector<Message> messages;
};
