// Costs of the script host, each beside the same work in C++.
#include "ScriptTestSupport.h"

#include <algorithm>
#include <chrono>
#include <lua.hpp>
#include <luajit.h>
#include "KEngine/GameObject.h"
#include "KEngine/Lua/LuaComponent.h"
#include "KEngine/Lua/LuaScript.h"

namespace
{
    // With --skip-benchmarks every piece runs once, with small counts, and nothing is printed.
    bool Measuring()
    {
        return !ke::test::SkipBenchmarks();
    }

    // The best of five runs: the machine is shared.
    double Seconds(const std::function<void()>& work)
    {
        // Starts far above any real timing, so the first run replaces it.
        double best = 1e30;
        for (int run = 0; run < (Measuring() ? 5 : 1); ++run)
        {
            const auto start = std::chrono::steady_clock::now();
            work();
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    }

    // The ratio is script time over C++ time, and is printed as 0 when the C++ time is not
    // positive, which avoids a division by zero.
    void Report(const char* what, double script, double native, const char* unit = "us")
    {
        if (!Measuring())
            return;
        printf("%-46s script %9.4f %s   C++ %9.4f %s   ratio %8.1f\n", what, script, unit, native, unit, native > 0 ? script / native : 0.0);
    }

    // Runs `body` n times inside one script loop; microseconds per iteration.
    double ScriptLoopUs(ScriptFixture& f, const std::string& body, int n)
    {
        // The body may use i, s and probe. Copying probe into a local keeps a global lookup out of
        // each iteration, and s is returned so that the loop has a result.
        const std::string code = "local probe = probe local n = " + std::to_string(n) + " local s = 0 for i = 1, n do " + body + " end return s";
        // One untimed run comes first. A body that raises an error would end early and look very
        // fast, so the run's text is searched for "error" before anything is measured.
        REQUIRE(f.Run(code).find("error") == std::string::npos);
        // Each timed run also loads the code, a cost that is spread over the n iterations.
        return Seconds([&] { f.Run(code); }) * 1e6 / n;
    }
}

TEST_CASE("Script host benchmarks", "[!benchmark]")
{
    ScriptFixture f;
    // Loops of many iterations run as one entry.
    f.host.settings->timeBudgetMs = 10000.0f;
    f.host.ReloadScripts();
    auto probe = tinystl::make_shared<ScriptProbe>();
    f.host.RegisterGlobalObject("probe", tinystl::static_pointer_cast<Object>(probe));
    const int n = Measuring() ? 200000 : 100;
    // Volatile, so the compiler cannot drop the native loops as work without a result.
    volatile float sink = 0.0f;
    const double nativeFieldUs = Seconds([&] {
        for (int i = 0; i < n; ++i)
        {
            // The field is looked up by name in each iteration, not once before the loop, so the
            // baseline includes the search. The same figure serves for the field read, the field
            // write and the method call.
            const ReflectedField* field = ScriptProbe::TypeOf()->FindField("speed");
            sink = sink + *static_cast<float*>(field->GetPtr(probe.get()));
        }
    }) * 1e6 / n;
    Report("reflected field read", ScriptLoopUs(f, "s = s + probe.speed", n), nativeFieldUs);
    Report("reflected field write", ScriptLoopUs(f, "probe.speed = i", n), nativeFieldUs);
    Report("reflected method call", ScriptLoopUs(f, "probe:Scale(1)", n), nativeFieldUs);
    const double nativeVectorUs = Seconds([&] {
        ke::Vector3 v{0, 0, 0};
        for (int i = 0; i < n; ++i)
            v = v + ke::Vector3(1.0f, 2.0f, float(i));
        sink = sink + v.x;
    }) * 1e6 / n;
    // The result feeds into s through v.x, so the additions are used and not just discarded.
    Report("vector add (allocates a userdata)", ScriptLoopUs(f, "local v = vector(1, 2, i) + vector(1, 1, 1) s = v.x", n), nativeVectorUs);

    // The runaway guard under the JIT: the same loop in the guarded machine, in a bare LuaJIT
    // state, and in the guarded machine with the JIT off (the fallback the guard makes needless).
    const std::string compute = Measuring() ? "local s = 0 for i = 1, 3000000 do s = s + math.sqrt(i) * 0.5 end return s"
                                            : "local s = 0 for i = 1, 100 do s = s + math.sqrt(i) * 0.5 end return s";
    const double guardedMs = Seconds([&] { f.Run(compute); }) * 1e3;
    lua_State* bare = luaL_newstate();
    luaL_openlibs(bare);
    // Loading is timed along with running, as in the guarded case, where Run also receives source
    // text. Each run leaves one result on the stack, five at most, and closing the state releases
    // them.
    const double bareMs = Seconds([&] {
        luaL_loadstring(bare, compute.c_str());
        lua_pcall(bare, 0, 1, 0);
    }) * 1e3;
    lua_close(bare);
    // Switches the JIT off for the whole machine. It must be switched on again before the later
    // sections, or they would measure interpreted code.
    luaJIT_setmode(f.host.L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    const double interpretedMs = Seconds([&] { f.Run(compute); }) * 1e3;
    const double interpretedFieldUs = ScriptLoopUs(f, "s = s + probe.speed", n);
    luaJIT_setmode(f.host.L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_ON);
    Report("3e6-step sqrt loop, guarded, JIT on vs bare LuaJIT", guardedMs, bareMs, "ms");
    Report("3e6-step sqrt loop, guarded, JIT off vs bare LuaJIT", interpretedMs, bareMs, "ms");
    Report("reflected field read, JIT off", interpretedFieldUs, nativeFieldUs);

    // 1,000 components' Update through the scene.
    const std::string counter = "local C = {} C.__index = C\n"
                                "function C.new() return setmetatable({ n = 0 }, C) end\n"
                                "function C:Update() self.n = self.n + 1 end\n"
                                "return C\n";
    f.WriteSource("scripts/counter.lua", counter);
    f.host.ReloadScripts();
    // The cast is unchecked, but it passes an empty pointer through, and the REQUIRE stops the
    // test before any component uses it.
    auto script = tinystl::static_pointer_cast<LuaScript>(f.db.Load(ke::string_view("scripts/counter.lua"), LuaScript::TypeOf()));
    REQUIRE(script);
    auto scene = MakePhysicsScene();
    ke::vector<tinystl::shared_ptr<LuaComponent>> components;
    for (int i = 0; i < 1000; ++i)
    {
        auto component = tinystl::make_shared<LuaComponent>();
        component->script = script;
        auto go = tinystl::make_shared<GameObject>();
        go->AddComponent(component);
        scene->AddGameObject(go);
        components.push_back(component);
    }
    const int steps = Measuring() ? 100 : 2;
    // Time per step with 1,000 components. The same number of steps in an empty scene is measured
    // next and subtracted, which leaves the cost of the components alone.
    const double stepMs = Seconds([&] { StepScene(*scene, steps); }) * 1e3 / steps;
    auto emptyScene = MakePhysicsScene();
    const double emptyMs = Seconds([&] { StepScene(*emptyScene, steps); }) * 1e3 / steps;
    // Update is virtual and adds one to a counter, the nearest C++ match to the script callback.
    struct Counter
    {
        int n = 0;
        virtual ~Counter() = default;
        virtual void Update() { ++n; }
    };
    ke::vector<Counter*> natives;
    for (int i = 0; i < 1000; ++i)
        natives.push_back(new Counter());
    const double nativeMs = Seconds([&] {
        for (int s = 0; s < steps; ++s)
            for (Counter* c : natives)
                c->Update();
    }) * 1e3 / steps;
    // The vector holds raw pointers, so the counters have to be deleted by hand.
    for (Counter* c : natives)
        delete c;
    // From milliseconds per step to microseconds per call: times 1e3, then divided by 1,000
    // components. A step that costs 0.5 ms more than the empty one is 0.5 us per call.
    Report("component callback (per call)", (stepMs - emptyMs) * 1e3 / 1000.0, nativeMs * 1e3 / 1000.0);
    Report("1,000 script components: one step", stepMs - emptyMs, nativeMs, "ms");

    // The host's per-update work (one collection step, identity sweep) with them all alive.
    const double gcMs = Seconds([&] {
        for (int s = 0; s < steps; ++s)
            f.host.Update();
    }) * 1e3 / steps;
    // The second figure is the empty scene's step time, so the ratio compares the host's update
    // with a scene step, not with the same work in C++.
    Report("host update (GC step), 1,000 live components", gcMs, emptyMs, "ms");

    // Reload of 50 modules.
    for (int i = 0; i < 50; ++i)
        f.WriteSource("scripts/bench" + std::to_string(i) + ".lua", counter);
    // An untimed reload picks up the new files first, so the timed runs measure repeated reloads
    // and not the first load.
    f.host.ReloadScripts();
    const double reloadMs = Seconds([&] { f.host.ReloadScripts(); }) * 1e3;
    // The baseline only compiles the same source 50 times, each in a new state. The chunks are not
    // run, and no components are involved.
    const double parseMs = Seconds([&] {
        for (int i = 0; i < 50; ++i)
        {
            lua_State* L = luaL_newstate();
            luaL_loadbuffer(L, counter.c_str(), counter.size(), "c");
            lua_close(L);
        }
    }) * 1e3;
    Report("reload: 60 modules, 1,000 components", reloadMs, parseMs, "ms");
    // Locals are destroyed in reverse order, so the host in f is still alive here and outlives
    // both the components and the scene.
    for (auto& component : components)
        component->SetEnabled(false);
}
