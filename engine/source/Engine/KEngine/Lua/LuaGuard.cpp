/*
 * Counts a Lua machine's memory in its allocator and stops entries that outlast their time budget.
 * Call, CallC and Resume are bracketed by BeginEntry and EndEntry, and nested entries only raise
 * the depth, so they share the outermost deadline. The profiler tick merely arms the count hook;
 * the hook marks the timeout and raises the error. The guard is the allocator's user pointer,
 * which lets the hook find it from any thread of the machine. The profiler's owner and the sampler
 * are shared by the whole process.
 */
#include "KEngine/Lua/LuaGuard.h"

#include <signal.h>
#include <stdlib.h>
#include <chrono>
#include <lua.hpp>
#include <luajit.h>

namespace
{
    // Instructions between two looks at the clock in interpreted code.
    constexpr int kHookInstructionCount = 1000;

    // The guard whose machine holds LuaJIT's (process-wide) profiler.
    LuaGuard* profiledGuard = nullptr;

    LuaGuard::Sampler sampler = nullptr;
    void* samplerUser = nullptr;

    uint64_t NowNs()
    {
        // The steady clock never goes back, so a change of the system time cannot stretch or cut a
        // budget.
        return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch()).count());
    }

    LuaGuard* GuardOf(lua_State* L)
    {
        void* user = nullptr;
        lua_getallocf(L, &user);
        return static_cast<LuaGuard*>(user);
    }

    // LuaJIT's profiler ticks on SIGPROF and restores the previous disposition when it stops. A tick
    // still pending at that moment would meet the default action and end the process, so the
    // disposition it restores is "ignore".
    void IgnoreStrayProfilerTicks()
    {
        struct sigaction current = {};
        if (sigaction(SIGPROF, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            signal(SIGPROF, SIG_IGN);
    }

    int CallToString(lua_State* L)
    {
        // Both failures leave nil on top, which ErrorText takes as a sign to use its generic text.
        // A number passes here but also ends in the generic text, because ErrorText accepts only a
        // real string.
        if (!luaL_callmeta(L, 1, "__tostring") || !lua_isstring(L, -1))
            lua_pushnil(L);
        return 1;
    }
}

LuaGuard* LuaGuard::Of(lua_State* L)
{
    return GuardOf(L);
}

LuaGuard::~LuaGuard()
{
    // Otherwise the next NewState would stop the profiler through a pointer to a destroyed guard.
    if (profiledGuard == this)
        profiledGuard = nullptr;
}

void* LuaGuard::Allocate(void* user, void* block, size_t oldSize, size_t newSize)
{
    LuaGuard* guard = static_cast<LuaGuard*>(user);
    if (newSize == 0)
    {
        guard->usedBytes -= oldSize;
        free(block);
        return nullptr;
    }
    // Only growth is checked; Lua relies on shrinking to succeed. With a cap of 256 MiB and 255
    // MiB in use, growing a block from 1 to 3 MiB needs 2 more and is refused. The old block stays
    // valid and the count unchanged, as when realloc fails.
    if (newSize > oldSize && guard->usedBytes + (newSize - oldSize) > guard->limits.memoryLimitBytes)
        return nullptr;
    void* result = realloc(block, newSize);
    if (result)
        guard->usedBytes = guard->usedBytes - oldSize + newSize;
    return result;
}

lua_State* LuaGuard::NewState()
{
    lua_State* L = lua_newstate(&LuaGuard::Allocate, this);
    if (!L)
        return nullptr;
    mainState = L;
    lua_sethook(L, &LuaGuard::CountHook, LUA_MASKCOUNT, kHookInstructionCount);
    // Line mode makes compiled traces check the profiler's flag; 1 ms between ticks.
    if (profiledGuard)
        luaJIT_profile_stop(profiledGuard->mainState);
    // Has to come before the start, because LuaJIT later restores the disposition it finds when
    // the profiler starts.
    IgnoreStrayProfilerTicks();
    luaJIT_profile_start(L, "li1", &LuaGuard::ProfilerTick, this);
    profiledGuard = this;
    ownsProfiler = true;
    return L;
}

void LuaGuard::Close(lua_State* L)
{
    if (!L)
        return;
    // A newer machine may have taken over the profiler; stopping it here would then remove that
    // machine's check of compiled code.
    if (ownsProfiler && profiledGuard == this)
    {
        luaJIT_profile_stop(L);
        profiledGuard = nullptr;
    }
    ownsProfiler = false;
    // Closing runs finalizers and frees every block through Allocate, so the guard must still be
    // alive here.
    lua_close(L);
    mainState = nullptr;
}

bool LuaGuard::IsPastDeadline() const
{
    // Outside an entry deadlineNs is left over from the last one, so the depth is tested first.
    return entryDepth > 0 && NowNs() >= deadlineNs;
}

void LuaGuard::CountHook(lua_State* L, lua_Debug* ar)
{
    LuaGuard* guard = GuardOf(L);
    if (!guard->timedOut)
    {
        if (!guard->IsPastDeadline())
            return;
        guard->timedOut = true;
        // From now on every instruction raises, also inside the script's own pcall.
        lua_sethook(L, &LuaGuard::CountHook, LUA_MASKCOUNT, 1);
    }
    // currentline is positive only when the function carries line information; stripped bytecode
    // takes the second message.
    lua_getinfo(L, "Sl", ar);
    if (ar->currentline > 0)
        lua_pushfstring(L, "script stopped: it ran past its time budget of %d ms (in %s, line %d)", int(guard->limits.timeBudgetMs),
                        ar->short_src, ar->currentline);
    else
        lua_pushfstring(L, "script stopped: it ran past its time budget of %d ms (in %s; its bytecode has no line information)",
                        int(guard->limits.timeBudgetMs), ar->short_src);
    lua_error(L);
}

void LuaGuard::ProfilerTick(void* user, lua_State* L, int samples, int vmstate)
{
    LuaGuard* guard = static_cast<LuaGuard*>(user);
    // The hook's mask survives the profiler's callback; its count restarts here.
    if (guard->IsPastDeadline())
        lua_sethook(L, &LuaGuard::CountHook, LUA_MASKCOUNT, 1);
    if (sampler)
        sampler(samplerUser, L, samples, vmstate);
}

void LuaGuard::SetSampler(Sampler newSampler, void* user)
{
    sampler = newSampler;
    samplerUser = user;
}

void LuaGuard::BeginEntry()
{
    if (entryDepth++ == 0)
    {
        entryStartNs = NowNs();
        // Milliseconds to nanoseconds: the default 100.0 ms gives 100,000,000 ns.
        deadlineNs = entryStartNs + uint64_t(limits.timeBudgetMs * 1e6);
        timedOut = false;
    }
}

void LuaGuard::EndEntry(lua_State* L)
{
    // An inner entry leaves timedOut set, so the outer script keeps being stopped after a nested
    // call has failed.
    if (--entryDepth > 0)
        return;
    lastEntryTimedOut = timedOut;
    if (timedOut)
    {
        timedOut = false;
        // Undoes the count of 1, which would make the next entry look at the clock on every
        // instruction. LuaJIT keeps the hook per machine, so passing a coroutine, as Resume does,
        // resets it for all threads.
        lua_sethook(L, &LuaGuard::CountHook, LUA_MASKCOUNT, kHookInstructionCount);
    }
}

int LuaGuard::Call(lua_State* L, int nargs, int nresults)
{
    BeginEntry();
    const int status = lua_pcall(L, nargs, nresults, 0);
    EndEntry(L);
    return status;
}

int LuaGuard::CallC(lua_State* L, int (*fn)(lua_State*), void* user)
{
    BeginEntry();
    const int status = lua_cpcall(L, fn, user);
    EndEntry(L);
    return status;
}

int LuaGuard::Resume(lua_State* thread, int nargs)
{
    BeginEntry();
    // A yield also returns a non-zero status, so the caller must tell LUA_YIELD from an error.
    const int status = lua_resume(thread, nargs);
    EndEntry(thread);
    return status;
}

ke::string LuaGuard::ErrorText(lua_State* L, int idx)
{
    const int type = lua_type(L, idx);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
    {
        size_t length = 0;
        const char* text = lua_tolstring(L, idx, &length);
        return ke::string(text, length);
    }
    if (type == LUA_TNIL)
        return ke::string("(error object is nil)");
    // __tostring may raise or loop: it runs protected, under the budget of the current entry.
    const int absolute = idx > 0 ? idx : lua_gettop(L) + idx + 1;
    if (lua_checkstack(L, 3))
    {
        lua_pushcfunction(L, CallToString);
        // The absolute index was taken before the function was pushed: with five values and idx -1
        // it is 5, while -1 would now name CallToString.
        lua_pushvalue(L, absolute);
        LuaGuard* guard = GuardOf(L);
        // Outside an entry no deadline is running, so guard->Call opens one for the __tostring
        // call.
        const int status = guard->entryDepth > 0 ? lua_pcall(L, 1, 1, 0) : guard->Call(L, 1, 1);
        if (status == 0 && lua_type(L, -1) == LUA_TSTRING)
        {
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            // Copied before the pop, after which Lua may collect the string.
            ke::string result(text, length);
            lua_pop(L, 1);
            return result;
        }
        lua_pop(L, 1);
    }
    return ke::string("(error object is a ") + ke::string(lua_typename(L, type)) + ke::string(" value)");
}
