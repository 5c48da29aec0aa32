// Catch2's implementation and the test executables' main: Catch2's session with benchmarking and an extra
// --skip-benchmarks flag (Catch2 2.13 has none). Prints nothing of its own, so
// that test discovery reads only Catch2's output.
#define CATCH_CONFIG_RUNNER
#include "TestSupport.h"

namespace
{
    bool s_skipBenchmarks = false;
}

bool kelmir::test::SkipBenchmarks()
{
    return s_skipBenchmarks;
}

int main(int argc, char* argv[])
{
    Catch::Session session;
    auto cli = session.cli() |
               Catch::clara::Opt(s_skipBenchmarks)["--skip-benchmarks"]("run benchmark cases without measuring");
    session.cli(cli);
    int result = session.applyCommandLine(argc, argv);
    if (result != 0)
    {
        return result;
    }
    return session.run();
}
