// The process entry of a normal run and of the built-in test suite.
#include "KEngine/Engine.h"
#include "KEngine/Tests/TestRunner.h"

int EngineMain(int argc, const char** argv)
{
    int testsResult = 0;
    if (TryRunTests(argc, argv, testsResult))
    {
        return testsResult;
    }
    while (needToStartEngine)
    {
        needToStartEngine = false;
        kengineReturnCode = 0;
        Engine engine;
        if (!engine.Initialize(argc, argv))
        {
            return -1;
        }
        engine.MainLoop();
        engine.Terminate();
    }
    return kengineReturnCode;
}
