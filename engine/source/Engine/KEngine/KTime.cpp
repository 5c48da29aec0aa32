/*
 * Keeps two clocks in file-level statics: a simulation clock that moves by 1 / updatesPerSecond
 * per Update, however much time really passed, and a render clock that moves by measured ticks.
 * RenderUpdate relates the two by placing the render time within the latest fixed step, so it
 * needs both clocks advanced first. SceneClock::Update takes the step that TimeClock::Update has
 * just computed and adds it to the scene's own totals.
 */
#include "KEngine/KTime.h"

#include <SDL_timer.h>

#include <cmath>

namespace
{
    double s_time = 0.0;
    double s_deltaTime = 0.1;
    double s_unscaledTime = 0.0;
    double s_unscaledDeltaTime = 0.0;
    uint64_t s_updatesCount = 0;
    int32_t s_updatesPerSecond = 10;
    double s_timeScale = 1.0;
    double s_renderTime = 0.0;
    double s_renderDeltaTime = 0.1;
    uint64_t s_renderFramesCount = 0;
    double s_renderTimeScale = 1.0;
    uint64_t s_startRenderTicks = 0;
    uint64_t s_currentRenderTicks = 0;
    uint64_t s_prevRenderTicks = 0;
    // Raw reading of the tick source at the previous frame. The current and previous render ticks
    // advance by scaled, capped amounts instead, so they drift from this value and must not be
    // mixed with it.
    uint64_t s_prevRenderTicksSdl = 0;
    double s_renderInterpolationFactor = 0.0;

    uint64_t PlatformTicks()
    {
        return SDL_GetTicks64();
    }

    TimeClock::TickSource s_tickSource = &PlatformTicks;

    // Both callers pass a positive lowest, which keeps 1.0 / s_updatesPerSecond finite. A rate of
    // 0 becomes 10 in Init and 5 in Update.
    int32_t ClampRate(int32_t rate, int32_t lowest)
    {
        constexpr int32_t kHighest = 120;
        return rate < lowest ? lowest : (rate > kHighest ? kHighest : rate);
    }

    // Scaled elapsed milliseconds as whole ticks; a negative or not-a-number
    // amount (a negative render time scale) advances nothing.
    uint64_t WholeTicks(double elapsed)
    {
        constexpr double kLargest = 9.2233720368547758e18;
        // The negated test also catches not-a-number, which elapsed <= 0.0 would let through to an
        // undefined integer conversion.
        if (!(elapsed > 0.0))
        {
            return 0;
        }
        return elapsed >= kLargest ? uint64_t(kLargest) : uint64_t(elapsed);
    }

    // The frame cap in whole milliseconds: rounded down in single precision,
    // 0 for a negative cap.
    uint64_t CapTicks(double capMilliseconds)
    {
        const float whole = std::floor(float(capMilliseconds));
        if (!(whole > 0.0f))
        {
            return 0;
        }
        return whole >= 2147483647.0f ? 2147483647u : uint64_t(int32_t(whole));
    }
} // namespace

void TimeClock::SetTickSource(TickSource source)
{
    s_tickSource = source != nullptr ? source : &PlatformTicks;
}

void TimeClock::Init(const ClockSettings& settings)
{
    s_renderTime = 0.0;
    s_time = 0.0;
    s_unscaledTime = 0.0;
    s_deltaTime = 0.1;
    s_renderDeltaTime = 0.1;
    s_unscaledDeltaTime = 0.1;
    s_timeScale = 1.0;
    s_updatesPerSecond = 10;
    s_prevRenderTicks = 0;
    s_startRenderTicks = 0;
    s_updatesCount = 0;
    s_renderFramesCount = 0;
    s_prevRenderTicksSdl = 0;

    s_prevRenderTicks = s_tickSource();
    s_prevRenderTicksSdl = s_tickSource();
    s_timeScale = double(settings.timeScale);
    // Start and current ticks share one reading, so render time begins at exactly zero.
    s_startRenderTicks = s_prevRenderTicks;
    s_currentRenderTicks = s_prevRenderTicks;
    s_updatesPerSecond = ClampRate(settings.updatesPerSecond, 10);
    s_unscaledDeltaTime = 1.0 / s_updatesPerSecond;
    s_deltaTime = s_timeScale / s_updatesPerSecond;
}

