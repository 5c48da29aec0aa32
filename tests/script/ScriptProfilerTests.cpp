// The sampling script profiler: captures show script frames with their share of the time.
#include "ScriptTestSupport.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <kprof/kprof.h>
#include <sstream>
#include "KEngine/Lua/LuaProfiler.h"

namespace
{
    // A hot function doing three times the work of a cold one, for about `seconds`.
    std::string BusyLoop(double seconds)
    {
        return "function hot(n) local s = 0 for i = 1, n do s = s + math.sin(i) end return s end\n"
               "function cold(n) local s = 0 for i = 1, n do s = s + math.sin(i) end return s end\n"
               "local t0 = os.clock()\n"
               "while os.clock() - t0 < " + std::to_string(seconds) + " do hot(3000) cold(1000) end\n"
               "return 1";
    }

    // Frames run from the innermost call at the front to the root at the back.
    struct CallStack
    {
        std::vector<std::string> frames;
    };

    // The call stacks of a saved capture, each frame as "<function> (<file>:<line>)".
    std::vector<CallStack> SavedCallStacks(const std::string& path)
    {
        std::ifstream file(path);
        std::vector<CallStack> stacks;
        std::string line;
        bool inStacks = false;
        // A line that is neither a stack header nor an indented frame ends the section. The lines
        // "callstacks 1", "callstack 7", "  a", "  b" give one stack {a, b}. A file that does not
        // open gives no stacks, so callers must check for an empty result.
        while (std::getline(file, line))
        {
            if (line.rfind("callstacks ", 0) == 0)
                inStacks = true;
            else if (inStacks && line.rfind("callstack ", 0) == 0)
                stacks.emplace_back();
            else if (inStacks && line.rfind("  ", 0) == 0 && !stacks.empty())
                stacks.back().frames.push_back(line.substr(2));
            else if (inStacks)
                inStacks = false;
        }
        return stacks;
    }

    struct ProfiledFixture : ScriptFixture
    {
        ProfiledFixture()
        {
            // The 50 ms budget of ScriptFixture would stop the 0.8 s loop below. It is raised
            // before the reload so that the new machine starts with it.
            host.settings->timeBudgetMs = 10000.0f;
            host.ReloadScripts();
            InitLuaProfiling();
        }
        ~ProfiledFixture()
        {
            // A failed REQUIRE throws past the test's own StopCapture, so the capture is ended
            // here. This runs before the base destructor, while the host is still up.
            if (kprof::IsCapturing())
                kprof::StopCapture();
            luaProfilerStop();
        }
    };

    const std::string kCapturePath = std::string(SCRIPT_TEST_SCRATCH) + "/profilerCapture.txt";
}

TEST_CASE("A capture of a script loop shows its functions as module:function frames with their share")
{
    ProfiledFixture f;
    REQUIRE(kprof::StartCapture(kprof::DEFAULT));
    f.host.Update();  // the capture asks for sampling
    REQUIRE(luaProfilerIsRunning());
    // Long enough for some 200 samples: the shares below hold within a few standard deviations.
    REQUIRE(f.Run(BusyLoop(0.8)) == "1");
    kprof::StopCapture();
    REQUIRE(kprof::SaveCapture(kCapturePath.c_str()));

    const std::vector<CallStack> stacks = SavedCallStacks(kCapturePath);
    // LuaJIT's timer ticks with the kernel's CPU-time accounting: 250 Hz on a 250 Hz kernel.
    REQUIRE(stacks.size() > 30);
    size_t hot = 0, cold = 0;
    for (const CallStack& stack : stacks)
    {
        REQUIRE(!stack.frames.empty());
        CHECK(stack.frames.back() == "Lua:Lua (:0)");
        const std::string& innermost = stack.frames.front();
        // A sample taken in the chunk's own loop counts in the total only, so the two shares may
        // add up to less than 1.
        hot += innermost.rfind("test:hot (", 0) == 0;
        cold += innermost.rfind("test:cold (", 0) == 0;
    }
    const double hotShare = double(hot) / double(stacks.size());
    const double coldShare = double(cold) / double(stacks.size());
    INFO("hot " << hotShare << " cold " << coldShare << " of " << stacks.size());
    // The expected shares are 0.75 and 0.25. Over 200 samples one standard deviation is sqrt(0.75
    // * 0.25 / 200), about 0.03, so 0.55 lies more than six of them below the mean. The ratio
    // check fails once hot falls to about 0.64, some 3.5 below.
    CHECK(hotShare > 0.55);
    CHECK(coldShare > 0.1);
    CHECK(hotShare > 1.8 * coldShare);
    // Frames carry the line they were sampled at: hot's loop body is on line 1.
    CHECK(std::any_of(stacks.begin(), stacks.end(), [](const CallStack& s) {
        const std::string& frame = s.frames.front();
        return frame.rfind("test:hot (", 0) == 0 && frame.size() > 3 && frame.compare(frame.size() - 3, 3, ":1)") == 0;
    }));

    LuaProfilerData* data = luaGetProfilerData();
    CHECK(data->samples >= stacks.size());
    bool foldedHot = false;
    for (const auto& entry : data->data)
        foldedHot = foldedHot || std::string(entry.first.c_str()).find("test,hot,1") != std::string::npos;
    CHECK(foldedHot);
}

