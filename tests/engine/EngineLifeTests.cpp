/*
 * Starts the engine headless, ticks it and shuts it down, and checks what it logs, how often it
 * calls its systems and what it leaves behind. Two probe systems are registered statically, so
 * every engine in this program creates them; their counters are static and outlive the engine. A
 * fixture resets the counters, replaces the clock by one that moves only when a test adds to it,
 * and provides a scratch folder. It has to be declared before the engine, so that the engine is
 * gone when the real clock returns.
 */
#include "KEngine/Cmd.h"
#include "KEngine/DbgVars.h"
#include "KEngine/Engine.h"
#include "KEngine/GameLibrariesManager.h"
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/GlobalScheduler.h"
#include "KEngine/Lua/LuaSystem.h"
#include "KEngine/Reflect.h"
#include "KEngine/Scene.h"
#include "KEngine/SceneManager.h"
#include "KEngine/SystemsManager.h"
#include "KEngine/TimeSystem.h"

#include "EngineTestSupport.h"
#include "TestSupport.h"

#include <kyaml/Error.h>

#include <SDL.h>

#include <string>
#include <vector>

namespace
{
    struct ProbeState
    {
        int inits = 0;
        int updates = 0;
        int renderUpdates = 0;
        int terms = 0;
        bool failInit = false;
        // Quits the engine after this many rendered frames; -1 never.
        int quitAfterFrames = -1;
    };

    // Two systems of one priority after every engine system: they show the tie rule.
    template <int N>
    class Probe : public System<Probe<N>>
    {
    public:
        static ProbeState state;

        bool Init() override
        {
            state.inits++;
            // The call is counted before it fails, so a failed Init still shows in inits.
            return !state.failInit;
        }
        void Update() override { state.updates++; }
        void RenderUpdate() override
        {
            state.renderUpdates++;
            if (state.renderUpdates == state.quitAfterFrames)
            {
                Engine::Get()->Quit();
            }
        }
        void Term() override { state.terms++; }
        // Both probes give the same priority. The log tests expect TestProbeA to start before
        // TestProbeB and to end after it.
        SystemBase::PriorityInfo GetPriorityInfo() const override { return SystemBase::PriorityInfo{5}; }
    };
    template <int N>
    ProbeState Probe<N>::state;

    using ProbeA = Probe<0>;
    using ProbeB = Probe<1>;
    // The name given here is the one that appears in the log lines and as the script global.
    SystemRegistrator<ProbeA> probeARegistrator("TestProbeA");
    SystemRegistrator<ProbeB> probeBRegistrator("TestProbeB");

    // In milliseconds. It stands still during a tick, so the number of fixed steps depends only on
    // what a test adds.
    uint64_t fakeTicks = 0;
    uint64_t FakeTicks()
    {
        return fakeTicks;
    }

    // Fresh probes, a frozen clock and a scratch folder for one test.
    struct EngineFixture
    {
        EngineFixture()
        {
            ProbeA::state = ProbeState();
            ProbeB::state = ProbeState();
            fakeTicks = 1000;
            TimeClock::SetTickSource(FakeTicks);
        }
        // A null source gives the clock back its own, so later tests do not run on frozen time.
        ~EngineFixture() { TimeClock::SetTickSource(nullptr); }

        ScratchDir scratch;
    };

    // Filter for the log comparisons. An engine message that starts with one of these has to be
    // listed in the expected sequences too, at its exact place.
    const std::vector<std::string> lifePrefixes = {"Engine ", "Init ", "Term ", "All systems", "Found engine",
                                                   "Failed to init"};

    // A command line that owns its texts: "engine-tests" and the given arguments.
    struct Argv
    {
        explicit Argv(std::vector<std::string> args) : texts(std::move(args))
        {
            // Inserted before any pointer is taken, because the insertion moves the strings. For
            // the same reason texts must not change later, and a copied Argv would still point
            // into the texts of its source.
            texts.insert(texts.begin(), "engine-tests");
            for (const std::string& text : texts)
            {
                pointers.push_back(text.c_str());
            }
        }
        int size() const { return static_cast<int>(pointers.size()); }
        const char** data() { return pointers.data(); }

        std::vector<std::string> texts;
        std::vector<const char*> pointers;
    };

    // A headless engine started with the given arguments, terminated at the end of the scope.
    struct StartedEngine
    {
        explicit StartedEngine(std::vector<std::string> args) : argv(std::move(args))
        {
            started = engine.Initialize(argv.size(), argv.data());
        }
        ~StartedEngine() { engine.Terminate(); }

