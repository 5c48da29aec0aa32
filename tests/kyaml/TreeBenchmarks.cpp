// Filling sequences by position (node[i] << value, as serialization writes vectors) beside the
// tree's own AppendChild, at growing sizes: the cost per element stays flat when positional
// appends are linear.

#include "TestSupport.h"

#include "kyaml/Emit.h"
#include "kyaml/NodeRef.h"
#include "kyaml/Tree.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
    // A sequence of `count` numbers, each written through a position seed.
    size_t FillByPosition(kyaml::Tree& tree, size_t count)
    {
        kyaml::NodeRef root = tree.Root();
        root.SetType(kyaml::SEQ);
        for (size_t i = 0; i < count; ++i)
            root[i] << int64_t(i);
        return tree.Size();
    }

    size_t FillByAppend(kyaml::Tree& tree, size_t count)
    {
        kyaml::NodeRef root = tree.Root();
        root.SetType(kyaml::SEQ);
        for (size_t i = 0; i < count; ++i)
            root.AppendChild() << int64_t(i);
        return tree.Size();
    }

    // `rows` rows of three numbers (a vector of vectors): the outer and the inner sequences are
    // filled in turn.
    size_t FillRowsByPosition(kyaml::Tree& tree, size_t rows)
    {
        kyaml::NodeRef root = tree.Root();
        root.SetType(kyaml::SEQ);
        for (size_t i = 0; i < rows; ++i)
        {
            kyaml::NodeRef row = root[i];
            row.SetType(kyaml::SEQ);
            for (size_t column = 0; column < 3; ++column)
                row[column] << int64_t(i + column);
        }
        return tree.Size();
    }

    size_t FillRowsByAppend(kyaml::Tree& tree, size_t rows)
    {
        kyaml::NodeRef root = tree.Root();
        root.SetType(kyaml::SEQ);
        for (size_t i = 0; i < rows; ++i)
        {
            kyaml::NodeRef row = root.AppendChild();
            row.SetType(kyaml::SEQ);
            for (size_t column = 0; column < 3; ++column)
                row.AppendChild() << int64_t(i + column);
        }
        return tree.Size();
    }

    template <class Fill>
    double MedianSeconds(Fill fill, size_t count, int runs)
    {
        std::vector<double> times;
        for (int run = 0; run < runs; ++run)
        {
            kyaml::Tree tree;
            const auto start = std::chrono::steady_clock::now();
            fill(tree, count);
            times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }

    // Checks that both ways build the same tree, runs the benchmarks, and adds a line of medians
    // and their ratio per size to `report`.
    template <class ByPosition, class ByAppend>
    void CompareFills(const char* what, ByPosition byPosition, ByAppend byAppend, const std::vector<size_t>& counts,
                      std::string& report)
    {
        const bool measuring = !ke::test::SkipBenchmarks();
        for (size_t count : counts)
        {
            kyaml::Tree positional, appended;
            REQUIRE(byPosition(positional, count) == byAppend(appended, count));
            REQUIRE(kyaml::Emit(positional) == kyaml::Emit(appended));

            const std::string label = std::string(what) + " " + std::to_string(count);
            KELMIR_BENCHMARK(label + " by position")
            {
                kyaml::Tree tree;
                return byPosition(tree, count);
            };
            KELMIR_BENCHMARK(label + " with AppendChild")
            {
                kyaml::Tree tree;
                return byAppend(tree, count);
            };
            if (measuring)
            {
                const double position = MedianSeconds(byPosition, count, 7);
                const double append = MedianSeconds(byAppend, count, 7);
                char line[256];
                std::snprintf(line, sizeof(line),
                              "%-20s by position %8.3f ms (%6.1f ns each), AppendChild %8.3f ms (%6.1f ns each), ratio %.2f\n",
                              label.c_str(), position * 1e3, position * 1e9 / double(count), append * 1e3,
                              append * 1e9 / double(count), position / append);
                report += line;
            }
        }
    }
}

TEST_CASE("Filling sequences by position against AppendChild", "[kyaml][tree][!benchmark]")
{
    // One unmeasured run checks both ways agree on small sizes.
    const std::vector<size_t> counts = ke::test::SkipBenchmarks() ? std::vector<size_t>{2000} : std::vector<size_t>{25000, 50000, 100000};
    std::string report;
    CompareFills("numbers", FillByPosition, FillByAppend, counts, report);
    CompareFills("rows of three", FillRowsByPosition, FillRowsByAppend, counts, report);
    std::printf("\nmedians of 7 runs:\n%s", report.c_str());
}
