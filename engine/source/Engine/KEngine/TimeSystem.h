#pragma once
// The engine-wide clock as a system: drives TimeClock once per fixed step and per rendered frame,
// and offers its readings as static accessors.

#include "KEngine/KTime.h"
#include "KEngine/System.h"
#include <TINYSTL/shared_ptr.h>

class Time : public System<Time>
{
public:
    // Runs on the built-in settings until the settings asset can be loaded.
    bool Init() override;
    void Update() override;
    void RenderUpdate() override;
    // Called by the main loop once per frame before the fixed steps.
    void BeginRenderFrame(double maxDeltaTime);

    static double deltaTime() { return TimeClock::deltaTime(); }
    static double time() { return TimeClock::time(); }
    static double unscaledDeltaTime() { return TimeClock::unscaledDeltaTime(); }
    static double unscaledTime() { return TimeClock::unscaledTime(); }
    static uint64_t updatesCount() { return TimeClock::updatesCount(); }
    static int32_t updatesPerSecond() { return TimeClock::updatesPerSecond(); }
    static double getTimeScale() { return TimeClock::getTimeScale(); }
    static void setTimeScale(double scale) { TimeClock::setTimeScale(scale); }
    static double getRenderTime() { return TimeClock::getRenderTime(); }
    static double getRenderDeltaTime() { return TimeClock::getRenderDeltaTime(); }
    static uint64_t renderFramesCount() { return TimeClock::renderFramesCount(); }
    static double getRenderInterpolationFactor() { return TimeClock::getRenderInterpolationFactor(); }

    ReflectedTypeBase* GetType() override;
    // "Time", with the clock readings scripts may call as static methods.
    static ReflectedTypeBase* TypeOf();

private:
    tinystl::shared_ptr<TimeSettings> settings;
};

extern bool dbg_overrideInterpolationFactor;
extern float dbg_interpolationFactor;