        // Declared before the engine and so destroyed after it: the argument texts stay valid for
        // the engine's whole life.
        Argv argv;
        Engine engine;
        bool started = false;
    };

    size_t RegisteredSystemsCount()
    {
        // The cast reaches the list of registrators, which the test of repeated lives compares
        // before and after.
        return static_cast<GameLibraryStaticStorageImpl&>(GameLibraryStaticStorage::Get()).systemRegistrators.size();
    }
}

TEST_CASE("Engine start-up and shutdown log their steps in order")
{
    EngineFixture fixture;
    LogCapture log;
    REQUIRE(RunEngine({"headless=true"}, 1));
    // Systems end in the exact reverse of their start order. The engine is itself one of them,
    // starting after GlobalScheduler, which is why "Found engine" turns up in the middle of the
    // shutdown. A new system needs a line in both halves, and in the list of the failed start
    // below.
    const std::vector<std::string> expected = {
        "Engine Init started", "Init StringsStorageSystem", "Init AudioSystemInternal", "Init AssetDatabase", "Init LuaSystem", "Init SceneManager", "Init Render", "Init VertexLayoutSystem",
        "Init PhysicsSystem", "Init AudioSystem", "Init MeshColliderStorageSystem", "Init ImGuiTestSystem", "Init UIDebugTextSystem", "Init SceneEnvironmentSystem", "Init ShadowmapBufferSystem", "Init Time",
        "Init Resources", "Init RenderEvents", "Init ParticleSystemLayout", "Init Input", "Init Graphics", "Init GlobalScheduler", "Init Engine", "Init DecalSystem",
        "Init CompressionSystem", "Init Cmd", "Init DbgVarsSystem", "Init TestProbeA", "Init TestProbeB",
        "All systems inited", "Engine Inited", "Engine Term started", "Term TestProbeB", "Term TestProbeA",
        "Term DbgVarsSystem", "Term Cmd", "Term CompressionSystem", "Term DecalSystem", "Term Engine", "Found engine",
        "Term GlobalScheduler", "Term Graphics", "Term Input", "Term ParticleSystemLayout", "Term RenderEvents", "Term Resources", "Term Time", "Term ShadowmapBufferSystem", "Term SceneEnvironmentSystem", "Term UIDebugTextSystem",
        "Term ImGuiTestSystem", "Term MeshColliderStorageSystem", "Term AudioSystem",
        "Term PhysicsSystem", "Term VertexLayoutSystem", "Term Render", "Term SceneManager",
        "Term LuaSystem", "Term AssetDatabase", "Term AudioSystemInternal", "Term StringsStorageSystem", "Engine Terminated"};
    CHECK(log.LinesStartingWith(lifePrefixes) == expected);
}

TEST_CASE("Every engine system is a script global under its registered name, also after a reload")
{
    EngineFixture fixture;
    LogCapture log;
    StartedEngine started({"headless=true"});
    REQUIRE(started.started);
    LuaSystem* host = LuaSystem::Get();
    REQUIRE(host);
    const char* probe = "print(type(Time), type(LuaSystem), type(TestProbeA), type(AssetDatabase), type(Instantiate))";
    CHECK(host->ExecuteLuaString(probe).empty());
    CHECK(log.Contains("userdata userdata userdata userdata function"));
    // Drops the first output, so the second check can only be met by what is printed after the
    // reload.
    log.lines.clear();
    host->ReloadScripts();
    CHECK(host->ExecuteLuaString(probe).empty());
    CHECK(log.Contains("userdata userdata userdata userdata function"));
}

