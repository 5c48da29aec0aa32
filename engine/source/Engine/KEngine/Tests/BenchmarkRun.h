#pragma once
// Catch2 2.13 benchmarks with a --skip-benchmarks option (Catch2 2.13 has none), shared by the
// built-in suite and the project's test executables.
//
// KELMIR_BENCHMARK(name) { ... }; takes a BENCHMARK body, and
// KELMIR_BENCHMARK(name)(Catch::Benchmark::Chronometer meter) { ... }; a BENCHMARK_ADVANCED one.
// Measured as Catch2 measures them; with --skip-benchmarks each body runs once, unmeasured (its
// chronometer asks for one run), so the checks in and around it still run. Needs
// CATCH_CONFIG_ENABLE_BENCHMARKING.

#include <catch2/catch.hpp>

#include <string>
#include <utility>

namespace ke::test
{
    namespace detail
    {
        inline bool skipBenchmarks = false;
    }

    // True when the run was started with --skip-benchmarks.
    inline bool SkipBenchmarks()
    {
        return detail::skipBenchmarks;
    }

#ifdef CATCH_CONFIG_RUNNER
    // Adds --skip-benchmarks to the session's command line; call before applyCommandLine (in the
    // file that holds Catch2's implementation).
    inline void AddBenchmarkOptions(Catch::Session& session)
    {
        session.cli(session.cli() |
                    Catch::clara::Opt(detail::skipBenchmarks)["--skip-benchmarks"]("run benchmark cases without measuring"));
    }
#endif

    // The object the benchmark macros assign their body to.
    class BenchmarkRun
    {
    public:
        explicit BenchmarkRun(std::string name) : m_name(std::move(name)) {}
        explicit operator bool() const { return true; }

        template <typename Body>
        BenchmarkRun& operator=(Body body)
        {
            if (!SkipBenchmarks())
            {
                Catch::Benchmark::Benchmark(std::move(m_name)) = std::move(body);
                return *this;
            }
            INFO("benchmark \"" << m_name << "\", run once without measuring");
            Catch::Benchmark::Detail::ChronometerModel<Catch::Benchmark::default_clock> clock;
            const Catch::Benchmark::Detail::BenchmarkFunction run(std::move(body));
            run(Catch::Benchmark::Chronometer(clock, 1));
            return *this;
        }

    private:
        std::string m_name;
    };
}

#define KELMIR_INTERNAL_BENCHMARK(run, name) \
    if (::ke::test::BenchmarkRun run{name})  \
    run = [&]
#define KELMIR_BENCHMARK(name) KELMIR_INTERNAL_BENCHMARK(INTERNAL_CATCH_UNIQUE_NAME(kelmirBenchmark), name)
