/*
 * Measures how long it takes to parse and load a generated scene of 10,000 game objects and to
 * instantiate a 100-object prefab. GeneratedScene writes the YAML once, and the parse and load
 * measurements share that text, so their times can be compared. The benchmark macros come first;
 * unless benchmarks are skipped, a second pass takes medians and prints a table with throughput
 * and ratios. Scene files live in a temporary folder that is removed at the end.
 */
#include "AssetTestSupport.h"

#include <stdlib.h>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "KEngine/GameObject.h"
#include "KEngine/Prefab.h"
#include "KEngine/Scene.h"
#include "LibfyamlEvents.h"
#include "kyaml/Parse.h"
#include "kyaml/Scanner.h"

namespace
{
    // A scene document of gameObjectCount objects, each with a Transform and one more component.
    std::string GeneratedScene(int gameObjectCount)
    {
        std::ostringstream text;
        text << "Scene$s:\n  gameObjects:\n";
        // The references come before the objects they name, so loading meets names that are not
        // yet defined.
        for (int i = 0; i < gameObjectCount; ++i)
            text << "    - $g" << i << "\n";
        for (int i = 0; i < gameObjectCount; ++i)
        {
            text << "GameObject$g" << i << ":\n  tag: object" << i << "\n  flags: 1\n  components: [$t" << i << ", $c" << i << "]\n";
            text << "Transform$t" << i << ": {}\n";
            // For i = 7 the component holds value 7 and a link to Transform $t7. Three objects per
            // step plus the scene make 3 * 10,000 + 1 = 30,001.
            text << "AssetTestComponent$c" << i << ":\n  value: " << i << "\n  link: $t" << i << "\n";
        }
        return text.str();
    }

    // A prefab of 33 children with two components each: 100 objects.
    tinystl::shared_ptr<Prefab> HundredObjectPrefab()
    {
        auto prefab = tinystl::make_shared<Prefab>();
        // 33 children with two components are 99 objects; the prefab itself is the hundredth.
        for (int i = 0; i < 33; ++i)
        {
            auto child = tinystl::make_shared<GameObject>();
            child->AddComponent(tinystl::make_shared<AssetTestComponent>());
            child->AddComponent(tinystl::make_shared<AssetTestComponent>());
            child->SetParent(prefab);
        }
        return prefab;
    }
}

