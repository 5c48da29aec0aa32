// The built-in test cases that start engines.
#include "KEngine/Config.h"
#include "KEngine/Engine.h"
#include "KEngine/Tests/TestHarness.h"

TEST_CASE("Engine Startup headless")
{
    TestInHeadlessEngine();
}

TEST_CASE("Open engine without config")
{
    const char* argv[] = {exePathForTests.c_str(), "--config_path", "", "--settings_path", "", "--setcfg",
                          "enableSettingsSave", "false", "--setcfg", "linuxDisplayServer", "x11"};
    TestInEngineEx(11, argv, [] { Engine::Get()->Quit(); });
}

TEST_CASE("empty engine benchmark")
{
    TestInHeadlessEngine([] {
        KELMIR_BENCHMARK("Engine MainLoop")
        {
            Engine::Get()->MainLoopTick(true);
        };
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
