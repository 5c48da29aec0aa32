// The built-in test cases that start engines.
#include "KEngine/Config.h"
#include "KEngine/Engine.h"
#include "KEngine/Tests/TestHarness.h"

TEST_CASE("Engine Startup headless")
{
    TestInHeadlessEngine();
}

TEST_CASE("empty engine benchmark")
{
    TestInHeadlessEngine([] {
        if (!BuiltinTestsSkipBenchmarks())
        {
            BENCHMARK("Engine MainLoop")
            {
                Engine::Get()->MainLoopTick(true);
            };
        }
    });
}

TEST_CASE("Reload engine", "[headless]")
{
    for (int life = 0; life < 3; life++)
    {
        TestInHeadlessEngine();
    }
}

TEST_CASE("Cfg params", "[headless]")
{
    const char* argv[] = {exePathForTests.c_str(), "test_param=42", "headless=true"};
    TestInEngineEx(3, argv, [] {
        REQUIRE(CfgGet<bool>("headless") == true);
        REQUIRE(CfgGet<int>("test_param") == 42);
    });
}
