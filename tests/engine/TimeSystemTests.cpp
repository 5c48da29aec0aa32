// The time module as the engine sees it: the stored settings object, the Time system's settings
// and script table, SceneTime in a scene, and the module's registrations.
#include "KEngine/DbgVars.h"
#include "KEngine/Engine.h"
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Scene.h"
#include "KEngine/SerializationContext.h"
#include "KEngine/TimeSystem.h"

#include "EngineTestSupport.h"
#include "TestSupport.h"

#include <kyaml/kyaml.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
    // The only time source while a FrozenTicks exists. No test moves it on, so clock readings can
    // be compared exactly.
    uint64_t fakeTicks = 0;
    uint64_t FakeTicks()
    {
        return fakeTicks;
    }

    // A frozen tick counter for one test; the platform's comes back afterwards.
    struct FrozenTicks
    {
        // The counter is set before the source is switched, so the clock's first reading is
        // already 1000. Those 1000 ticks read back as a real time of 1.0 further down.
        FrozenTicks()
        {
            fakeTicks = 1000;
            TimeClock::SetTickSource(FakeTicks);
        }
        // Passing null selects the platform's counter again. Tests declare their FrozenTicks
        // before Time, so Time is destroyed first and never sees the counter change.
        ~FrozenTicks() { TimeClock::SetTickSource(nullptr); }
    };

    // Creates the object through its reflected type and not with make_shared, so the tests also
    // cover MakeShared. The static cast is valid because the type asked is that of TimeSettings
    // itself.
    tinystl::shared_ptr<TimeSettings> MakeReflectedSettings()
    {
        return tinystl::static_pointer_cast<TimeSettings>(TimeSettings::TypeOf()->MakeShared());
    }

    // Joins the fields as "name:type;" in their stored order, so that one string comparison covers
    // names, types, order and number of fields.
    std::string FieldNames(const ReflectedTypeBase* type)
    {
        std::string names;
        for (const ReflectedField& field : type->fields)
        {
            names += std::string(field.name.c_str()) + ":" + field.type->GetName() + ";";
        }
        return names;
    }

    // Position of the type in the module's registry, or -1.
    long RegisteredIndex(const ReflectedTypeBase* type)
    {
        const ke::vector<ReflectedTypeBase*>& types = GameLibraryStaticStorage::Get().GetRegisteredTypes();
        for (size_t i = 0; i < types.size(); ++i)
        {
            // Types are compared by address, which works because TypeOf() returns the same object
            // on each call.
            if (types[i] == type)
            {
                return long(i);
            }
        }
        return -1;
    }
}

TEST_CASE("TimeSettings is an Object written as updatesPerSecond then timeScale, and read back")
{
    ReflectedTypeBase* type = TimeSettings::TypeOf();
    CHECK(std::string(type->GetName()) == "TimeSettings");
    CHECK(type->GetParentType() == Object::TypeOf());
    CHECK(FieldNames(type) == "updatesPerSecond:int32_t;timeScale:float;");

    tinystl::shared_ptr<TimeSettings> written = MakeReflectedSettings();
    REQUIRE(written);
    CHECK(written->updatesPerSecond == 60);
    CHECK(written->timeScale == 1.0f);
    CHECK(written->GetType() == type);

    // Both values differ from the defaults 60 and 1, so a field lost in writing or reading would
    // show. 0.25 is exact in binary, so it can be compared with == afterwards.
    written->updatesPerSecond = 30;
    written->timeScale = 0.25f;
    SerializationContext writer;
    type->Serialize(writer, written.get());
    const ke::vector<ke::string> keys = writer.GetChildrenNames();
    REQUIRE(keys.size() == 2);
    CHECK(keys[0] == ke::string("updatesPerSecond"));
    CHECK(keys[1] == ke::string("timeScale"));

    // The round trip goes through text and the parser, not straight from one context to the other,
    // so the written form must be valid YAML too.
    const ke::string text = writer.ToYamlString();
    kyaml::Tree tree;
    REQUIRE(kyaml::Parse(tree, std::string(text.c_str(), text.size())));
    tinystl::shared_ptr<TimeSettings> read = MakeReflectedSettings();
    type->Deserialize(SerializationContext(tree.Root()), read.get());
    CHECK(read->updatesPerSecond == 30);
    CHECK(read->timeScale == 0.25f);

    // A document without the fields keeps the defaults.
    kyaml::Tree empty;
    // "{}" is a map with no keys, so parsing succeeds and only the fields are absent. Deserialize
    // fills an existing object and leaves alone what it doesn't find.
    REQUIRE(kyaml::Parse(empty, std::string("{}")));
    tinystl::shared_ptr<TimeSettings> untouched = MakeReflectedSettings();
    type->Deserialize(SerializationContext(empty.Root()), untouched.get());
    CHECK(untouched->updatesPerSecond == 60);
    CHECK(untouched->timeScale == 1.0f);
}

