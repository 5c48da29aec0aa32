// The command-line command parser, one argument a line of the input. Every argument from the
// first command opener on reaches exactly one command, as its opener or as one of its arguments.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "KEngine/Cmd.h"

namespace
{
    class CountingHandler final : public Cmd::Handler
    {
    public:
        size_t seen = 0;
        void Handle(tinystl::string_view, const ke::vector<tinystl::string_view>& args) override { seen += 1 + args.size(); }
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> args;
    for (std::string_view line : fuzz::SplitAtLines(fuzz::Text(data, size), ""))
        args.emplace_back(line);
    // Lines are cut at NUL as argv entries would be.
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());

    Cmd cmd;
    auto counter = tinystl::make_shared<CountingHandler>();
    size_t expected = 0;
    bool opened = false;
    for (const char* arg : argv)
    {
        const std::string_view view(arg);
        opened = opened || (view.size() >= 2 && view[0] == '-' && view[1] == '-');
        if (!opened)
            continue;
        ++expected;
        if (view.size() >= 2 && view[0] == '-' && view[1] == '-')
            cmd.AddHandler(tinystl::string_view(arg + 2), counter);
    }
    // "quit" is built in and never reaches a handler.
    size_t quitArgs = 0;
    for (size_t i = 0; i < argv.size(); ++i)
    {
        if (std::string_view(argv[i]) != "--quit")
            continue;
        ++quitArgs;
        for (size_t j = i + 1; j < argv.size(); ++j, ++quitArgs)
        {
            const std::string_view next(argv[j]);
            if (next.size() >= 2 && next[0] == '-' && next[1] == '-')
                break;
        }
    }
    cmd.ProcessCommands(int(argv.size()), argv.data());
    if (counter->seen != expected - quitArgs)
        abort();
    return 0;
}
