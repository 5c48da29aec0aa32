/*
 * Checks how Cmd cuts a command line into commands and passes each one, with its arguments, to the
 * handler registered under its name. RecordingHandler turns every call into a line of text, so a
 * whole run can be compared with a list.
 */
#include "KEngine/Cmd.h"

#include "EngineTestSupport.h"
#include "TestSupport.h"

#include <string>
#include <vector>

namespace
{
    // Records every call as "name(arg,arg)".
    class RecordingHandler : public Cmd::Handler
    {
    public:
        // Copies the name and the arguments, so the record does not depend on how long the views
        // stay valid.
        void Handle(tinystl::string_view name, const ke::vector<tinystl::string_view>& args) override
        {
            std::string call(name.data(), name.size());
            call += '(';
            for (size_t i = 0; i < args.size(); i++)
            {
                call += (i > 0 ? "," : "") + std::string(args[i].data(), args[i].size());
            }
            calls.push_back(call + ')');
        }

        std::vector<std::string> calls;
    };
}

TEST_CASE("Command line splitting into commands")
{
    struct Case
    {
        std::vector<const char*> argv;
        std::vector<std::string> calls;
    };
    // Words before the first command are dropped, and an unknown command takes its arguments with
    // it. The first word is not skipped, so "--a" there is a command. A single dash starts no
    // command, and an empty argument is left out.
    const Case cases[] = {
        {{"prog"}, {}},
        {{"--a"}, {"a()"}},
        {{"prog", "x=1", "--a", "1", "2", "--b"}, {"a(1,2)", "b()"}},
        {{"prog", "--unknown", "1", "2", "--a", "3"}, {"a(3)"}},
        {{"prog", "--", "1", "--a"}, {"a()"}},
        {{"prog", "-a", "x--a", "--a", "k=v", "-", "y"}, {"a(k=v,-,y)"}},
        {{"prog", "--config_path", "c.yaml", "--a", "--setcfg", "k", "v"}, {"a()"}},
        {{"prog", "--a", "--a", "1"}, {"a()", "a(1)"}},
        {{"prog", "--b", ""}, {"b()"}},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.argv);
        Cmd cmd;
        // One handler serves both names, so its list also shows the order of the calls.
        auto handler = tinystl::make_shared<RecordingHandler>();
        cmd.AddHandler("a", handler);
        cmd.AddHandler("b", handler);
        cmd.ProcessCommands(static_cast<int>(c.argv.size()), const_cast<const char**>(c.argv.data()));
        CHECK(handler->calls == c.calls);
    }
}

TEST_CASE("Command handlers are replaced by a second registration")
{
    Cmd cmd;
    auto first = tinystl::make_shared<RecordingHandler>();
    auto second = tinystl::make_shared<RecordingHandler>();
    cmd.AddHandler("a", first);
    cmd.AddHandler("a", second);
    // Only the test still holds the first handler; the second registration released it.
    CHECK(first.use_count() == 1);
    const char* argv[] = {"prog", "--a", "1"};
    cmd.ProcessCommands(3, argv);
    CHECK(first->calls.empty());
    CHECK(second->calls == std::vector<std::string>{"a(1)"});
}

TEST_CASE("A handler registered under quit is never consulted")
{
    Cmd cmd;
    auto handler = tinystl::make_shared<RecordingHandler>();
    cmd.AddHandler("quit", handler);
    const char* argv[] = {"prog", "--quit"};
    cmd.ProcessCommands(2, argv);
    CHECK(handler->calls.empty());
}
