/*
 * Each object puts its own Record into the error hook on construction and restores the previous
 * hook and user pointer on destruction, so captures can nest as long as they end in reverse order.
 */
#pragma once
// Captures what kyaml reports through its error hook during a scope.

#include "kyaml/Error.h"

#include <string>
#include <vector>

namespace kyaml::test
{
    struct CapturedError
    {
        std::string msg;
        std::string name;
        size_t line = 0;
        size_t col = 0;
        size_t offset = 0;
    };

    class ErrorCapture
    {
    public:
        ErrorCapture() : m_prevHook(GetErrorHook()), m_prevUser(GetErrorHookUser()) { SetErrorHook(&Record, this); }
        ~ErrorCapture() { SetErrorHook(m_prevHook, m_prevUser); }
        // The hook's user pointer is this object's address, and a copy's destructor would restore
        // the previous hook a second time, perhaps while the original is still capturing.
        ErrorCapture(const ErrorCapture&) = delete;
        ErrorCapture& operator=(const ErrorCapture&) = delete;

        const std::vector<CapturedError>& Errors() const { return m_errors; }
        bool Empty() const { return m_errors.empty(); }
        void Clear() { m_errors.clear(); }

    private:
        static void Record(const char* msg, size_t len, Location loc, void* user)
        {
            auto* self = static_cast<ErrorCapture*>(user);
            self->m_errors.push_back({std::string(msg, len), std::string(loc.name), loc.line, loc.col, loc.offset});
        }

        ErrorHook m_prevHook;
        void* m_prevUser;
        std::vector<CapturedError> m_errors;
    };
}