TEST_CASE("A system whose Init fails stops the start-up and every created system is terminated")
{
    EngineFixture fixture;
    LogCapture log;
    // Set before the engine exists, since Initialize already runs the probe's Init.
    ProbeA::state.failInit = true;
    {
        Engine engine;
        Argv argv({"headless=true"});
        CHECK_FALSE(engine.Initialize(argv.size(), argv.data()));
        // Ticking an engine that failed to start must do nothing; the probe's update count below
        // stays 0.
        engine.MainLoopTick(true);
    }
    // Initialize shuts everything down by itself when a system fails, so the sequence of Term
    // lines comes before the destructor's message.
    const std::vector<std::string> expected = {
        "Engine Init started", "Init StringsStorageSystem", "Init AudioSystemInternal", "Init AssetDatabase", "Init LuaSystem", "Init SceneManager", "Init Render", "Init VertexLayoutSystem",
        "Init PhysicsSystem", "Init AudioSystem", "Init MeshColliderStorageSystem", "Init ImGuiTestSystem", "Init UIDebugTextSystem", "Init SceneEnvironmentSystem", "Init ShadowmapBufferSystem", "Init Time",
        "Init Resources", "Init RenderEvents", "Init ParticleSystemLayout", "Init Input", "Init Graphics", "Init GlobalScheduler", "Init Engine", "Init DecalSystem",
        "Init CompressionSystem", "Init Cmd", "Init DbgVarsSystem", "Init TestProbeA",
        "Failed to init 'TestProbeA' system", "Engine Term started", "Term TestProbeB", "Term TestProbeA",
        "Term DbgVarsSystem", "Term Cmd", "Term CompressionSystem", "Term DecalSystem", "Term Engine", "Found engine",
        "Term GlobalScheduler", "Term Graphics", "Term Input", "Term ParticleSystemLayout", "Term RenderEvents", "Term Resources", "Term Time", "Term ShadowmapBufferSystem", "Term SceneEnvironmentSystem", "Term UIDebugTextSystem",
        "Term ImGuiTestSystem", "Term MeshColliderStorageSystem", "Term AudioSystem",
        "Term PhysicsSystem", "Term VertexLayoutSystem", "Term Render", "Term SceneManager",
        "Term LuaSystem", "Term AssetDatabase", "Term AudioSystemInternal", "Term StringsStorageSystem", "Engine Terminated",
        "Engine was not terminated. Terminating on destructor"};
    CHECK(log.LinesStartingWith(lifePrefixes) == expected);
    CHECK(ProbeB::state.inits == 0);
    // TestProbeB was created but never started, and is terminated all the same. A system's Term
    // therefore has to cope with an Init that failed or never ran.
    CHECK(ProbeB::state.terms == 1);
    CHECK(ProbeA::state.updates == 0);
    // Checked apart from the sequence, because it starts with "Engine::" and the prefix "Engine "
    // filters it out.
    CHECK(log.Contains("Engine::Term called without init"));
}

TEST_CASE("quit renders exactly the frames it is given")
{
    struct Case
    {
        std::vector<std::string> args;
        int frames;
    };
    // A missing, zero or negative count quits before the first frame, and the last of several
    // --quit commands wins. Unknown commands and surplus arguments do not stop the start.
    const Case cases[] = {
        {{"--quit"}, 0},
        {{"--quit", "0"}, 0},
        {{"--quit", "-2"}, 0},
        {{"--quit", "1"}, 1},
        {{"--quit", "3"}, 3},
        {{"--quit", "5", "--quit", "2"}, 2},
        {{"--unknown", "--quit", "2", "extra"}, 2},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.args);
        EngineFixture fixture;
        // Upper bound for the loop: if --quit did not work, the probe would end it after 50 frames
        // and the count would fail the check, where otherwise the test would hang.
        ProbeA::state.quitAfterFrames = 50;
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "headless=true");
        {
            StartedEngine running(args);
            REQUIRE(running.started);
            running.engine.MainLoop();
        }
        CHECK(ProbeA::state.renderUpdates == c.frames);
    }
}

TEST_CASE("quit reads its frame count as atoi does: a word that is no number quits at once")
{
    struct Case
    {
        const char* count;
        int frames;
        const char* warning;  // null when the whole word is a number
    };
    // The number is read up to the first character that does not fit, as in "3x", which gives 3
    // with a warning. Leading blanks and a plus sign belong to a number and cause none. The
    // 11-digit count is clamped to 2147483647, so that run ends by the probe's limit of 50 frames.
    const Case cases[] = {
        {"x", 0, "'quit' command read 'x' as 0 frames"},
        {"", 0, "'quit' command read '' as 0 frames"},
        {"-", 0, "'quit' command read '-' as 0 frames"},
        {"3x", 3, "'quit' command read '3x' as 3 frames"},
        {"-7abc", 0, "'quit' command read '-7abc' as -7 frames"},
        {"99999999999x", 50, "'quit' command read '99999999999x' as 2147483647 frames"},
        {" 2", 2, nullptr},
        {"+1", 1, nullptr},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.count);
        EngineFixture fixture;
        LogCapture log;
        ProbeA::state.quitAfterFrames = 50;
        {
            StartedEngine running({"headless=true", "--quit", c.count});
            REQUIRE(running.started);
            // The command has taken effect by the time Initialize returns, so a count of 0 is
            // already pending before the loop starts.
            CHECK(running.engine.IsQuitPending() == (c.frames == 0));
            running.engine.MainLoop();
        }
        CHECK(ProbeA::state.renderUpdates == c.frames);
        if (c.warning)
            CHECK(log.Contains(c.warning));
    }
}