TEST_CASE("Time's script methods return the clock's types, and setTimeScale takes one unnamed double")
{
    const ke::vector<ReflectedMethod>& methods = Time::TypeOf()->GetMethods();
    std::string signatures;
    for (const ReflectedMethod& method : methods)
    {
        // A null returnType stands for void; setTimeScale is the one method here that has it.
        signatures += std::string(method.name) + ":" + (method.returnType ? method.returnType->GetName() : "void") + ";";
    }
    CHECK(signatures == "deltaTime:double;getRenderTime:double;getRenderDeltaTime:double;time:double;"
                        "renderFramesCount:uint64_t;updatesCount:uint64_t;getTimeScale:double;setTimeScale:void;"
                        "updatesPerSecond:int32_t;unscaledTime:double;unscaledDeltaTime:double;");
    const ReflectedMethod& setTimeScale = methods[7];
    REQUIRE(setTimeScale.argsCount == 1);
    // An argument without a name holds an empty string and not null, since std::string can't be
    // built from null.
    CHECK(std::string(setTimeScale.args[0].name).empty());
    CHECK(setTimeScale.args[0].type == GetReflectedType<double>());
    for (const ReflectedMethod& method : methods)
    {
        if (std::string(method.name) != "setTimeScale")
        {
            CHECK(method.argsCount == 0);
        }
    }
}

TEST_CASE("The time module registers its systems, debug variables and types in order")
{
    GameLibraryStaticStorage& storage = GameLibraryStaticStorage::Get();
    std::vector<std::string> timeSystems;
    for (SystemRegistratorBase* registrator : storage.GetSystemRegistrators())
    {
        // Other modules share this registry, so the test filters by name and then counts: a size
        // of 1 rules out both a missing and a double registration.
        if (std::string(registrator->systemName) == "Time")
            timeSystems.push_back(registrator->systemName);
    }
    CHECK(timeSystems.size() == 1);
    std::vector<std::string> sceneSystems;
    for (SceneSystemRegistratorBase* registrator : storage.GetSceneSystemRegistrators())
    {
        if (std::string(registrator->systemName) == "SceneTime")
            sceneSystems.push_back(registrator->systemName);
    }
    CHECK(sceneSystems.size() == 1);

    std::vector<std::string> timeVars;
    for (DbgVarBool* var : GetBoolVars())
    {
        // rfind with position 0 can match only at the very start, which makes it a prefix test:
        // "Time/InterpolationFactor" gives 0, while a path with "Time/" further in gives npos.
        if (std::string(var->path.c_str()).rfind("Time/", 0) == 0)
            timeVars.push_back(var->path.c_str());
    }
    // Float variables are appended after the bool ones, so the expected list below reflects these
    // two loops and says nothing about the order between the two registries.
    for (DbgVarFloat* var : GetFloatVars())
    {
        if (std::string(var->path.c_str()).rfind("Time/", 0) == 0)
            timeVars.push_back(var->path.c_str());
    }
    CHECK(timeVars == std::vector<std::string>{"Time/OverrideInterpolationFactor", "Time/InterpolationFactor"});

    const long settingsIndex = RegisteredIndex(TimeSettings::TypeOf());
    // Needed before the sums below: with -1 for an unregistered TimeSettings, a Time at index 0
    // would still satisfy settingsIndex + 1.
    REQUIRE(settingsIndex >= 0);
    CHECK(RegisteredIndex(Time::TypeOf()) == settingsIndex + 1);
    CHECK(RegisteredIndex(SceneTime::TypeOf()) == settingsIndex + 2);
    CHECK(std::string(SceneTime::TypeOf()->GetName()) == "SceneTime");
    CHECK(SceneTime::TypeOf()->GetParentType() == nullptr);
    CHECK(SceneTime::TypeOf()->fields.empty());
    CHECK(SceneTime::TypeOf()->GetMethods().empty());
}

