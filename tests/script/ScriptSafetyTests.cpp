// The sandbox, runaway scripts, the memory cap and hostile error values.
#include "ScriptTestSupport.h"

#include <signal.h>
#include <chrono>
#include "KEngine/GameObject.h"
#include "KEngine/Lua/LuaComponent.h"
#include "KEngine/Lua/LuaGuard.h"
#include "KEngine/Lua/LuaScript.h"

TEST_CASE("The sandbox: every forbidden global is nil or refuses")
{
    ScriptFixture f;
    const std::vector<std::string> absent = {
        "io", "package", "ffi", "jit", "dofile", "loadfile", "getfenv", "setfenv", "newproxy", "module",
        "os.execute", "os.remove", "os.rename", "os.exit", "os.getenv", "os.tmpname", "string.dump",
        "debug.getregistry", "debug.getinfo", "debug.sethook", "debug.setmetatable", "debug.getupvalue",
    };
    for (const std::string& name : absent)
    {
        INFO(name);
        // Indexing a nil parent would raise an error instead of giving "nil", so for the dotted
        // names this also shows that os, string and debug themselves exist.
        CHECK(f.Run("return tostring(" + name + ")") == "nil");
    }
    const std::vector<std::string> present = {"os.clock", "os.time", "os.date", "os.difftime", "debug.traceback",
                                              "coroutine.wrap", "bit.band", "string.format", "table.insert", "math.floor"};
    for (const std::string& name : present)
    {
        INFO(name);
        CHECK(f.Run("return type(" + name + ")") == "function");
    }
    // Bytecode cannot come in through load, nor through a reader function.
    CHECK(f.Run("return select(2, load('\\27LJ\\2 junk'))").find("wrong mode") != std::string::npos);
    // Byte 27, escape, opens a precompiled LuaJIT chunk; the doubled backslash leaves the escape
    // for Lua to read. A refused load returns nil and a message, and select(2, ...) picks the
    // message.
    CHECK(f.Run("return select(2, loadstring('\\27LJ'))").find("wrong mode") != std::string::npos);
    CHECK(f.Run("return select(2, load(function() return nil end))") == "load accepts source text only");
    CHECK(f.Run("return loadstring('return 5')()") == "5");
    CHECK(f.Run("collectgarbage('stop')").find("not available to scripts") != std::string::npos);
    CHECK(f.Run("return require('ffi')").find("returned 'nil'") != std::string::npos);
}

TEST_CASE("Runaway scripts are stopped after the budget, with the JIT on, and the engine goes on")
{
    ScriptFixture f;
    const std::vector<std::string> loops = {
        "while true do end",
        "local x = 0 while true do x = x + 1 end",
        "while true do pcall(function() while true do end end) end",
        "local function f(n) return n end while true do f(1) end",
        "for i = 1, 1e18 do local t = {} end",
        "coroutine.wrap(function() while true do end end)()",
        "while true do xpcall(function() while true do end end, function() while true do end end) end",
        "local t = setmetatable({}, {__index = function(t, k) while true do end end}) return t.x",
        "while true do coroutine.resume(coroutine.create(function() while true do end end)) end",
    };
    for (const std::string& loop : loops)
    {
        INFO(loop);
        const auto start = std::chrono::steady_clock::now();
        const std::string result = f.Run(loop);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        CHECK(result.find("time budget of 50 ms (in test, line 1)") != std::string::npos);
        INFO(result);
        CHECK(ms < 1000.0);
    }
    // xpcall still hands ordinary errors to the script's handler, with the arguments.
    CHECK(f.Run("local ok, e = xpcall(function(a) error('x' .. a, 0) end, function(m) return 'handled ' .. m end, 7) return e") == "handled x7");
    // The handler does not run without an error; the three values are true, 1 and 2.
    CHECK(f.Run("return select('#', xpcall(function(a, b) return a, b end, print, 1, 2))") == "3");
    // The machine works normally afterwards.
    CHECK(f.Run("local s = 0 for i = 1, 1000 do s = s + i end return s") == "500500");

    // A component whose Update runs away is disabled with an Error after one budget.
    auto component = tinystl::make_shared<LuaComponent>();
    component->script = tinystl::static_pointer_cast<LuaScript>(f.db.Load(ke::string_view("scripts/runaway.lua"), LuaScript::TypeOf()));
    auto scene = MakePhysicsScene();
    auto go = tinystl::make_shared<GameObject>();
    go->AddComponent(component);
    scene->AddGameObject(go);
    // Three steps would log up to three updates if the component stayed enabled; finding the first
    // but not the second shows that it ran once.
    StepScene(*scene, 3);
    CHECK(f.Logged(LogLevel::Log, "runaway update 1"));
    CHECK_FALSE(f.Logged(LogLevel::Log, "runaway update 2"));
    CHECK(f.LoggedContaining(LogLevel::Error, "LuaComponent 'runaway': 'Update' ran past its time budget"));
    CHECK(f.LoggedContaining(LogLevel::Error, "(in runaway, line 8)"));
    CHECK(!component->IsEnabled());

    // A constructor that runs away, catching every error, is stopped too.
    auto stubborn = tinystl::make_shared<LuaComponent>();
    stubborn->script = tinystl::static_pointer_cast<LuaScript>(f.db.Load(ke::string_view("scripts/runawaynew.lua"), LuaScript::TypeOf()));
    auto go2 = tinystl::make_shared<GameObject>();
    go2->AddComponent(stubborn);
    // No StepScene follows, so the constructor must have run and been stopped by the time this
    // returns. The failed construction must also leave ref empty.
    scene->AddGameObject(go2);
    CHECK(f.LoggedContaining(LogLevel::Error, "'new' ran past its time budget"));
    CHECK(!stubborn->ref);
}

