#pragma once
// A Noop layer for the duration of a test, with the layer's log collected.

#include <string>
#include <vector>

#include <kgfx/NoopCapture.h>
#include <kgfx/kgfx.h>

namespace kgfx::test
{
    class LogCollector
    {
    public:
        LogCollector();
        ~LogCollector();
        // True when an error message containing text was logged.
        bool hasError(const std::string& text) const;
        size_t errorCount() const;
        void clear();

        static std::vector<std::pair<LogLevel, std::string>> s_messages;
    };

    struct NoopFixture
    {
        NoopFixture();
        ~NoopFixture();
        // Runs a frame and returns its capture.
        const FrameCapture& runFrame();

        LogCollector log;
        bool started = false;
    };

    // Draw order within one captured view, as program names.
    std::vector<std::string> programOrder(const CapturedView& view);
}