TEST_CASE("Fixed steps catch up with the render clock, at most 100 per frame")
{
    EngineFixture fixture;
    StartedEngine running({"headless=true"});
    REQUIRE(running.started);
    struct Step
    {
        const char* title;
        uint64_t advanceMs;
        bool forced;
        int expectedSteps;
    };
    // 60 steps a second; the first tick starts both clocks at 0.
    const Step steps[] = {
        {"the clocks equal: one step", 0, false, 1},
        {"the fixed clock ahead: none", 0, false, 0},
        {"forced: one", 0, true, 1},
        {"forced when already ahead: still one more", 0, true, 1},
        {"a stall: capped at 100", 60000, false, 100},
        {"the stall's excess is never simulated", 0, false, 0},
        {"half a second: 30", 500, false, 30},
    };
    int renders = 0;
    for (const Step& step : steps)
    {
        CAPTURE(step.title);
        fakeTicks += step.advanceMs;
        int before = ProbeA::state.updates;
        running.engine.MainLoopTick(step.forced);
        renders++;
        CHECK(ProbeA::state.updates - before == step.expectedSteps);
        // Each tick renders once, whether it ran no fixed step or 100.
        CHECK(ProbeA::state.renderUpdates == renders);
    }
}

TEST_CASE("Three engine lives in one process leave every static as it was")
{
    EngineFixture fixture;
    // Taken before the first life. Comparing each later life with these values also shows a
    // leftover that grows by one per life.
    size_t handlersBefore = logHandlers.size();
    size_t registratorsBefore = RegisteredSystemsCount();
    kyaml::ErrorHook hookBefore = kyaml::GetErrorHook();
    for (int life = 0; life < 3; life++)
    {
        CAPTURE(life);
        dbg_force10fps = false;
        {
            Engine engine;
            Argv argv({"headless=true", "--setcfg", "persistentStringsStorage", "false"});
            REQUIRE(engine.Initialize(argv.size(), argv.data()));
            CHECK(Engine::Get() == &engine);
            CHECK(SystemsManager::manager != nullptr);
            // While it runs, the engine has its own hook for YAML errors in place; the one found
            // before has to be back afterwards.
            CHECK(kyaml::GetErrorHook() != hookBefore);
            engine.MainLoopTick(true);
            engine.Terminate();
            // A second Terminate must change nothing: the probe's terms still go up by one per
            // life.
            engine.Terminate();
        }
        CHECK(Engine::Get() == nullptr);
        CHECK(SystemsManager::manager == nullptr);
        CHECK(GameLibrariesManager::Get() == nullptr);
        CHECK(Cmd::Get() == nullptr);
        CHECK(GlobalScheduler::Get() == nullptr);
        CHECK(Time::Get() == nullptr);
        CHECK(DbgVarsSystem::Get() == nullptr);
        CHECK(logHandlers.size() == handlersBefore);
        CHECK(RegisteredSystemsCount() == registratorsBefore);
        CHECK(kyaml::GetErrorHook() == hookBefore);
        // The fixture resets the counters once for all three lives, so they add up.
        CHECK(ProbeA::state.inits == life + 1);
        CHECK(ProbeA::state.terms == life + 1);
    }
}

TEST_CASE("Initialize on a running engine fails without touching it")
{
    EngineFixture fixture;
    LogCapture log;
    {
        StartedEngine running({"headless=true"});
        REQUIRE(running.started);
        // Refused with a log line. The counts below show that the running systems were neither
        // started again nor shut down by the refused call.
        CHECK_FALSE(running.engine.Initialize(running.argv.size(), running.argv.data()));
        CHECK(log.Contains("Engine::Init called twice"));
        int before = ProbeA::state.renderUpdates;
        running.engine.MainLoopTick(true);
        CHECK(ProbeA::state.renderUpdates == before + 1);
        CHECK(ProbeA::state.terms == 0);
    }
    CHECK(ProbeA::state.terms == 1);
}

TEST_CASE("Without a scene key the first fixed step makes an empty scene current")
{
    EngineFixture fixture;
    StartedEngine running({"headless=true"});
    REQUIRE(running.started);
    // Forced, so that a fixed step is certain to run: the empty scene is made there and not in
    // Initialize.
    running.engine.MainLoopTick(true);
    // Holds a share of the scene, and is declared after the engine so that it is released before
    // the shutdown.
    const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
    REQUIRE(scene);
    CHECK(scene->IsInited());
    CHECK(scene->GetAllGameObjects().empty());
}

