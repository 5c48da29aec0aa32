/*
 * Routes each message through one process-wide hook and its user pointer, plain globals with no
 * locking. Until SetErrorHook replaces it, the hook is the stderr printer below.
 */
#include "kyaml/Error.h"

#include <cstdio>

namespace kyaml
{
    namespace
    {
        ErrorHook g_hook = &DefaultErrorHook;
        void* g_hookUser = nullptr;
    }

    void SetErrorHook(ErrorHook hook, void* user)
    {
        // A null hook also clears the user pointer, and g_hook is never null, so ReportError calls
        // it unchecked.
        g_hook = hook ? hook : &DefaultErrorHook;
        g_hookUser = hook ? user : nullptr;
    }

    ErrorHook GetErrorHook() { return g_hook; }

    void* GetErrorHookUser() { return g_hookUser; }

    void DefaultErrorHook(const char* msg, size_t len, Location loc, void*)
    {
        if (!loc.name.empty())
            std::fprintf(stderr, "%.*s:", int(loc.name.size()), loc.name.data());
        if (!loc.name.empty() || loc.line || loc.offset)
        {
            std::fprintf(stderr, "%zu:", loc.line);
            if (loc.col)
                std::fprintf(stderr, "%zu:", loc.col);
            if (loc.offset)
                std::fprintf(stderr, " (%zuB):", loc.offset);
            std::fputc(' ', stderr);
        }
        std::fprintf(stderr, "ERROR: %.*s\n", int(len), msg);
        std::fflush(stderr);
    }

    void ReportError(std::string_view msg, const Location& loc)
    {
        g_hook(msg.data(), msg.size(), loc, g_hookUser);
    }
}
