#pragma once
// Helpers shared by the project's test executables: Catch2, the benchmark macro that honours
// --skip-benchmarks (KELMIR_BENCHMARK) and the check for capabilities the tests need.

#include <catch2/catch.hpp>

#include <algorithm>
#include <chrono>
#include <vector>

#include "KEngine/Tests/BenchmarkRun.h"

namespace kelmir::test
{
    // Name of the environment variable that, set to 1, lets tests skip (with a warning) what needs
    // a capability the machine lacks; without it a missing capability fails the test.
    inline constexpr const char* allowMissingCapabilitiesVariable = "KELMIR_TESTS_ALLOW_MISSING_CAPABILITIES";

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

    // True when `available`. Otherwise records a failure naming `capability`, or only a warning
    // when the opt-out variable is set; the caller then returns.
    bool HasCapability(bool available, const char* capability);
}