TEST_CASE("The profiler's start, stop, restart, idle mode, reload and deep stacks")
{
    // The case runs again from the top for each SECTION, so every section starts with a fixture of
    // its own.
    ProfiledFixture f;
    LuaProfilerData* data = luaGetProfilerData();

    SECTION("start and stop repeated; a restart gives the reserved keys again")
    {
        luaProfilerStop();
        CHECK_FALSE(luaProfilerIsRunning());
        luaProfilerStart(f.host.L, 1000);
        luaProfilerStart(f.host.L, 1000);
        CHECK(luaProfilerIsRunning());
        REQUIRE(kprof::StartCapture(kprof::DEFAULT));
        f.Run(BusyLoop(0.02));
        CHECK(data->idxToInfo.size() > 2);
        luaProfilerStop();
        luaProfilerStop();
        CHECK_FALSE(luaProfilerIsRunning());
        luaProfilerStart(f.host.L, 1000);
        // The restart drops the script frames met before, so index 2, in use a moment ago, has no
        // symbol now. Entry 1 is the root that ends the saved stacks.
        REQUIRE(data->idxToInfo.size() == 2);
        CHECK(data->idxToInfo[0].funcName == "???");
        CHECK(data->idxToInfo[1].funcName == "Lua");
        Sampler sampler;
        CHECK(sampler.GetSymbol(2) == nullptr);
        REQUIRE(sampler.GetSymbol(1) != nullptr);
        CHECK(sampler.GetSymbol(1)->function == "Lua:Lua");
    }

    SECTION("nothing is sampled while no capture asks for it")
    {
        luaProfilerStart(f.host.L, 1000);
        const uint64_t before = data->samples;
        f.Run(BusyLoop(0.05));
        // At 250 Hz, 0.05 s would bring about 12 samples, so an unchanged count shows that none
        // were taken.
        CHECK(data->samples == before);
        f.host.Update();
        CHECK_FALSE(luaProfilerIsRunning());
    }

    SECTION("a reload while sampling goes on sampling the new machine")
    {
        REQUIRE(kprof::StartCapture(kprof::DEFAULT));
        f.host.Update();
        REQUIRE(luaProfilerIsRunning());
        f.Run(BusyLoop(0.02));
        f.host.ReloadScripts();
        // No Update comes in between, so ReloadScripts itself has to carry the sampling over. The
        // count is read after it, so any growth comes from the new machine.
        CHECK(luaProfilerIsRunning());
        const uint64_t before = data->samples;
        f.Run(BusyLoop(0.05));
        CHECK(data->samples > before);
    }

    SECTION("stacks deeper than the kept frames keep the innermost ones and the root")
    {
        REQUIRE(kprof::StartCapture(kprof::DEFAULT));
        f.host.Update();
        // The addition after the call rules out a tail call, so 400 calls stay on the stack and
        // each adds 1 to the result. The wait is at the bottom, so nearly all samples see the full
        // depth.
        REQUIRE(f.Run("local t0 = os.clock()\n"
                      "function deep(n) if n == 0 then while os.clock() - t0 < 0.05 do end return 0 end return 1 + deep(n - 1) end\n"
                      "return deep(400)") == "400");
        kprof::StopCapture();
        REQUIRE(kprof::SaveCapture(kCapturePath.c_str()));
        const std::vector<CallStack> stacks = SavedCallStacks(kCapturePath);
        REQUIRE(!stacks.empty());
        for (const CallStack& stack : stacks)
        {
            // The + 1 is the root, which follows the kept frames; the outer calls between them are
            // dropped.
            CHECK(stack.frames.size() == size_t(LuaProfilerData::kMaxSampledFrames) + 1);
            CHECK(stack.frames.front().rfind("test:deep (", 0) == 0);
            CHECK(stack.frames.back() == "Lua:Lua (:0)");
        }
    }
}

TEST_CASE("Script profiler benchmarks", "[!benchmark]")
{
    ProfiledFixture f;
    const bool measuring = !ke::test::SkipBenchmarks();
    const std::string step = "local s = 0 for i = 1, " + std::to_string(measuring ? 200000 : 100) +
                             " do s = s + math.sin(i) * 0.5 end return 1";
    const int steps = measuring ? 10 : 1;
    const auto stepMs = [&](bool sampling) {
        if (sampling)
            luaProfilerStart(f.host.L, 1000);
        else
            luaProfilerStop();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < steps; ++i)
            f.Run(step);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / steps;
    };
    // Sampled and unsampled runs alternate, best of each: the machine is shared.
    REQUIRE(kprof::StartCapture(kprof::DEFAULT));
    double off = 1e30, on = 1e30, sampledMs = 0.0;
    const uint64_t samplesBefore = luaGetProfilerData()->samples;
    for (int run = 0; run < (measuring ? 15 : 1); ++run)
    {
        off = std::min(off, stepMs(false));
        const double sampled = stepMs(true);
        // stepMs gives the mean of one step, so it is multiplied back to the total sampled time.
        // The rate below uses that time alone: 500 samples in 2000 ms make 250 per second.
        sampledMs += sampled * steps;
        on = std::min(on, sampled);
    }
    const double rateHz = double(luaGetProfilerData()->samples - samplesBefore) / (sampledMs / 1000.0);
    kprof::StopCapture();
    luaProfilerStop();
    if (measuring)
        printf("%-46s sampled %9.4f ms   unsampled %9.4f ms   ratio %6.3f (overhead %.2f%%, %.0f samples/s reached)\n",
               "script-heavy step, sampling asked at 1 kHz", on, off, on / off, (on / off - 1.0) * 100.0, rateHz);
}
