// Speed of the scene model: one fixed step over many updating components.
#include "SceneTestSupport.h"

#include "KEngine/Transform.h"

namespace
{
    // The lightest updating component: one counter.
    class TickComponent : public Component
    {
        KE_REFLECTED_OBJECT()
        int ticks = 0;
        void Update() override { ++ticks; }
    };

    ReflectedTypeBase* TickComponent::TypeOf()
    {
        static ReflectedTypeBase* staticType = nullptr;
        return ReflectUtils::DescribeType<TickComponent>(staticType, "TickComponent", [](ReflectedTypeBase* type) {
            ReflectUtils::SetParentType<TickComponent, Component>(type);
            // The two flags stand for RenderUpdate and Update, in that order: ScriptedComponent,
            // which has both hooks, passes true, true, and PlainComponent, which has neither,
            // passes false, false.
            type->AddAttribute<ComponentAttribute>(false, true);
        });
    }
}

TEST_CASE("Scene fixed step with 10000 objects", "[!benchmark]")
{
    auto scene = MakeInitedScene();
    ke::vector<tinystl::shared_ptr<TickComponent>> ticks;
    for (int i = 0; i < 10000; ++i)
    {
        auto go = MakeObject();
        go->AddComponent(tinystl::make_shared<Transform>());
        auto tick = tinystl::make_shared<TickComponent>();
        go->AddComponent(tick);
        scene->AddGameObject(go);
        ticks.push_back(tick);
    }
    // All objects are built and added before the measured block, so the timing covers the step
    // alone.
    KELMIR_BENCHMARK("Update of 10000 objects with a Transform and one updating component")
    {
        scene->Update();
        // Returning a counter that the step has just raised makes the result of the measured body
        // depend on the work done.
        return ticks[0]->ticks;
    };
    scene->Term();
}
