/*
 * Routes YAML parse errors to standard error through a process-wide hook. The hook found at the
 * first install is kept with its user pointer in file-level state, so removal can restore both,
 * and a removal without an install changes nothing.
 */
#include "KEngine/YamlErrors.h"

#include <cstdio>

namespace
{
    kyaml::ErrorHook previousHook = nullptr;
    void* previousHookUser = nullptr;
    bool hookInstalled = false;
}

void rymlErrorImpl(const char* msg, size_t length, kyaml::Location location, void* userData)
{
    (void)userData;
    bool hasName = !location.name.empty();
    if (hasName)
    {
        fprintf(stderr, "%.*s:", static_cast<int>(location.name.size()), location.name.data());
    }
    if (hasName || location.line != 0 || location.offset != 0)
    {
        fprintf(stderr, "%zu:", location.line);
        if (location.col != 0)
        {
            fprintf(stderr, "%zu:", location.col);
        }
        if (location.offset != 0)
        {
            fprintf(stderr, " (%zuB):", location.offset);
        }
    }
    fprintf(stderr, "ERROR: %.*s\n", static_cast<int>(length), msg);
    fflush(stderr);
}

void InstallYamlErrorHook()
{
    // A repeated install must not save again, or rymlErrorImpl would be recorded as its own
    // predecessor.
    if (!hookInstalled)
    {
        previousHook = kyaml::GetErrorHook();
        previousHookUser = kyaml::GetErrorHookUser();
        hookInstalled = true;
    }
    kyaml::SetErrorHook(rymlErrorImpl, nullptr);
}

void RemoveYamlErrorHook()
{
    if (hookInstalled)
    {
        kyaml::SetErrorHook(previousHook, previousHookUser);
        hookInstalled = false;
    }
}