TEST_CASE("The memory cap, deep recursion and odd error values are reported, never fatal")
{
    ScriptFixture f;
    // Room for the bomb to reach the cap also in slow (sanitized) builds.
    f.host.settings->timeBudgetMs = 5000.0f;
    f.host.ReloadScripts();
    // Lua shares equal strings, so the appended i makes each one a new block of about 1 MB; some
    // 67 of them reach the 64 MB cap. The doubling on the next line gets there in at most 26
    // steps, since the cap is 2^26 bytes.
    CHECK(f.Run("local t = {} for i = 1, 1e9 do t[i] = string.rep('x', 1000000) .. i end").find("not enough memory") != std::string::npos);
    CHECK(f.Run("local s = 'x' while true do s = s .. s end").find("not enough memory") != std::string::npos);
    // A plain collect is allowed, unlike 'stop', and the strings of the failed chunks are
    // unreachable by now.
    CHECK(f.Run("collectgarbage() return 'alive'") == "alive");
    CHECK(f.host.GetGuard()->GetUsedBytes() < (size_t(64) << 20));

    // The addition keeps r from being a tail call, which would loop without using up the stack.
    CHECK(f.Run("local function r(n) return 1 + r(n + 1) end return r(1)").find("stack overflow") != std::string::npos);
    CHECK(f.Run("local t = setmetatable({}, {__index = function(t, k) return t[k] end}) return t.x").find("error: ") == 0);
    CHECK(f.Run("error({})") == "error: (error object is a table value)");
    CHECK(f.Run("error(nil)") == "error: (error object is nil)");
    // When __tostring fails or runs past the budget, the message falls back to the value's type,
    // as for a plain table; a string it returns is used as the message.
    CHECK(f.Run("error(setmetatable({}, {__tostring = function() error('again') end}))") == "error: (error object is a table value)");
    CHECK(f.Run("error(setmetatable({}, {__tostring = function() return 'custom' end}))") == "error: custom");
    CHECK(f.Run("error(setmetatable({}, {__tostring = function() while true do end end}))") == "error: (error object is a table value)");
    CHECK(f.Run("return 'still running'") == "still running");
}

TEST_CASE("A profiler tick that arrives after the machine closed does not end the process")
{
    LuaGuard guard(LuaGuard::Limits{});
    lua_State* L = guard.NewState();
    REQUIRE(L);
    // raise returns only after the signal has been handled, and the default action of SIGPROF ends
    // the process. Reaching SUCCEED therefore shows that the signal is still handled or ignored
    // after Close.
    guard.Close(L);
    // The tick LuaJIT's timer may still have pending when its profiler stops.
    raise(SIGPROF);
    SUCCEED("still running");
}
