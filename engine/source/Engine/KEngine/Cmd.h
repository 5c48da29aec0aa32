#pragma once
// Command-line commands: "--name" opens a command and the arguments after it, up to the next
// opener, are its arguments. Systems register handlers during their Init; start-up runs the
// command line through them once. "quit" is built in.

#include "KEngine/System.h"
#include "KEngine/Types/StringView.h"
#include "KEngine/Types/UnorderedMap.h"
#include "KEngine/Types/Vector.h"
#include <TINYSTL/shared_ptr.h>

class Cmd : public System<Cmd>
{
public:
    class Handler
    {
    public:
        virtual ~Handler() = default;
        virtual void Handle(tinystl::string_view name, const ke::vector<tinystl::string_view>& args) = 0;
    };

    // The name is kept as a view: it must outlive the entry (registrants pass literals).
    // A second registration under one name replaces the first.
    void AddHandler(tinystl::string_view name, tinystl::shared_ptr<Handler> handler);
    void ProcessCommands(int argc, const char** argv);
    // Runs the command opened by list[first], with list[first + 1 .. last] as its arguments.
    void ExecuteCommands(int first, int last, const ke::vector<tinystl::string_view>& list);

private:
    void Quit(const ke::vector<tinystl::string_view>& args);

    ke::unordered_map<tinystl::string_view, tinystl::shared_ptr<Handler>> handlers;
};
