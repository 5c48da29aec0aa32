// A tiny game library built as a shared object: its own registry, one system and one type.
#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/Reflect.h"
#include "KEngine/System.h"

namespace
{
    class TestGameLibSystem : public System<TestGameLibSystem>
    {
    public:
        PriorityInfo GetPriorityInfo() const override { return PriorityInfo{7}; }
    };

    struct TestGameLibType
    {
        int value = 3;
        static ReflectedTypeBase* TypeOf()
        {
            static ReflectedTypeBase* staticType = nullptr;
            return ReflectUtils::DescribeType<TestGameLibType>(staticType, "TestGameLibType", [](ReflectedTypeBase* type) {
                ReflectUtils::AddVar(type, "value", &TestGameLibType::value);
            });
        }
    };

    SystemRegistrator<TestGameLibSystem> testGameLibSystemRegistrator("TestGameLibSystem");
    TypeRegistrator testGameLibTypeRegistrator(TestGameLibType::TypeOf());
}