TEST_CASE("Without the resources Time runs on the default settings, and its clock outlives it")
{
    FrozenTicks ticks;
    // No Time may be left from an earlier test, or the checks on Get() would not be about the
    // local one.
    REQUIRE(Time::Get() == nullptr);
    {
        Time time;
        CHECK(Time::Get() == &time);
        REQUIRE(time.Init());
        CHECK(Time::updatesPerSecond() == 60);
        // Exact comparison is fine for a single step, which involves one division and no running
        // sum.
        CHECK(Time::unscaledDeltaTime() == 1.0 / 60);
        CHECK(Time::deltaTime() == 1.0 / 60);
        CHECK(Time::getTimeScale() == 1.0);
        CHECK(Time::getRealTime() == 1.0);
        time.Update();
        CHECK(Time::updatesCount() == 1);
        CHECK(Time::time() == 1.0 / 60);
    }
    CHECK(Time::Get() == nullptr);
    CHECK(Time::updatesCount() == 1);  // the clock outlives the system
}

TEST_CASE("A scene's SceneTime counts only its own steps, from zero")
{
    FrozenTicks ticks;
    Time time;
    REQUIRE(time.Init());
    // These steps run before the scene exists. A SceneTime that took over the global clock would
    // start near 16.7 seconds (1000 / 60) instead of 0.
    for (int i = 0; i < 1000; ++i)
    {
        time.Update();
    }

    auto scene = tinystl::make_shared<Scene>();
    scene->Init(false);
    SceneTime* sceneTime = SceneSystem<SceneTime>::Get(scene);
    REQUIRE(sceneTime != nullptr);
    CHECK(sceneTime->time() == 0.0);
    CHECK(sceneTime->updatesCount() == 0);

    // The global clock steps first and the scene after it, once each per round, so the scene
    // counts 30 steps and 30 / 60 = 0.5 seconds.
    for (int i = 0; i < 30; ++i)
    {
        time.Update();
        scene->Update();
    }
    time.Update();  // a step this scene does not run
    CHECK(sceneTime->updatesCount() == 30);
    // Adding 1/60 thirty times can leave a rounding error, so the sums get a tolerance while
    // deltaTime is compared exactly.
    CHECK(sceneTime->time() == Approx(0.5).epsilon(1e-12));
    CHECK(sceneTime->unscaledTime() == Approx(0.5).epsilon(1e-12));
    CHECK(sceneTime->deltaTime() == 1.0 / 60);
    // 1000 steps before the scene, 30 with it and 1 after it.
    CHECK(Time::updatesCount() == 1031);
    CHECK(Time::time() == Approx(1031.0 / 60).epsilon(1e-12));
    scene->Term();
}

TEST_CASE("The engine takes the step rate and time scale from the settings asset")
{
    FrozenTicks ticks;
    ScratchDir scratch;
    // The paths are relative, so the scratch directory has to be in place before anything is
    // created or written.
    std::filesystem::create_directories("assets/resources");
    ScratchDir::WriteFile("config.yaml", "mountAssets: [assets]\n");

    SECTION("a stored settings object")
    {
        ScratchDir::WriteFile("assets/resources/settings.asset",
                              "TimeSettings$0:\n  updatesPerSecond: 30\n  timeScale: 0.5\n");
        // The readings below are taken after RunEngine has returned, which works because the
        // static getters read a clock that outlives the system.
        REQUIRE(RunEngine({"headless=true"}, 1));
        CHECK(Time::updatesPerSecond() == 30);
        CHECK(Time::getTimeScale() == 0.5);
        CHECK(Time::unscaledDeltaTime() == 1.0 / 30);
        // 0.5 / 30 equals the default step of 1 / 60, so this check alone could not tell the
        // stored settings from the defaults; the checks above it do.
        CHECK(Time::deltaTime() == 0.5 / 30);
    }
    SECTION("a file without one gives the defaults")
    {
        // The file exists and holds an object, just not a TimeSettings, which is a different path
        // from the missing file below.
        ScratchDir::WriteFile("assets/resources/settings.asset", "Object$0: {}\n");
        REQUIRE(RunEngine({"headless=true"}, 1));
        CHECK(Time::updatesPerSecond() == 60);
        CHECK(Time::getTimeScale() == 1.0);
    }
    SECTION("no file gives the defaults")
    {
        REQUIRE(RunEngine({"headless=true"}, 1));
        CHECK(Time::updatesPerSecond() == 60);
        CHECK(Time::getTimeScale() == 1.0);
    }
}
