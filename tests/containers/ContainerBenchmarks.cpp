/*
 * Times ke::vector and ke::unordered_map against their std counterparts by running the same
 * operation on both in turn, then prints the median times and their ratio. Key generators with
 * fixed seeds give both sides the same data in the same order, and a shared timing helper rebuilds
 * the starting state before each run. Sums gathered while iterating and looking up are checked
 * against a closed formula, so the runs also test correctness. When benchmarks are skipped, the
 * same code runs once on smaller inputs.
 */
#include "TestSupport.h"

#include "KEngine/Types/String.h"
#include "KEngine/Types/UnorderedMap.h"
#include "KEngine/Types/Vector.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
    // Only op lies between the two clock readings. The state is built before the first and
    // destroyed after the second, so neither setup nor teardown counts.
    template<typename Setup, typename Op>
    double SecondsOnce(Setup& setup, Op& op)
    {
        auto state = setup();
        const auto start = std::chrono::steady_clock::now();
        op(state);
        const auto stop = std::chrono::steady_clock::now();
        return std::chrono::duration<double>(stop - start).count();
    }

    // Takes a copy, so sorting leaves the caller's order alone. Needs at least one time; for an
    // even number it picks the upper middle, so {1, 2, 3, 4} gives 3.
    double Median(std::vector<double> times)
    {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }

    // Median wall times of the ke and std forms of one operation, timed in alternation so that
    // both see the same machine load; each run starts from a fresh, untimed setup.
    template<typename KeSetup, typename KeOp, typename StdSetup, typename StdOp>
    std::pair<double, double> MedianSecondsSideBySide(int runs, KeSetup keSetup, KeOp keOp, StdSetup stdSetup, StdOp stdOp)
    {
        std::vector<double> keTimes, stdTimes;
        for (int i = 0; i < runs; ++i)
        {
            keTimes.push_back(SecondsOnce(keSetup, keOp));
            stdTimes.push_back(SecondsOnce(stdSetup, stdOp));
        }
        return {Median(keTimes), Median(stdTimes)};
    }

    // Expects ke first and std second, both in seconds. A ratio below 1 means ke was faster: 0.002
    // and 0.004 print as 2.000 ms, 4.000 ms and 0.50.
    void PrintRatio(const char* what, std::pair<double, double> seconds)
    {
        std::printf("  %-34s ke %9.3f ms   std %9.3f ms   ke/std %.2f\n", what, seconds.first * 1e3, seconds.second * 1e3,
                    seconds.first / seconds.second);
    }

    // Distinct keys 3, 10, 17 and so on, in an order that repeats from run to run because the seed
    // is fixed. A million keys reach 6999996, which fits an int and the seven digits TextKeys
    // prints.
    std::vector<int> IntKeys(size_t count)
    {
        std::vector<int> keys(count);
        for (size_t i = 0; i < count; ++i)
            keys[i] = (int)(i * 7 + 3);
        std::shuffle(keys.begin(), keys.end(), std::mt19937(1234));
        return keys;
    }

    // Asset-path-like texts, long enough to live on the heap in both string types.
    std::vector<std::string> TextKeys(size_t count)
    {
        std::vector<std::string> keys;
        keys.reserve(count);
        char text[64];
        for (int key : IntKeys(count))
        {
            // Key 3 becomes assets/entities/entity_0000003.prefab, 37 characters, well inside the
            // buffer.
            std::snprintf(text, sizeof(text), "assets/entities/entity_%07d.prefab", key);
            keys.emplace_back(text);
        }
        return keys;
    }

    // Random lower-case names of 16 to 24 letters: keys without a shared layout.
    std::vector<std::string> RandomTextKeys(size_t count)
    {
        std::mt19937 random(42);
        std::vector<std::string> keys;
        keys.reserve(count);
        for (size_t i = 0; i < count; ++i)
        {
            std::string key(16 + random() % 9, 'a');
            for (char& c : key)
                c = char('a' + random() % 26);
            keys.push_back(key);
        }
        // std::unique removes only neighbouring duplicates, hence the sort; the shuffle below then
        // undoes the sorted order. Duplicates must go because the sum check in CompareMaps counts
        // on distinct keys. The result can therefore hold fewer than count names.
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        std::shuffle(keys.begin(), keys.end(), random);
        return keys;
    }

    // Out of line, so that both vector types get the same loop code.
    template<typename Vector>
    __attribute__((noinline)) long long SumAll(const Vector& values)
    {
        // Wider than the elements: 0 to 999999 add up to 499999500000, too much for a 32-bit int.
        long long sum = 0;
        for (int value : values)
            sum += value;
        return sum;
    }

    // Each key maps to its position in keys. With n distinct keys the values are 0 to n - 1; a
    // repeated key would overwrite its earlier value and change the total.
    template<typename Map, typename Key>
    Map Build(const std::vector<Key>& keys)
    {
        Map map;
        int value = 0;
        for (const Key& key : keys)
            map[key] = value++;
        return map;
    }

    // Dereferences the result of find without comparing it to end(), so every key must be in the
    // map. The sum does not depend on lookup order.
    template<typename Map, typename Key>
    long long FindAll(const Map& map, const std::vector<Key>& keys)
    {
        long long sum = 0;
        for (const Key& key : keys)
            sum += map.find(key)->second;
        return sum;
    }

    template<typename Map, typename Key>
    void EraseAll(Map& map, const std::vector<Key>& keys)
    {
        for (const Key& key : keys)
            map.erase(key);
    }

    // Side by side: ke::unordered_map and std::unordered_map over the same keys in the same order.
    template<typename KeKey, typename StdKey>
    void CompareMaps(const char* keyKind, const std::vector<KeKey>& keKeys, const std::vector<StdKey>& stdKeys)
    {
        using KeMap = ke::unordered_map<KeKey, int>;
        using StdMap = std::unordered_map<StdKey, int>;
        // Also bounds the indexing of stdKeys, so both vectors must have the same length and hold
        // the same keys in the same order.
        const size_t count = keKeys.size();
        // 100000 keys get 7 runs and 1000000 get 3; odd numbers, so the median is a true middle
        // value.
        const int runs = ke::test::SkipBenchmarks() ? 1 : count > 200000 ? 3 : 7;

        std::vector<KeKey> keLookups = keKeys;
        std::vector<StdKey> stdLookups = stdKeys;
        // Two generators with the same seed permute vectors of equal length alike, so both maps
        // are asked for the same keys in the same order, one that differs from the insertion
        // order.
        std::shuffle(keLookups.begin(), keLookups.end(), std::mt19937(99));
        std::shuffle(stdLookups.begin(), stdLookups.end(), std::mt19937(99));

        std::printf("unordered_map, %zu %s keys:\n", count, keyKind);

        // Each run starts with an empty map and reserves nothing, so growing the table is part of
        // the measured time.
        const auto insert = MedianSecondsSideBySide(
            runs, [] { return KeMap(); },
            [&](KeMap& m) {
                for (size_t i = 0; i < count; ++i)
                    m.emplace(tinystl::pair<KeKey, int>(keKeys[i], (int)i));
            },
            [] { return StdMap(); },
            [&](StdMap& m) {
                for (size_t i = 0; i < count; ++i)
                    m.emplace(stdKeys[i], (int)i);
            });
        PrintRatio("insert (key copied once)", insert);

        const KeMap keBuilt = Build<KeMap>(keKeys);
        const StdMap stdBuilt = Build<StdMap>(stdKeys);
        long long keSum = 0, stdSum = 0;
        // Lookups leave the maps unchanged, so the setup returns a dummy 0. The sums leave the
        // lambdas by reference for the checks below.
        const auto find = MedianSecondsSideBySide(
            runs, [] { return 0; }, [&](int) { keSum = FindAll(keBuilt, keLookups); },
            [] { return 0; }, [&](int) { stdSum = FindAll(stdBuilt, stdLookups); });
        CHECK(keSum == stdSum);
        // Every value from 0 to count - 1 must be found exactly once: 1000 keys give 499500.
        CHECK(keSum == (long long)count * ((long long)count - 1) / 2);
        PrintRatio("find (every key, shuffled)", find);

        // Erasing empties the map, so each run works on its own copy of the built one, made in the
        // untimed setup.
        const auto erase = MedianSecondsSideBySide(
            runs, [&] { return keBuilt; }, [&](KeMap& m) { EraseAll(m, keLookups); },
            [&] { return stdBuilt; }, [&](StdMap& m) { EraseAll(m, stdLookups); });
        PrintRatio("erase (every key, shuffled)", erase);

        const std::string label = " " + std::to_string(count) + " " + keyKind + " keys";
        KELMIR_BENCHMARK("ke find" + label) { return FindAll(keBuilt, keLookups); };
        KELMIR_BENCHMARK("std find" + label) { return FindAll(stdBuilt, stdLookups); };
        // The map is a temporary that dies inside the measured body, so its release is timed too,
        // unlike in the insert figures above.
        KELMIR_BENCHMARK("ke build and free" + label) { return Build<KeMap>(keKeys).size(); };
        KELMIR_BENCHMARK("std build and free" + label) { return Build<StdMap>(stdKeys).size(); };
    }

    // Keeps the order, so that index i names the same text in both key vectors, as CompareMaps
    // requires.
    std::vector<ke::string> ToKeStrings(const std::vector<std::string>& keys)
    {
        std::vector<ke::string> result;
        result.reserve(keys.size());
        for (const std::string& key : keys)
            result.emplace_back(key.c_str(), key.size());
        return result;
    }
}

