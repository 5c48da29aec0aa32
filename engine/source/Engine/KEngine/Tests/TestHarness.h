#pragma once
// Engine lives for the built-in test cases: remove "library", start an engine with the given
// command line, run one forced frame, then step the callbacks, then terminate.

#include "KEngine/Engine.h"
#include "KEngine/Tests/BenchmarkRun.h"
#include "KEngine/Types/Function.h"

#include <catch2/catch.hpp>

struct EachFrame
{
    ke::function<void()> function;
    // -1: until a quit is pending; 0 and other negative values: no frame.
    int frames = 0;
};

// Removes the converted-data cache folder "library" of the working directory, with everything
// below it, when the suite's engines made it: never a link, nor a "library" that was there before
// the suite started.
void RemoveLibraryFolder();

inline void TestInEngineMainLoopHelper(Engine& engine)
{
    (void)engine;
}

template <typename... Rest>
void TestInEngineMainLoopHelper(Engine& engine, const EachFrame& eachFrame, Rest&&... rest)
{
    EachFrame copy = eachFrame;
    if (copy.frames == -1 || copy.frames > 0)
    {
        for (int count = 0; !engine.IsQuitPending();)
        {
            engine.MainLoopTick(true);
            if (copy.function)
                copy.function();
            count++;
            if (copy.frames != -1 && count >= copy.frames)
            {
                break;
            }
        }
    }
    TestInEngineMainLoopHelper(engine, rest...);
}

template <typename Callable, typename... Rest>
void TestInEngineMainLoopHelper(Engine& engine, Callable&& callable, Rest&&... rest)
{
    if (engine.IsQuitPending())
    {
        return;
    }
    engine.MainLoopTick(true);
    callable();
    TestInEngineMainLoopHelper(engine, rest...);
}

template <typename... Callbacks>
void TestInEngineEx(int argc, const char** argv, Callbacks&&... callbacks)
{
    RemoveLibraryFolder();
    Engine engine;
    CHECK(engine.Initialize(argc, argv));
    if (Catch::getResultCapture().lastAssertionPassed())
    {
        // A failed start-up is recorded above; stepping it would test nothing.
        engine.MainLoopTick(true);
        TestInEngineMainLoopHelper(engine, callbacks...);
    }
    engine.Terminate();
}

template <typename... Callbacks>
void TestInEngine(Callbacks&&... callbacks)
{
    const char* argv[] = {exePathForTests.c_str()};
    TestInEngineEx(1, argv, callbacks...);
}

template <typename... Callbacks>
void TestInHeadlessEngine(Callbacks&&... callbacks)
{
    const char* argv[] = {exePathForTests.c_str(), "headless=true"};
    TestInEngineEx(2, argv, callbacks...);
}
