#include "KEngine/Cmd.h"

#include "KEngine/Engine.h"
#include "KEngine/GlobalScheduler.h"
#include "KEngine/Logging.h"

#include <cstdint>
#include <cstdlib>

static SystemRegistrator<Cmd> cmdRegistrator("Cmd");

namespace
{
    // At least two characters and the first "--" right at the start.
    bool OpensCommand(tinystl::string_view arg)
    {
        return arg.size() >= 2 && arg.data()[0] == '-' && arg.data()[1] == '-';
    }

    // The whole text must be a decimal integer with an optional sign.
    bool ParseInteger(tinystl::string_view text, int& value)
    {
        ke::string copy(text.data(), text.size());
        if (copy.empty())
        {
            return false;
        }
        char* end = nullptr;
        long parsed = strtol(copy.c_str(), &end, 10);
        if (*end != '\0' || parsed > INT32_MAX || parsed < INT32_MIN)
        {
            return false;
        }
        value = static_cast<int>(parsed);
        return true;
    }
}

void Cmd::AddHandler(tinystl::string_view name, tinystl::shared_ptr<Handler> handler)
{
    handlers[name] = handler;
}

void Cmd::ProcessCommands(int argc, const char** argv)
{
    ke::vector<tinystl::string_view> list;
    for (int i = 0; i < argc; i++)
    {
        list.push_back(tinystl::string_view(argv[i]));
    }
    int openIdx = -1;
    for (int i = 0; i < static_cast<int>(list.size()); i++)
    {
        if (!OpensCommand(list[i]))
        {
            continue;
        }
        if (openIdx >= 0)
        {
            ExecuteCommands(openIdx, i - 1, list);
        }
        openIdx = i;
    }
    if (openIdx >= 0)
    {
        ExecuteCommands(openIdx, static_cast<int>(list.size()) - 1, list);
    }
}

void Cmd::ExecuteCommands(int first, int last, const ke::vector<tinystl::string_view>& list)
{
    tinystl::string_view opener = list[first];
    tinystl::string_view name(opener.data() + 2, opener.size() - 2);
    ke::vector<tinystl::string_view> args;
    for (int i = first + 1; i <= last; i++)
    {
        args.push_back(list[i]);
    }
    if (name == tinystl::string_view("quit"))
    {
        Quit(args);
        return;
    }
    auto it = handlers.find(name);
    if (it != handlers.end() && it->second)
    {
        it->second->Handle(name, args);
    }
}

void Cmd::Quit(const ke::vector<tinystl::string_view>& args)
{
    Engine* engine = Engine::Get();
    if (engine == nullptr)
    {
        return;
    }
    int frames = 0;
    if (!args.empty() && !ParseInteger(args[0], frames))
    {
        ke::string text(args[0].data(), args[0].size());
        Log(LogLevel::Error, "'quit' command expected a number of frames (got '%s')", text.c_str());
        return;
    }
    if (frames > 0 && GlobalScheduler::Get() != nullptr)
    {
        GlobalScheduler::Get()->CallRenderDelayed(frames, [] {
            if (Engine::Get() != nullptr)
            {
                Engine::Get()->Quit();
            }
        });
        return;
    }
    engine->Quit();
}
