#pragma once
// Limits of one script machine: a memory cap through the machine's allocator, and a time budget
// for every entry from the engine into scripts. Each entry is a protected call; the outermost one
// starts the clock. A count hook checks the clock in interpreted code; for compiled code the
// machine runs LuaJIT's profiler in line mode, whose traces test the profiler's flag at every
// line and leave to the interpreter, where the hook then fires. Once the budget is spent every
// further instruction raises, so a script cannot catch the stop with pcall; the entry returns an
// error naming the module and line.
//
// Only one machine at a time can own LuaJIT's profiler: the guard of the newest machine does.
// The script profiler shares its ticks through SetSampler.

#include <stddef.h>
#include <stdint.h>
#include "KEngine/Types/String.h"

struct lua_State;

class LuaGuard
{
public:
    struct Limits
    {
        double timeBudgetMs = 100.0;
        size_t memoryLimitBytes = size_t(256) << 20;
    };

    explicit LuaGuard(const Limits& limits) : limits(limits) {}
    ~LuaGuard();
    LuaGuard(const LuaGuard&) = delete;
    LuaGuard& operator=(const LuaGuard&) = delete;

    // A machine whose allocations count against this guard's cap, hooks installed; null when
    // even the machine does not fit. Close it with Close before the guard goes.
    lua_State* NewState();
    void Close(lua_State* L);

    // lua_pcall under the budget: the function and its arguments are on top of L.
    int Call(lua_State* L, int nargs, int nresults);
    // lua_cpcall of fn under the budget.
    int CallC(lua_State* L, int (*fn)(lua_State*), void* user);
    // lua_resume of a thread under the budget.
    int Resume(lua_State* thread, int nargs);

    // Whether the running entry (inside one) or the last outermost entry was stopped by the budget.
    bool StoppedByBudget() const { return entryDepth > 0 ? timedOut : lastEntryTimedOut; }
    // Whether the running entry has spent its budget (every instruction now raises).
    bool IsStopping() const { return entryDepth > 0 && timedOut; }
    size_t GetUsedBytes() const { return usedBytes; }
    // The guard of a machine made by NewState.
    static LuaGuard* Of(lua_State* L);
    const Limits& GetLimits() const { return limits; }

    // The text of the error value at idx, whatever it is: strings and numbers as they are, other
    // values through a protected __tostring, else "(error object is a <type> value)".
    static ke::string ErrorText(lua_State* L, int idx);

    // Called on every tick of LuaJIT's profiler (main thread, at a safe point of the machine that
    // owns the profiler; L is its running thread), after the budget check. Process-wide, so it
    // survives the machine's replacement; null: none.
    using Sampler = void (*)(void* user, lua_State* L, int samples, int vmstate);
    static void SetSampler(Sampler sampler, void* user);
    // When the outermost running entry began (steady clock, ns); 0 outside entries.
    uint64_t GetEntryStartNs() const { return entryDepth > 0 ? entryStartNs : 0; }

private:
    static void* Allocate(void* user, void* block, size_t oldSize, size_t newSize);
    static void CountHook(lua_State* L, struct lua_Debug* ar);
    static void ProfilerTick(void* user, lua_State* L, int samples, int vmstate);

    void BeginEntry();
    void EndEntry(lua_State* L);
    bool IsPastDeadline() const;

    Limits limits;
    size_t usedBytes = 0;
    lua_State* mainState = nullptr;
    int entryDepth = 0;
    uint64_t deadlineNs = 0;
    uint64_t entryStartNs = 0;
    bool timedOut = false;
    bool lastEntryTimedOut = false;
    bool ownsProfiler = false;
};
