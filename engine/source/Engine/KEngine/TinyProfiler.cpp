/*
 * Records timed scopes into one of two per-thread lists while the other holds the previous frame.
 * TinyProfilerBegin appends an event and pushes its index on a stack; TinyProfilerEnd pops the
 * index and stamps the end time. TinyProfilerFrame swaps the lists and, on its first call,
 * switches recording on for the thread. TinyProfilerScope ties a Begin and End pair to a C++
 * scope.
 */
#include "KEngine/TinyProfiler.h"

#include <SDL.h>

namespace
{
    constexpr size_t reservedFrameEvents = 10000;
    constexpr size_t reservedStackEntries = 20;

    thread_local bool tinyProfiler_initedForThread = false;
    thread_local ke::vector<int64_t> tinyProfiler_eventsStack;
    thread_local ke::vector<TinyProfilerEvent> tinyProfiler_frameEvents;
    thread_local ke::vector<TinyProfilerEvent> tinyProfiler_frameEvents2;
    thread_local ke::vector<TinyProfilerEvent>* tinyProfiler_currentFrameEvents = &tinyProfiler_frameEvents;
    thread_local ke::vector<TinyProfilerEvent>* tinyProfiler_lastFrameEvents = &tinyProfiler_frameEvents2;

    int64_t ReadCounter()
    {
        return static_cast<int64_t>(SDL_GetPerformanceCounter());
    }
}

TinyProfilerScopeDescription::TinyProfilerScopeDescription(const char* fileName, const char* functionName,
                                                           size_t line, const char* scopeName)
    : fileName(fileName)
    , functionName(functionName)
    , scopeName(scopeName)
    , line(line)
{
}

bool TinyProfilerBegin(const TinyProfilerScopeDescription& description, const char* dynamicName)
{
    if (!tinyProfiler_initedForThread)
        return false;

    ke::vector<TinyProfilerEvent>& events = *tinyProfiler_currentFrameEvents;
    const int64_t index = static_cast<int64_t>(events.size());
    // The stack holds indices, not pointers, because the list may reallocate while nested scopes
    // are added.
    tinyProfiler_eventsStack.push_back(index);

    TinyProfilerEvent& event = events.emplace_back();
    event = TinyProfilerEvent{};
    event.description = &description;
    event.dynamicName = dynamicName;
    const size_t depth = tinyProfiler_eventsStack.size();
    // The new scope is already on top, so its parent lies one below: with the stack {0, 3}, event
    // 3 gets parent 0; with {0} alone, depth is 1 and the parent is -1.
    event.parentIndex = depth > 1 ? tinyProfiler_eventsStack[depth - 2] : -1;
    // Read last, so that the bookkeeping above is not counted in the scope's time.
    event.startTime = ReadCounter();
    return true;
}

void TinyProfilerEnd()
{
    if (!tinyProfiler_initedForThread || tinyProfiler_eventsStack.empty())
        return;

    TinyProfilerEvent& event = (*tinyProfiler_currentFrameEvents)[static_cast<size_t>(tinyProfiler_eventsStack.back())];
    tinyProfiler_eventsStack.pop_back();
    event.endTime = ReadCounter();
}

void TinyProfilerFrame()
{
    ke::vector<TinyProfilerEvent>* finished = tinyProfiler_currentFrameEvents;
    tinyProfiler_currentFrameEvents = tinyProfiler_lastFrameEvents;
    tinyProfiler_lastFrameEvents = finished;

    tinyProfiler_currentFrameEvents->clear();
    // The indices refer to the finished list and would select wrong events in the new one. Scopes
    // open at this point keep an endTime of 0 there.
    tinyProfiler_eventsStack.clear();
    if (tinyProfiler_currentFrameEvents->capacity() < reservedFrameEvents)
        tinyProfiler_currentFrameEvents->reserve(reservedFrameEvents);
    if (tinyProfiler_eventsStack.capacity() < reservedStackEntries)
        tinyProfiler_eventsStack.reserve(reservedStackEntries);
    tinyProfiler_initedForThread = true;
}

int64_t TinyProfilerGetTimeFrequency()
{
    // Counter ticks per second: at a frequency of 10000000, a difference of 25000 ticks is 2.5 ms.
    return static_cast<int64_t>(SDL_GetPerformanceFrequency());
}

const ke::vector<TinyProfilerEvent>& TinyProfilerGetLastFrameEvents()
{
    // The reference names one of the two swapped lists; the next TinyProfilerFrame on this thread
    // clears that list and records into it, so finish reading or copy before then.
    return *tinyProfiler_lastFrameEvents;
}

TinyProfilerScope::TinyProfilerScope(const TinyProfilerScopeDescription& description, const char* dynamicName)
    : desc(description)
    , recorded(TinyProfilerBegin(description, dynamicName))
{
}

TinyProfilerScope::~TinyProfilerScope()
{
    // A scope whose Begin came before the thread's first frame pushed nothing, so its End must not
    // pop another scope's entry.
    if (recorded)
        TinyProfilerEnd();
}