TEST_CASE("The main loop's debug variables")
{
    EngineFixture fixture;
    StartedEngine running({"headless=true"});
    REQUIRE(running.started);
    Engine& engine = running.engine;

    SECTION("a profiler capture spans the ticks that see dbg_capturePerf set")
    {
        dbg_capturePerf = true;
        engine.MainLoopTick(true);
        engine.MainLoopTick(true);
        // Nothing is written while the variable is set. The capture is saved by the first tick
        // that finds it cleared.
        CHECK_FALSE(ScratchDir::Exists("temp/optickCapture.txt"));
        dbg_capturePerf = false;
        engine.MainLoopTick(true);
        CHECK(ScratchDir::Exists("temp/optickCapture.txt"));
    }
    SECTION("dbg_force10fps makes a tick last at least a tenth of a second")
    {
        dbg_force10fps = true;
        // SDL's own clock, because the engine's is frozen by the fixture and would measure 0.
        uint64_t start = SDL_GetTicks64();
        engine.MainLoopTick(true);
        CHECK(SDL_GetTicks64() - start >= 100);
        // The variable is global, and left on it would slow down the ticks of later tests.
        dbg_force10fps = false;
    }
}

namespace
{
    void FailAnAssertion()
    {
        // The test below looks for this expression, the function's name and the file's name in the
        // log, so renaming any of them breaks it. SDL keeps the state of an assertion per place in
        // the code: two calls of this function hit the same assertion, where two written-out
        // macros would be separate ones.
        SDL_assert_release(1 + 1 == 3);
    }
}

TEST_CASE("Headless runs log a failed assertion once and go on")
{
    EngineFixture fixture;
    LogCapture log;
    {
        StartedEngine running({"headless=true"});
        REQUIRE(running.started);
        FailAnAssertion();
        FailAnAssertion();
    }
    int logged = 0;
    for (const std::string& line : log.lines)
    {
        if (line.rfind("Assert '1 + 1 == 3' failed at file ", 0) == 0)
        {
            logged++;
            CHECK(line.find("EngineLifeTests.cpp:") != std::string::npos);
            CHECK(line.find(" in function 'FailAnAssertion'.") != std::string::npos);
        }
    }
    CHECK(logged == 1);
    // The engine installs its own handler for its lifetime; after the shutdown SDL's default must
    // be back.
    CHECK(SDL_GetAssertionHandler(nullptr) == SDL_GetDefaultAssertionHandler());
}

TEST_CASE("The engine's reflected type and its platform")
{
    ReflectedTypeBase* type = Engine::TypeOf();
    CHECK(std::string(type->GetName()) == "Engine");
    CHECK(type->GetParentType() == SystemBase::TypeOf());
    bool hasPlatformMethod = false;
    for (const ReflectedMethod& method : type->GetMethods())
    {
        hasPlatformMethod = hasPlatformMethod || std::string(method.name) == "GetCurrentPlatform";
    }
    CHECK(hasPlatformMethod);
    CHECK(std::string(GetReflectedType<Platform>()->GetName()) == "Platform");
    // Never initialized: the platform and the type can be asked for without a start.
    Engine engine;
    // Ties this test to Linux builds.
    CHECK(engine.GetCurrentPlatform() == Platform::Linux);
    CHECK(engine.GetType() == type);
    // Cmd has no reflected type of its own, so it reports the one of its base class.
    CHECK(Cmd().GetType() == SystemBase::TypeOf());
}

TEST_CASE("compress and decompress run from the command line")
{
    EngineFixture fixture;
    LogCapture log;
    // 5000 equal bytes, so the packed file is sure to be smaller than the input.
    const std::string content(5000, 'k');
    ScratchDir::WriteFile("input.bin", content);
    {
        // The commands run in the order given, so the unpacking finds the file the first command
        // wrote. The next "--" word ends a command's arguments, which leaves the last compress
        // with one; it logs that and the start still succeeds.
        StartedEngine running({"headless=true", "--compress", "input.bin", "packed.bin", "--decompress", "packed.bin",
                               "unpacked.bin", "--compress", "input.bin", "--quit"});
        REQUIRE(running.started);
    }
    std::string packed;
    std::string unpacked;
    REQUIRE(ScratchDir::ReadFile("packed.bin", packed));
    REQUIRE(ScratchDir::ReadFile("unpacked.bin", unpacked));
    CHECK(packed.size() < content.size());
    CHECK(unpacked == content);
    CHECK(log.Contains("'compress' command expected at least 2 arguments (got 1)"));
    // The main loop is never entered, so the commands did their work without a frame.
    CHECK(ProbeA::state.renderUpdates == 0);
}
