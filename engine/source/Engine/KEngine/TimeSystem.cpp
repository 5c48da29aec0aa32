#include "KEngine/TimeSystem.h"

#include "KEngine/DbgVars.h"
#include "KEngine/Reflect.h"

bool dbg_overrideInterpolationFactor = false;
float dbg_interpolationFactor = 0.5f;
static DbgVarBool dbgVar_dbg_overrideInterpolationFactor(&dbg_overrideInterpolationFactor,
                                                         "dbg_overrideInterpolationFactor",
                                                         "Time/OverrideInterpolationFactor", false);
static DbgVarFloat dbgVar_dbg_interpolationFactor(&dbg_interpolationFactor, "dbg_interpolationFactor",
                                                  "Time/InterpolationFactor", 0.5f, 0.0f, 1.0f);

static SystemRegistrator<Time> timeRegistrator("Time");

bool Time::Init()
{
    settings = tinystl::make_shared<TimeSettings>();
    TimeClock::Init(*settings);
    return true;
}

void Time::Update()
{
    if (settings)
    {
        TimeClock::Update(*settings);
    }
}

void Time::RenderUpdate()
{
    TimeClock::RenderUpdate(dbg_overrideInterpolationFactor, dbg_interpolationFactor);
}

void Time::BeginRenderFrame(double maxDeltaTime)
{
    TimeClock::BeginRenderFrame(maxDeltaTime);
}

ReflectedTypeBase* Time::GetType()
{
    return TypeOf();
}

ReflectedTypeBase* Time::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Time>(staticType, "Time", [](ReflectedTypeBase* type) {
        using Reading = types<double, void>;
        using Count = types<uint64_t, void>;
        ReflectUtils::AddMethod(type, GenerateMethodBinding("deltaTime", Reading{}, &Time::deltaTime));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("getRenderTime", Reading{}, &Time::getRenderTime));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("getRenderDeltaTime", Reading{}, &Time::getRenderDeltaTime));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("time", Reading{}, &Time::time));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("renderFramesCount", Count{}, &Time::renderFramesCount));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("updatesCount", Count{}, &Time::updatesCount));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("getTimeScale", Reading{}, &Time::getTimeScale));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("setTimeScale", types<void, void, double>{}, &Time::setTimeScale, ""));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("updatesPerSecond", types<int32_t, void>{}, &Time::updatesPerSecond));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("unscaledTime", Reading{}, &Time::unscaledTime));
        ReflectUtils::AddMethod(type, GenerateMethodBinding("unscaledDeltaTime", Reading{}, &Time::unscaledDeltaTime));
    });
}

static TypeRegistrator timeTypeRegistrator(Time::TypeOf());
