#include "KEngine/TimeSystem.h"

#include "KEngine/DbgVars.h"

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
