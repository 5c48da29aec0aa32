#pragma once
// The tiny profiler: per thread and per frame, a flat list of timed scopes
// with their nesting. A thread records nothing until its first
// TinyProfilerFrame; the previous frame's list stays readable until the next
// frame boundary. Time is SDL's performance counter. All state is
// thread-local. Instrument code with the macros of KEngine/Profiler.h.

#include "KEngine/Types/Vector.h"

#include <cstddef>
#include <cstdint>

// The static description of one instrumented scope (a function-local static
// at each site).
struct TinyProfilerScopeDescription
{
    TinyProfilerScopeDescription(const char* fileName, const char* functionName, size_t line,
                                 const char* scopeName = nullptr);

    const char* fileName;
    const char* functionName; // the enclosing function's full signature
    const char* scopeName;    // null when the scope is the whole function
    size_t line;
};

struct TinyProfilerEvent
{
    const TinyProfilerScopeDescription* description;
    const char* dynamicName; // per-call label, null when absent; must outlive the frame
    int64_t startTime;
    int64_t endTime; // 0 while open
    int64_t parentIndex; // index of the enclosing event in the same list, -1 at top level
    int64_t index;
};

// Opens a scope on the calling thread; returns false (and records nothing)
// before the thread's first frame.
bool TinyProfilerBegin(const TinyProfilerScopeDescription& description, const char* dynamicName);
// Closes the innermost open scope; no-op when none is open (before the first
// frame, or for a scope opened before the last frame boundary).
void TinyProfilerEnd();
// Frame boundary: the current list becomes the last frame's list.
void TinyProfilerFrame();
int64_t TinyProfilerGetTimeFrequency();
const ke::vector<TinyProfilerEvent>& TinyProfilerGetLastFrameEvents();

// Begins a scope on construction and ends it on destruction.
class TinyProfilerScope
{
public:
    explicit TinyProfilerScope(const TinyProfilerScopeDescription& description, const char* dynamicName = nullptr);
    ~TinyProfilerScope();

    TinyProfilerScope(const TinyProfilerScope&) = delete;
    TinyProfilerScope& operator=(const TinyProfilerScope&) = delete;

private:
    const TinyProfilerScopeDescription& desc;
    bool recorded;
};
