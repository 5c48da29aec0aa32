/*
 * Times a whole headless start and shutdown of the engine, then a single forced tick on one engine
 * that stays up between the samples.
 */
#include "KEngine/Engine.h"

#include "EngineTestSupport.h"
#include "TestSupport.h"

TEST_CASE("Engine benchmarks", "[!benchmark]")
{
    ScratchDir scratch;
    // The 5 given to Initialize is the length of this array.
    const char* argv[] = {"engine-tests", "headless=true", "--setcfg", "enableSettingsSave", "false"};

    KELMIR_BENCHMARK("Engine Initialize+Terminate headless")
    {
        Engine engine;
        bool initialized = engine.Initialize(5, argv);
        engine.Terminate();
        return initialized;
    };

    Engine engine;
    REQUIRE(engine.Initialize(5, argv));
    KELMIR_BENCHMARK("Engine MainLoopTick(true) headless")
    {
        engine.MainLoopTick(true);
    };
    engine.Terminate();
}
