#pragma once
// The time module: the stored TimeSettings, the engine-wide clock as the Time system (drives
// TimeClock once per fixed step and per rendered frame, offers its readings as static accessors)
// and SceneTime, the clock of one scene.

#include "KEngine/KTime.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/SceneSystem.h"
#include "KEngine/System.h"
#include <TINYSTL/shared_ptr.h>

// Step rate and time scale, stored in "settings.asset". Time reads it again on every fixed step,
// so edits take effect at the next step.
class TimeSettings : public Object
{
    KE_REFLECTED_OBJECT();

public:
    float timeScale = 1.0f;
    int32_t updatesPerSecond = 60;

    ClockSettings ToClockSettings() const { return ClockSettings{timeScale, updatesPerSecond}; }
};

class Time : public System<Time>
{
public:
    // Takes the settings from LoadSettings and starts every clock.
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
    // Factor applied to real elapsed milliseconds; never reset by Init.
    static void setRenderTimeScale(double scale) { TimeClock::setRenderTimeScale(scale); }
    // The platform tick count in seconds.
    static double getRealTime() { return TimeClock::getRealTime(); }

    ReflectedTypeBase* GetType() override;
    // "Time", with the clock readings scripts may call as static methods.
    static ReflectedTypeBase* TypeOf();

    // The "TimeSettings" object of "settings.asset" from the resources, or new defaults when
    // there is none. Logs nothing of its own.
    static tinystl::shared_ptr<TimeSettings> LoadSettings();

private:
    tinystl::shared_ptr<TimeSettings> settings;
};

// Counts only the fixed steps in which its scene was updated; every scene's clock starts at zero.
// Components reach it through SceneSystem<SceneTime>::Get.
class SceneTime : public SceneSystem<SceneTime>
{
public:
    // After Time::Update of the same step.
    void Update() override;

    double time() const { return clock.time(); }
    double deltaTime() const { return clock.deltaTime(); }
    double unscaledTime() const { return clock.unscaledTime(); }
    uint64_t updatesCount() const { return clock.updatesCount(); }

    ReflectedTypeBase* GetType() override;
    static ReflectedTypeBase* TypeOf();

private:
    SceneClock clock;
};

extern bool dbg_overrideInterpolationFactor;
extern float dbg_interpolationFactor;
