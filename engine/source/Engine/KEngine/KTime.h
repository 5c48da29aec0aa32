#pragma once
// The engine's clocks. TimeClock holds the fixed-step simulation clock (scaled
// and unscaled), the render clock (the engine's own milliseconds: real elapsed
// ticks times the render time scale, capped per frame) and the render
// interpolation factor, all in statics so any code reads them without an
// instance. The engine's Time system drives it: Init once, Update per fixed
// step, BeginRenderFrame and RenderUpdate per rendered frame.
// SceneClock counts only the fixed steps in which its scene was updated.
// Main thread only.

#include <cstdint>

// The two settings a clock step reads; the engine's TimeSettings object supplies them.
struct ClockSettings
{
    float timeScale = 1.0f;
    int32_t updatesPerSecond = 60;
};

class TimeClock
{
public:
    // Millisecond tick counter; the default reads SDL_GetTicks64.
    using TickSource = uint64_t (*)();

    // Replaces the tick source; nullptr restores the platform's.
    static void SetTickSource(TickSource source);

    // Resets every clock and starts the render clock at the current tick.
    // updatesPerSecond is clamped to 10..120.
    static void Init(const ClockSettings& settings);
    // One fixed step with the settings in force; updatesPerSecond is clamped to 5..120.
    static void Update(const ClockSettings& settings);
    // Advances the render clock by the scaled elapsed ticks, at most
    // maxDeltaTime seconds (whole milliseconds); a negative cap stops it.
    static void BeginRenderFrame(double maxDeltaTime);
    // Computes the interpolation factor between the last two fixed steps;
    // when overrideFactor is set, overrideValue is used instead.
    static void RenderUpdate(bool overrideFactor, float overrideValue);

    static double deltaTime();
    static double time();
    static double unscaledDeltaTime();
    static double unscaledTime();
    static uint64_t updatesCount();
    static int32_t updatesPerSecond();
    static double getTimeScale();
    // Lasts until the next fixed step, which takes the scale from the settings again.
    static void setTimeScale(double scale);
    static double getRenderTime();
    static double getRenderDeltaTime();
    static uint64_t renderFramesCount();
    static double getRenderInterpolationFactor();
    // Factor applied to real elapsed milliseconds; never reset by Init.
    static void setRenderTimeScale(double scale);
    // The platform tick count in seconds.
    static double getRealTime();
};

class SceneClock
{
public:
    // One fixed step of the scene, after TimeClock::Update of the same step.
    void Update();

    double time() const { return m_time; }
    double deltaTime() const { return m_deltaTime; }
    double unscaledTime() const { return m_unscaledTime; }
    uint64_t updatesCount() const { return m_updatesCount; }

private:
    double m_deltaTime = 0.0;
    double m_time = 0.0;
    double m_unscaledTime = 0.0;
    uint64_t m_updatesCount = 0;
};
