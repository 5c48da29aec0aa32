#pragma once
// Helpers shared by the project's test executables: Catch2, the benchmark macro that honours
// --skip-benchmarks (KELMIR_BENCHMARK) and the check for capabilities the tests need.

#include <catch2/catch.hpp>

#include "KEngine/Tests/BenchmarkRun.h"

namespace kelmir::test
{
    // Name of the environment variable that, set to 1, lets tests skip (with a warning) what needs
    // a capability the machine lacks; without it a missing capability fails the test.
    inline constexpr const char* allowMissingCapabilitiesVariable = "KELMIR_TESTS_ALLOW_MISSING_CAPABILITIES";

    // True when `available`. Otherwise records a failure naming `capability`, or only a warning
    // when the opt-out variable is set; the caller then returns.
    bool HasCapability(bool available, const char* capability);
}
