#pragma once
// Helpers shared by the project's test executables.

#include <catch2/catch.hpp>

namespace kelmir::test
{
    // True when the run was started with --skip-benchmarks.
    bool SkipBenchmarks();
}

// A benchmark body that honours --skip-benchmarks. Use inside a test case
// tagged [!benchmark], in place of BENCHMARK.
#define KELMIR_BENCHMARK(name) if (!::kelmir::test::SkipBenchmarks()) BENCHMARK(name)
