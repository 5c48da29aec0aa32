/*
 * Checks how Log formats a message and hands it to the handlers in logHandlers, how FormatString
 * sizes its result and what DefaultLogger prints. Most cases create a CaptureSink first, call Log
 * and then read the captured messages back in order. The handler list is global and shared by all
 * tests, so the cases that change it by hand put it back before they check anything.
 */
#include "CaptureSink.h"
#include "TestSupport.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

TEST_CASE("Log delivers levels 0 to 4 unchanged and every other level as Error", "[logging]")
{
    struct Case
    {
        int32_t given;
        LogLevel delivered;
    };
    // Values outside 0 to 4 arrive as Error, but the text keeps the number that was given: 5
    // arrives as Error with the text "level 5".
    const Case cases[] = {
        {0, LogLevel::Verbose}, {1, LogLevel::Log},   {2, LogLevel::Warning}, {3, LogLevel::Error},
        {4, LogLevel::Critical}, {5, LogLevel::Error}, {-1, LogLevel::Error},  {INT32_MIN, LogLevel::Error},
    };
    for (const Case& c : cases)
    {
        CaptureSink sink;
        Log(static_cast<LogLevel>(c.given), "level %d", c.given);
        INFO("level " << c.given);
        REQUIRE(sink.messages.size() == 1);
        CHECK(sink.messages[0].level == c.delivered);
        CHECK(sink.messages[0].text == "level " + std::to_string(c.given));
    }
}

TEST_CASE("Log formats every message, arguments or not", "[logging]")
{
    CaptureSink sink;
    Log(LogLevel::Log, "100%% done");
    Log(LogLevel::Log, "%s", "");
    // One character under, at and over the string's inline capacity.
    Log(LogLevel::Log, "%s", "0123456789");
    Log(LogLevel::Log, "%s", "01234567890");
    Log(LogLevel::Log, "%s", "012345678901");
    // Long enough to force a heap string, with several conversions: both
    // formatting passes must read the same arguments.
    Log(LogLevel::Warning, "Failed to load scene '%s' (%d of %u, %.2f)", "levels/first_level_with_a_long_name.asset",
        -7, 12u, 0.5);

    // The indexing below needs all six messages, so a wrong count stops the test here.
    REQUIRE(sink.messages.size() == 6);
    // The doubled percent sign shrinks to one even though the call had no arguments, so such a
    // call is not passed through raw.
    CHECK(sink.messages[0].text == "100% done");
    CHECK(sink.messages[1].text.empty());
    CHECK(sink.messages[2].text == "0123456789");
    CHECK(sink.messages[3].text == "01234567890");
    CHECK(sink.messages[4].text == "012345678901");
    CHECK(sink.messages[5].text == "Failed to load scene 'levels/first_level_with_a_long_name.asset' (-7 of 12, 0.50)");
}

TEST_CASE("FormatString measures, then formats exactly", "[logging]")
{
    const ke::string text = FormatString("%s=%d", "answer", 42);
    // "answer" is 6 characters, "=" is 1 and "42" is 2; the terminating NUL is not counted.
    CHECK(text.size() == 9);
    CHECK(std::string(text.c_str()) == "answer=42");
    CHECK(FormatString("%s", "").size() == 0);

    // A conversion the C library cannot encode (a wide character outside the
    // "C" locale's range) fails the measuring pass: the result is empty.
    const wchar_t unencodable[] = {static_cast<wchar_t>(0x20AC), 0};
    CHECK(FormatString("before %ls after", unencodable).size() == 0);
}

TEST_CASE("Every sink receives every message, in installation order", "[logging]")
{
    std::vector<std::string> order;
    struct OrderSink : LogHandler
    {
        // Both sinks write to the same list, which is what makes their relative order visible.
        std::vector<std::string>* order = nullptr;
        const char* name = nullptr;
        void Log(LogLevel, const char* text) override { order->push_back(std::string(name) + ":" + text); }
    };
    OrderSink first;
    first.order = &order;
    first.name = "first";
    OrderSink second;
    second.order = &order;
    second.name = "second";

    const size_t installedBefore = logHandlers.size();
    logHandlers.push_back(&first);
    logHandlers.push_back(&second);
    Log(LogLevel::Log, "a");
    Log(LogLevel::Log, "b");
    // The list holds plain pointers to the two local sinks. They were appended last, so cutting
    // back to the old length removes exactly these two before they go out of scope.
    logHandlers.resize(installedBefore);

    CHECK(order == std::vector<std::string>{"first:a", "second:a", "first:b", "second:b"});
}

TEST_CASE("Log with no sink installed formats and drops the message", "[logging]")
{
    CaptureSink sink;
    ke::vector<LogHandler*> installed;
    // Swapping with an empty vector takes out every installed handler at once, and the second swap
    // returns them in the same order.
    installed.swap(logHandlers);
    Log(LogLevel::Error, "nobody hears %s", "this");
    installed.swap(logHandlers);
    CHECK(sink.messages.empty());
}

namespace
{
    // Runs body with standard output redirected to a file; returns what it printed.
    template<typename Body>
    std::string CaptureStdout(Body body)
    {
        // mkstemp replaces the X characters in place, so this must be a writable array; afterwards
        // it holds the real name that unlink needs.
        char path[] = "/tmp/kelmir-stdout-XXXXXX";
        const int fd = mkstemp(path);
        REQUIRE(fd >= 0);
        // Text still buffered from before would otherwise be written into the file and counted as
        // output of body.
        fflush(stdout);
        const int savedStdout = dup(STDOUT_FILENO);
        dup2(fd, STDOUT_FILENO);
        body();
        // What body printed may still sit in the buffer of stdout. It must go out while descriptor
        // 1 leads to the file, before the next line restores the old output.
        fflush(stdout);
        dup2(savedStdout, STDOUT_FILENO);
        close(savedStdout);

        std::string printed;
        char chunk[256];
        // Descriptor 1 was a duplicate of fd and shared its offset, which now stands at the end of
        // the printed text.
        lseek(fd, 0, SEEK_SET);
        // read gives 0 at the end and -1 on an error, and both end the loop. Output of 600 bytes
        // takes rounds of 256, 256 and 88.
        for (ssize_t count; (count = read(fd, chunk, sizeof(chunk))) > 0;)
            printed.append(chunk, static_cast<size_t>(count));
        close(fd);
        unlink(path);
        return printed;
    }
}

TEST_CASE("DefaultLogger prints each message on its own line, without level", "[logging]")
{
    DefaultLogger logger;
    const std::string printed = CaptureStdout([&] {
        logger.Log(LogLevel::Error, "first");
        // An empty message still prints its newline, which gives the blank line between "first"
        // and "third".
        logger.Log(LogLevel::Verbose, "");
        logger.Log(LogLevel::Critical, "third");
    });
    CHECK(printed == "first\n\nthird\n");
}