void TimeClock::Update(const ClockSettings& settings)
{
    s_timeScale = double(settings.timeScale);
    s_updatesCount += 1;
    s_updatesPerSecond = ClampRate(settings.updatesPerSecond, 5);
    s_unscaledDeltaTime = 1.0 / s_updatesPerSecond;
    s_unscaledTime += 1.0 / s_updatesPerSecond;
    s_deltaTime = s_timeScale / s_updatesPerSecond;
    // Summed step by step, so a new time scale affects later steps only. At 60 updates per second
    // and scale 0.5, 60 steps add 0.5 seconds.
    s_time += s_deltaTime;
}

void TimeClock::BeginRenderFrame(double maxDeltaTime)
{
    const uint64_t ticks = s_tickSource();
    // The fraction is dropped: 17 ticks at scale 0.5 advance the clock by 8.
    uint64_t deltaTicks = WholeTicks(double(ticks - s_prevRenderTicksSdl) * s_renderTimeScale);
    s_prevRenderTicks = s_currentRenderTicks;
    const double capMilliseconds = maxDeltaTime * 1000.0;
    // With maxDeltaTime 0.1 the cap is 100, so a frame of 250 ticks advances 100 and reports a
    // delta of 0.1.
    if (double(deltaTicks) > capMilliseconds)
    {
        deltaTicks = CapTicks(capMilliseconds);
    }
    s_renderDeltaTime = double(deltaTicks) / 1000.0;
    s_currentRenderTicks = s_prevRenderTicks + deltaTicks;
    s_renderTime = double(s_currentRenderTicks - s_startRenderTicks) / 1000.0;
    s_renderFramesCount += 1;
    // Stores the real reading even after a capped frame, so the time cut off is not caught up
    // later.
    s_prevRenderTicksSdl = ticks;
}

void TimeClock::RenderUpdate(bool overrideFactor, float overrideValue)
{
    // prev is the unscaled time before the latest step. At 10 updates per second, unscaled time
    // 0.5 and render time 0.45 give a prev of 0.4 and a factor of about 0.5. The factor is not
    // clamped and leaves 0..1 when render time lies outside that step.
    const float prev = float(s_unscaledTime - 1.0 / s_updatesPerSecond);
    const float factor = (float(s_renderTime) - prev) / (float(s_unscaledTime) - prev);
    s_renderInterpolationFactor = overrideFactor ? double(overrideValue) : double(factor);
}

double TimeClock::deltaTime()
{
    return s_deltaTime;
}

double TimeClock::time()
{
    return s_time;
}

double TimeClock::unscaledDeltaTime()
{
    return s_unscaledDeltaTime;
}

double TimeClock::unscaledTime()
{
    return s_unscaledTime;
}

uint64_t TimeClock::updatesCount()
{
    return s_updatesCount;
}

int32_t TimeClock::updatesPerSecond()
{
    return s_updatesPerSecond;
}

double TimeClock::getTimeScale()
{
    return s_timeScale;
}

void TimeClock::setTimeScale(double scale)
{
    s_timeScale = scale;
}

double TimeClock::getRenderTime()
{
    return s_renderTime;
}

double TimeClock::getRenderDeltaTime()
{
    return s_renderDeltaTime;
}

uint64_t TimeClock::renderFramesCount()
{
    return s_renderFramesCount;
}

double TimeClock::getRenderInterpolationFactor()
{
    return s_renderInterpolationFactor;
}

void TimeClock::setRenderTimeScale(double scale)
{
    s_renderTimeScale = scale;
}

double TimeClock::getRealTime()
{
    return double(float(s_tickSource()) / 1000.0f);
}

void SceneClock::Update()
{
    m_updatesCount += 1;
    m_deltaTime = s_deltaTime;
    // Adds the delta instead of copying s_time, so steps without this call leave the scene's time
    // behind.
    m_time += s_deltaTime;
    m_unscaledTime += s_unscaledDeltaTime;
}
