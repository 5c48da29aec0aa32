#pragma once
// Instrumentation: each macro opens a kprof event and a tiny-profiler scope
// side by side, both closed at the end of the enclosing block (the
// tiny-profiler scope first).
//   KPROFILE_FUNCTION()             the whole enclosing function
//   KPROFILE_SCOPE("SDL_Init")      a named block inside a function
//   KPROFILE_SCOPE_DYNAMIC(label)   a block with a per-call label (a system's
//                                   name, a script function); the label is
//                                   interned, so any text will do (main thread)

#include "KEngine/StringsStorage.h"
#include "KEngine/TinyProfiler.h"

#include <kprof/kprof.h>

constexpr const char* KProfileEventName(const char* scopeName, const char* functionName)
{
    return scopeName ? scopeName : functionName;
}

#define KPROFILE_CONCAT_INNER(a, b) a##b
#define KPROFILE_CONCAT(a, b) KPROFILE_CONCAT_INNER(a, b)

#define KPROFILE_SITE(scopeName, dynamicName, id)                                                                    \
    static const TinyProfilerScopeDescription KPROFILE_CONCAT(kprofileTinyDescription, id)(                       \
        __FILE__, __PRETTY_FUNCTION__, __LINE__, scopeName);                                                         \
    static const kprof::EventDescription KPROFILE_CONCAT(kprofileEventDescription, id){                            \
        KProfileEventName(scopeName, __func__), __FILE__, __LINE__};                                                \
    const char* const KPROFILE_CONCAT(kprofileDynamicName, id) = (dynamicName);                                      \
    const kprof::ScopedEvent KPROFILE_CONCAT(kprofileEvent, id)(KPROFILE_CONCAT(kprofileEventDescription, id),      \
                                                                KPROFILE_CONCAT(kprofileDynamicName, id));            \
    const TinyProfilerScope KPROFILE_CONCAT(kprofileTinyScope, id)(KPROFILE_CONCAT(kprofileTinyDescription, id),   \
                                                                   KPROFILE_CONCAT(kprofileDynamicName, id))

#define KPROFILE_FUNCTION() KPROFILE_SITE(nullptr, nullptr, __LINE__)
#define KPROFILE_SCOPE(scopeName) KPROFILE_SITE(scopeName, nullptr, __LINE__)
#define KPROFILE_SCOPE_DYNAMIC(dynamicName) KPROFILE_SITE(nullptr, StringsStorage::Get(dynamicName), __LINE__)