// Catch2 hides tests tagged [!benchmark] from a default run; they have to be asked for by name or
// tag.
TEST_CASE("Scene load and prefab instantiate benchmarks", "[!benchmark]")
{
    // mkdtemp writes the chosen name into this buffer, so it must be a writable array ending in
    // XXXXXX.
    char pattern[] = "/tmp/kelmir-assets-bench-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string text = GeneratedScene(10000);
    {
        AssetFixture f({folder});
        WARN("generated scene: " << text.size() << " bytes of YAML, 30,001 objects");
        KELMIR_BENCHMARK("Parse the generated scene's YAML only")
        {
            kyaml::Tree tree;
            return kyaml::Parse(tree, text);
        };
        // Timed: Load and Init. Each run of a call loads its own copy of the file (a loaded file is
        // cached); unloading and Term come after the measurement.
        KELMIR_BENCHMARK("Load a 10,000-game-object scene from YAML and Init it")(Catch::Benchmark::Chronometer meter)
        {
            std::vector<std::string> paths;
            for (int run = 0; run < meter.runs(); ++run)
            {
                paths.push_back("generated" + std::to_string(run) + ".asset");
                // The body may run more than once with the same names, so a file already written
                // is kept.
                if (access((folder + "/" + paths.back()).c_str(), F_OK) != 0)
                    std::ofstream(folder + "/" + paths.back()) << text;
            }
            // Sized beforehand so that storing a scene does not grow the vector inside the
            // measurement.
            std::vector<tinystl::shared_ptr<Scene>> scenes(paths.size());
            meter.measure([&](int run) {
                scenes[size_t(run)] = tinystl::static_pointer_cast<Scene>(f.db.Load(ke::string_view(paths[size_t(run)].c_str()), Scene::TypeOf()));
                scenes[size_t(run)]->Init(false);
            });
            for (size_t run = 0; run < scenes.size(); ++run)
            {
                CHECK(scenes[run]->GetAllGameObjects().size() == 10000);
                // Term comes first, then the unload drops the cached file, so that a later sample
                // using the same name loads it again.
                scenes[run]->Term();
                f.db.Unload(ke::string_view(paths[run].c_str()));
            }
        };
        auto prefab = HundredObjectPrefab();
        KELMIR_BENCHMARK("Instantiate a 100-object prefab, then free the copy")
        {
            return Object::Instantiate(prefab);
        };

        if (!ke::test::SkipBenchmarks())
        {
            using kelmir::test::MedianSeconds;
            // Instantiate first: the scene loads below leave the database larger.
            const double instantiate = MedianSeconds([&] { Object::Instantiate(prefab); }, 51);
            const double events = MedianSeconds([&] { kyaml::test::CountLibfyamlEvents(text); }, 9);
            const double fullPath = MedianSeconds([&] { kyaml::Tree tree; kyaml::detail::ParseEvents(tree, text, {}); }, 9);
            const double parse = MedianSeconds([&] { kyaml::Tree tree; kyaml::Parse(tree, text); }, 9);
            // Load and Init timed, each of its own copy of the file; Term and unloading after.
            const int loadRuns = 5;
            std::vector<std::string> copies;
            for (int run = 0; run < loadRuns; ++run)
            {
                copies.push_back("median" + std::to_string(run) + ".asset");
                std::ofstream(folder + "/" + copies.back()) << text;
            }
            std::vector<tinystl::shared_ptr<Scene>> scenes;
            const double load = MedianSeconds([&] {
                // scenes.size() is the run number: the first call sees 0, the next 1.
                // MedianSeconds must therefore call this no more than loadRuns times, or the index
                // passes the end of copies.
                const ke::string_view copy(copies[scenes.size()].c_str());
                scenes.push_back(tinystl::static_pointer_cast<Scene>(f.db.Load(copy, Scene::TypeOf())));
                scenes.back()->Init(false);
            }, loadRuns);
            for (size_t run = 0; run < scenes.size(); ++run)
            {
                scenes[run]->Term();
                f.db.Unload(ke::string_view(copies[run].c_str()));
            }
            // Decimal megabytes: 5,000,000 bytes in 0.05 s give 100 MB/s.
            auto mbps = [&](double seconds) { return double(text.size()) / seconds / 1e6; };
            printf("\nscene of %zu bytes, medians:\n", text.size());
            printf("  libfyaml events only              %7.2f ms %7.1f MB/s\n", events * 1e3, mbps(events));
            printf("  kyaml through libfyaml (before)   %7.2f ms %7.1f MB/s  %.2fx the events\n", fullPath * 1e3,
                   mbps(fullPath), fullPath / events);
            printf("  kyaml Parse                       %7.2f ms %7.1f MB/s  %.2fx the events\n", parse * 1e3, mbps(parse),
                   parse / events);
            // Estimates built from separate medians: with load 50 ms, parse 20 ms and full path 60
            // ms the line shows 30 ms after parsing and 90 ms with the full path.
            printf("  load and Init                     %7.2f ms (%.2f ms after parsing; with the full path's parse "
                   "%.2f ms)\n", load * 1e3, (load - parse) * 1e3, (load - parse + fullPath) * 1e3);
            printf("  Instantiate a 100-object prefab   %7.1f us (the copy freed)\n", instantiate * 1e6);
        }
    }
    // Runs after the inner scope has closed, so the fixture is destroyed before its folder goes.
    CHECK(system(("rm -rf '" + folder + "'").c_str()) == 0);
}
