#pragma once
// kyaml's process-wide error hook.
//
// Every problem kyaml finds (a syntax error while parsing, a scalar that does
// not convert, a tree limit reached) is reported once through the hook and the
// operation then fails by its return value. The hook returns normally; kyaml
// never aborts and never throws. The default hook prints one line on stderr.

#include <cstddef>
#include <string_view>

namespace kyaml
{
    // Where an error was found. Fields that are unknown are empty / 0.
    struct Location
    {
        std::string_view name;  // source (file) name given to the parser
        size_t line = 0;        // 1-based line, 0 when unknown
        size_t col = 0;         // 1-based column, 0 when unknown
        size_t offset = 0;      // byte offset into the parsed text
    };

    using ErrorHook = void (*)(const char* msg, size_t len, Location loc, void* user);

    // Installs the hook (nullptr restores the default). Not thread-safe: set it
    // once at start-up, before anything is parsed.
    void SetErrorHook(ErrorHook hook, void* user = nullptr);
    ErrorHook GetErrorHook();
    void* GetErrorHookUser();

    // The default hook: "name:line:col: (offsetB): ERROR: msg" on stderr, flushed.
    void DefaultErrorHook(const char* msg, size_t len, Location loc, void* user);

    // Sends msg through the installed hook.
    void ReportError(std::string_view msg, const Location& loc = {});
}
