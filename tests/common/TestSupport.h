#pragma once
// Helpers shared by the project's test executables.

#include <catch2/catch.hpp>

#include <algorithm>
#include <chrono>
#include <vector>

namespace kelmir::test
{
    // True when the run was started with --skip-benchmarks.
    bool SkipBenchmarks();

    // Median wall time of a few runs of f, in seconds.
    template <class F>
    double MedianSeconds(F&& f, int runs = 5)
    {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            f();
            times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }
}

// A benchmark body that honours --skip-benchmarks. Use inside a test case
// tagged [!benchmark], in place of BENCHMARK.
#define KELMIR_BENCHMARK(name) if (!::kelmir::test::SkipBenchmarks()) BENCHMARK(name)
