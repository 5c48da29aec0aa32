/*
 * Checks what the two system base templates do with a second live instance, how a scene system's
 * registrator builds its system, and how a reflected method is called. The registrator is a
 * namespace-scope object, so it is in the registry before a test body runs. The last test changes
 * the process-wide time scale and must set it back to 1 for later tests.
 */
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Reflect.h"
#include "KEngine/System.h"
#include "KEngine/TimeSystem.h"

#include "TestSupport.h"

#include <string>

namespace
{
    class FirstWins : public System<FirstWins>
    {
    };

    class LastWins : public GameSystem<LastWins>
    {
    };

    class TestSceneSystem : public SceneSystemBase
    {
    };

    SceneSystemRegistrator<TestSceneSystem> testSceneSystemRegistrator("TestSceneSystem");
}

TEST_CASE("System keeps its first instance, GameSystem its last")
{
    CHECK(FirstWins::Get() == nullptr);
    {
        FirstWins first;
        {
            FirstWins second;
            CHECK(FirstWins::Get() == &first);
        }
        // second never became the instance, so its destructor must not clear the pointer to first.
        CHECK(FirstWins::Get() == &first);
    }
    CHECK(FirstWins::Get() == nullptr);

    LastWins first;
    {
        LastWins second;
        CHECK(LastWins::Get() == &second);
    }
    // The end of second clears the pointer; it does not fall back to first, which is still alive
    // here.
    CHECK(LastWins::Get() == nullptr);
}

TEST_CASE("Scene system registrators land in the module's registry and bind the scene")
{
    auto& storage = static_cast<GameLibraryStaticStorageImpl&>(GameLibraryStaticStorage::Get());
    bool found = false;
    for (SceneSystemRegistratorBase* registrator : storage.sceneSystemRegistrators)
    {
        found = found || registrator == &testSceneSystemRegistrator;
    }
    CHECK(found);
    // The caller owns the returned system, hence the delete below.
    SceneSystemBase* system = testSceneSystemRegistrator.CreateSystem(tinystl::weak_ptr<Scene>());
    CHECK_FALSE(system->GetScene());
    CHECK(system->GetPriorityInfo().order == SystemBase::PriorityInfo::DEFAULT);
    delete system;
}

TEST_CASE("Time's reflected type offers the clock readings to scripts, in order")
{
    ReflectedTypeBase* type = Time::TypeOf();
    CHECK(std::string(type->GetName()) == "Time");
    CHECK(type->GetParentType() == nullptr);
    std::string names;
    for (const ReflectedMethod& method : type->GetMethods())
    {
        names += std::string(method.name) + ";";
    }
    CHECK(names == "deltaTime;getRenderTime;getRenderDeltaTime;time;renderFramesCount;updatesCount;getTimeScale;"
                   "setTimeScale;updatesPerSecond;unscaledTime;unscaledDeltaTime;");
    // Index 7 relies on the order just checked. The arguments are passed as pointers to values, so
    // scale must be a double.
    const ReflectedMethod& setTimeScale = type->GetMethods()[7];
    double scale = 0.5;
    void* args[] = {&scale};
    setTimeScale.Invoke(nullptr, nullptr, args);
    CHECK(Time::getTimeScale() == 0.5);
    Time::setTimeScale(1.0);
}
