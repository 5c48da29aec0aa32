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
#include "kyaml/Parse.h"

namespace
{
    // A scene document of gameObjectCount objects, each with a Transform and one more component.
    std::string GeneratedScene(int gameObjectCount)
    {
        std::ostringstream text;
        text << "Scene$s:\n  gameObjects:\n";
        for (int i = 0; i < gameObjectCount; ++i)
            text << "    - $g" << i << "\n";
        for (int i = 0; i < gameObjectCount; ++i)
        {
            text << "GameObject$g" << i << ":\n  tag: object" << i << "\n  flags: 1\n  components: [$t" << i << ", $c" << i << "]\n";
            text << "Transform$t" << i << ": {}\n";
            text << "AssetTestComponent$c" << i << ":\n  value: " << i << "\n  link: $t" << i << "\n";
        }
        return text.str();
    }

    // A prefab of 33 children with two components each: 100 objects.
    tinystl::shared_ptr<Prefab> HundredObjectPrefab()
    {
        auto prefab = tinystl::make_shared<Prefab>();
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

TEST_CASE("Scene load and prefab instantiate benchmarks", "[!benchmark]")
{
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
                if (access((folder + "/" + paths.back()).c_str(), F_OK) != 0)
                    std::ofstream(folder + "/" + paths.back()) << text;
            }
            std::vector<tinystl::shared_ptr<Scene>> scenes(paths.size());
            meter.measure([&](int run) {
                scenes[size_t(run)] = tinystl::static_pointer_cast<Scene>(f.db.Load(ke::string_view(paths[size_t(run)].c_str()), Scene::TypeOf()));
                scenes[size_t(run)]->Init(false);
            });
            for (size_t run = 0; run < scenes.size(); ++run)
            {
                CHECK(scenes[run]->GetAllGameObjects().size() == 10000);
                scenes[run]->Term();
                f.db.Unload(ke::string_view(paths[run].c_str()));
            }
        };
        auto prefab = HundredObjectPrefab();
        KELMIR_BENCHMARK("Instantiate a 100-object prefab, then free the copy")
        {
            return Object::Instantiate(prefab);
        };
    }
    CHECK(system(("rm -rf '" + folder + "'").c_str()) == 0);
}
