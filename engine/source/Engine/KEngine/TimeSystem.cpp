/*
 * Connects the engine-wide TimeClock and the per-scene clock to the system, settings and
 * reflection machinery. Time::Init obtains the settings and starts TimeClock; after that each
 * Update hands it the current settings, and RenderUpdate passes on the debug override of the
 * interpolation factor. SceneTime holds a clock of its own and advances it in its own Update. The
 * statics at the top register systems, debug variables and types during static initialisation.
 */
#include "KEngine/TimeSystem.h"

#include "KEngine/DbgVars.h"
#include "KEngine/Resources/Resources.h"

// Registration order: the systems, the debug variables, then the types.
static SystemRegistrator<Time> timeRegistrator("Time");
static SceneSystemRegistrator<SceneTime> sceneTimeRegistrator("SceneTime");

// Both values are read on each RenderUpdate, so a change takes effect at the next call. The
// initial values are repeated in the registrations below; keep the pairs equal.
bool dbg_overrideInterpolationFactor = false;
float dbg_interpolationFactor = 0.5f;
static DbgVarBool dbgVar_dbg_overrideInterpolationFactor(&dbg_overrideInterpolationFactor,
                                                         "dbg_overrideInterpolationFactor",
                                                         "Time/OverrideInterpolationFactor", false);
static DbgVarFloat dbgVar_dbg_interpolationFactor(&dbg_interpolationFactor, "dbg_interpolationFactor",
                                                  "Time/InterpolationFactor", 0.5f, 0.0f, 1.0f);

// Calling TypeOf this early works because its staticType starts from a constant, so it is already
// null before any dynamic initialiser runs.
static TypeRegistrator timeSettingsTypeRegistrator(TimeSettings::TypeOf());
static TypeRegistrator timeTypeRegistrator(Time::TypeOf());
static TypeRegistrator sceneTimeTypeRegistrator(SceneTime::TypeOf());

ReflectedTypeBase* TimeSettings::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<TimeSettings>(staticType, "TimeSettings", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<TimeSettings, Object>(type);
        ReflectUtils::AddVar(type, "updatesPerSecond", &TimeSettings::updatesPerSecond);
        ReflectUtils::AddVar(type, "timeScale", &TimeSettings::timeScale);
    });
}

// Falls back to defaults both when there is no Resources instance and when the load yields null.
// The result is therefore never null, which Init relies on when it dereferences settings at once.
tinystl::shared_ptr<TimeSettings> Time::LoadSettings()
{
    tinystl::shared_ptr<TimeSettings> loaded;
    if (Resources* resources = Resources::Get())
    {
        loaded = resources->Load<TimeSettings>("settings.asset");
    }
    return loaded ? loaded : tinystl::make_shared<TimeSettings>();
}

bool Time::Init()
{
    settings = LoadSettings();
    TimeClock::Init(settings->ToClockSettings());
    return true;
}

void Time::Update()
{
    // settings is null until Init has run, and an Update before that leaves the clock alone. The
    // kept object is converted anew on each step, so a changed field counts without loading the
    // asset again.
    if (settings)
    {
        TimeClock::Update(settings->ToClockSettings());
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
        // In types<...> the return type comes first, then the class, which is void here because
        // these methods are static, then the parameters: setTimeScale is types<void, void,
        // double>.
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

void SceneTime::Update()
{
    clock.Update();
}

ReflectedTypeBase* SceneTime::GetType()
{
    return TypeOf();
}

ReflectedTypeBase* SceneTime::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<SceneTime>(staticType, "SceneTime", [](ReflectedTypeBase*) {});
}
