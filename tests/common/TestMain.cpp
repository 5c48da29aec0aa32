// Catch2's implementation and the test executables' main: Catch2's session with benchmarking and
// the --skip-benchmarks option. Prints nothing of its own, so that test discovery reads only
// Catch2's output.
#define CATCH_CONFIG_RUNNER
#include "TestSupport.h"

#include <cstdlib>
#include <cstring>

bool kelmir::test::HasCapability(bool available, const char* capability)
{
    if (available)
        return true;
    const char* allowed = std::getenv(allowMissingCapabilitiesVariable);
    if (allowed && std::strcmp(allowed, "1") == 0)
    {
        WARN(capability << " is missing; skipped because " << allowMissingCapabilitiesVariable << "=1");
        return false;
    }
    FAIL_CHECK(capability << " is missing (set " << allowMissingCapabilitiesVariable << "=1 to skip what needs it)");
    return false;
}

int main(int argc, char* argv[])
{
    Catch::Session session;
    ke::test::AddBenchmarkOptions(session);
    int result = session.applyCommandLine(argc, argv);
    if (result != 0)
    {
        return result;
    }
    return session.run();
}