// The [!benchmark] tag hides the case from a default Catch2 run; it has to be selected by name or
// tag.
TEST_CASE("ke::vector against std::vector", "[!benchmark][containers]")
{
    // One unmeasured run checks the same code on fewer elements.
    const bool measuring = !ke::test::SkipBenchmarks();
    const int count = measuring ? 1000000 : 10000;
    // Vectors start empty without a reserve, so reallocation while growing is measured, but
    // freeing the finished vector is not.
    const auto push = MedianSecondsSideBySide(
        measuring ? 15 : 1, [] { return ke::vector<int>(); },
        [count](ke::vector<int>& v) {
            for (int i = 0; i < count; ++i)
                v.push_back(i);
        },
        [] { return std::vector<int>(); },
        [count](std::vector<int>& v) {
            for (int i = 0; i < count; ++i)
                v.push_back(i);
        });

    ke::vector<int> keFilled;
    std::vector<int> stdFilled;
    for (int i = 0; i < count; ++i)
    {
        keFilled.push_back(i);
        stdFilled.push_back(i);
    }
    long long keSum = 0, stdSum = 0;
    auto sumKe = [&] { return SumAll(keFilled); };
    auto sumStd = [&] { return SumAll(stdFilled); };
    const auto iterate = MedianSecondsSideBySide(
        measuring ? 31 : 1, [] { return 0; }, [&](int) { keSum = sumKe(); }, [] { return 0; }, [&](int) { stdSum = sumStd(); });
    CHECK(keSum == stdSum);
    // The cast comes first because 1000000 * 999999 would overflow int.
    CHECK(keSum == (long long)count * (count - 1) / 2);

    std::printf("vector, %d ints:\n", count);
    PrintRatio("push_back from empty", push);
    PrintRatio("iterate and sum", iterate);

    const std::string label = " " + std::to_string(count);
    KELMIR_BENCHMARK("ke::vector push_back" + label + ", then free")
    {
        // Created inside the body, so that each measured pass pays for allocation, growth and
        // release.
        ke::vector<int> v;
        for (int i = 0; i < count; ++i)
            v.push_back(i);
        CHECK(v.size() == size_t(count));
        return v.size();
    };
    KELMIR_BENCHMARK("std::vector push_back" + label + ", then free")
    {
        std::vector<int> v;
        for (int i = 0; i < count; ++i)
            v.push_back(i);
        return v.size();
    };
    KELMIR_BENCHMARK("ke::vector iterate and sum" + label) { return sumKe(); };
    KELMIR_BENCHMARK("std::vector iterate and sum" + label) { return sumStd(); };
}

TEST_CASE("ke::unordered_map against std::unordered_map", "[!benchmark][containers]")
{
    // The two full sizes fall on either side of the limit at which CompareMaps lowers its number
    // of runs.
    const std::vector<size_t> counts = ke::test::SkipBenchmarks() ? std::vector<size_t>{1000} : std::vector<size_t>{100000, 1000000};
    for (size_t count : counts)
    {
        const std::vector<int> ints = IntKeys(count);
        // Both maps use int keys, so one vector serves both sides; the text keys below need a
        // converted copy for ke.
        CompareMaps("int", ints, ints);

        const std::vector<std::string> paths = TextKeys(count);
        CompareMaps("numbered path", ToKeStrings(paths), paths);

        const std::vector<std::string> names = RandomTextKeys(count);
        CompareMaps("random name", ToKeStrings(names), names);
    }
}
