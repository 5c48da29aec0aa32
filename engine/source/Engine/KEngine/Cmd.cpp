/*
 * Splits the argument list into commands and runs each one once its last argument is known.
 * ProcessCommands finds the openers, ExecuteCommands strips the dashes and dispatches to Quit or
 * to the handler map, and Quit turns its optional argument into a frame count. Arguments travel as
 * views into argv, so a handler that keeps one for later must copy it or rely on argv staying
 * alive. Handlers have to be registered before ProcessCommands runs, because an unknown name is
 * dropped silently.
 */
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

    // The value atoi gives: optional blanks and sign, then the leading digits (0 when there
    // are none), saturated to the int range. complete is false when anything follows.
    int LeadingInteger(tinystl::string_view text, bool& complete)
    {
        const char* at = text.data();
        const char* end = at + text.size();
        while (at < end && (*at == ' ' || (*at >= '\t' && *at <= '\r')))
        {
            at++;
        }
        const bool negative = at < end && *at == '-';
        if (at < end && (*at == '-' || *at == '+'))
        {
            at++;
        }
        const char* digits = at;
        int64_t value = 0;
        for (; at < end && *at >= '0' && *at <= '9'; at++)
        {
            value = value * 10 + (*at - '0');
            // Capping at 2147483648 after each digit keeps the next multiplication far inside 64
            // bits, however long the digit run is.
            if (value > INT32_MAX)
            {
                value = int64_t(INT32_MAX) + 1;
            }
        }
        // "12" is complete; "12ms" gives 12 but is not; "-" and empty text give 0 and are not.
        complete = at == end && at != digits;
        if (negative)
        {
            // The cap is tested first because 2147483648 does not fit an int, so it could not be
            // cast and then negated.
            return value > INT32_MAX ? INT32_MIN : -static_cast<int>(value);
        }
        return value > INT32_MAX ? INT32_MAX : static_cast<int>(value);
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
    // Stays -1 until the first opener, so anything before it, such as the program name, is
    // skipped. For "app --a 1 2 --b", the opener at 4 runs the range 1 to 3, and the code after
    // the loop runs 4 to 4.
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
    // Compared before the map lookup, so a handler registered as "quit" is never reached from
    // here.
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
    if (!args.empty())
    {
        bool complete = false;
        frames = LeadingInteger(args[0], complete);
        // Only a warning: "quit soon" reads as 0 frames and still quits, at once.
        if (!complete)
        {
            ke::string text(args[0].data(), args[0].size());
            Log(LogLevel::Warning, "'quit' command read '%s' as %d frames", text.c_str(), frames);
        }
    }
    // Zero, a negative count or a missing scheduler all fall through to the immediate quit.
    if (frames > 0 && GlobalScheduler::Get() != nullptr)
    {
        GlobalScheduler::Get()->CallRenderDelayed(frames, [] {
            // Looked up again when the delay ends, since the engine seen now may be gone by then.
            if (Engine::Get() != nullptr)
            {
                Engine::Get()->Quit();
            }
        });
        return;
    }
    engine->Quit();
}
