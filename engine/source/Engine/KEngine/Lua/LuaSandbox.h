#pragma once
// What scripts can reach. The machine gets the base library without dofile, loadfile, getfenv,
// setfenv, newproxy and module; load and loadstring that accept source text only;
// collectgarbage limited to "count", "step" and "collect"; string without dump; table, math,
// bit, coroutine; os with clock, time, date and difftime; debug with traceback. Never io,
// package, ffi or jit (the jit library is opened only to start the compiler, then removed).

struct lua_State;

namespace LuaSandbox
{
    // Installs the libraries into the machine's globals.
    void OpenLibraries(lua_State* L);
    // Pushes a new globals table for one module: its writes stay in it, reads fall through to
    // the shared globals.
    void PushModuleEnvironment(lua_State* L);
}
