/*
 * Starts the Noop backend for a test, gathers its log and hands out the capture of a frame. The
 * log callback writes to a static list that a new LogCollector empties, so two live collectors
 * would share messages. NoopFixture holds its collector as a member, constructed before init runs
 * and destroyed after shutdown, so messages from both are collected.
 */
#include "NoopFixture.h"

#include "TestSupport.h"

namespace kgfx::test
{
    std::vector<std::pair<LogLevel, std::string>> LogCollector::s_messages;

    LogCollector::LogCollector()
    {
        s_messages.clear();
        setLogFunction([](LogLevel level, const char* message) { s_messages.emplace_back(level, message); });
    }

    LogCollector::~LogCollector()
    {
        setLogFunction(nullptr);
    }

    bool LogCollector::hasError(const std::string& text) const
    {
        for (const auto& [level, message] : s_messages)
            if (level == LogLevel::Error && message.find(text) != std::string::npos)
                return true;
        return false;
    }

    size_t LogCollector::errorCount() const
    {
        size_t count = 0;
        for (const auto& entry : s_messages)
            count += entry.first == LogLevel::Error ? 1 : 0;
        return count;
    }

    void LogCollector::clear()
    {
        s_messages.clear();
    }

    NoopFixture::NoopFixture()
    {
        Init init;
        init.type = RendererType::Noop;
        init.resolution.width = 320;
        init.resolution.height = 180;
        started = kgfx::init(init);
        REQUIRE(started);
    }

    NoopFixture::~NoopFixture()
    {
        // A failed init leaves nothing to shut down.
        if (started)
            shutdown();
    }

    // Executes what the test has recorded since the previous frame; a null capture fails the test
    // here.
    const FrameCapture& NoopFixture::runFrame()
    {
        frame();
        const FrameCapture* capture = getNoopCapture();
        REQUIRE(capture != nullptr);
        return *capture;
    }

    std::vector<std::string> programOrder(const CapturedView& view)
    {
        std::vector<std::string> names;
        for (const CapturedDraw& draw : view.draws)
            names.push_back(draw.programName);
        return names;
    }
}
