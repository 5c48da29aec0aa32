/*
 * Checks the game clock with a fake millisecond counter in place of the platform's, so that
 * elapsed times are exact. TimeClock keeps two timelines in state shared by all cases: fixed
 * steps, which Update advances one at a time, and render time, which BeginRenderFrame advances by
 * scaled ticks up to a cap passed in by the caller. A case therefore builds a FakeClock, calls
 * Init, and then moves the ticks by hand before a render frame. SceneClock counts its own steps on
 * top of the shared clock.
 */
#include "TestSupport.h"

#include "KEngine/KTime.h"

namespace
{
    // Kept outside FakeClock because the tick source is a plain function pointer, which cannot
    // carry an object.
    uint64_t s_fakeTicks = 0;

    uint64_t FakeTicks()
    {
        return s_fakeTicks;
    }

    // Drives the clock from a fake millisecond counter, restoring the platform's afterwards.
    struct FakeClock
    {
        // The ticks are set before the source is installed, so the clock cannot read a value left
        // by an earlier case. The render time scale is reset here and in the destructor because
        // Init leaves it as it was.
        explicit FakeClock(uint64_t startTicks = 5000)
        {
            s_fakeTicks = startTicks;
            TimeClock::SetTickSource(&FakeTicks);
            TimeClock::setRenderTimeScale(1.0);
        }
        ~FakeClock()
        {
            TimeClock::setRenderTimeScale(1.0);
            TimeClock::SetTickSource(nullptr);
        }
        void Advance(uint64_t milliseconds) { s_fakeTicks += milliseconds; }
    };

    ClockSettings Settings(float timeScale, int32_t updatesPerSecond)
    {
        ClockSettings settings;
        settings.timeScale = timeScale;
        settings.updatesPerSecond = updatesPerSecond;
        return settings;
    }

    // The main loop's cap: at most 100 fixed steps of lead.
    double FrameCap()
    {
        // The lead of the fixed clock over the render clock, plus 100 steps. Straight after Init
        // at 60 steps per second that is 0 - 0 + 100 / 60, about 1.667 seconds.
        return TimeClock::unscaledTime() - TimeClock::getRenderTime() + 100.0 * TimeClock::unscaledDeltaTime();
    }
} // namespace

TEST_CASE("Init starts from the settings' defaults", "[time]")
{
    FakeClock clock;
    const ClockSettings defaults;
    CHECK(defaults.updatesPerSecond == 60);
    CHECK(defaults.timeScale == 1.0f);

    TimeClock::Init(defaults);
    CHECK(TimeClock::updatesPerSecond() == 60);
    CHECK(TimeClock::unscaledDeltaTime() == 1.0 / 60);
    CHECK(TimeClock::deltaTime() == 1.0 / 60);
    CHECK(TimeClock::getTimeScale() == 1.0);
    CHECK(TimeClock::time() == 0.0);
    CHECK(TimeClock::updatesCount() == 0);
    CHECK(TimeClock::getRenderTime() == 0.0);
    CHECK(TimeClock::getRenderDeltaTime() == 0.1);
    CHECK(TimeClock::renderFramesCount() == 0);
    CHECK(TimeClock::getRealTime() == 5.0);
}

TEST_CASE("Step rates are clamped to 10..120 at Init and 5..120 per step", "[time]")
{
    FakeClock clock;
    struct Row
    {
        int32_t setting;
        int32_t afterInit, afterUpdate;
    };
    // A setting of 7 is raised to 10 by Init, whose floor is higher, and drops to 7 at the first
    // Update; 0 and -3 go to 10 and then 5.
    const Row rows[] = {{0, 10, 5}, {7, 10, 7}, {-3, 10, 5}, {30, 30, 30}, {120, 120, 120}, {500, 120, 120}};
    for (const Row& row : rows)
    {
        CAPTURE(row.setting);
        const ClockSettings settings = Settings(1.0f, row.setting);
        TimeClock::Init(settings);
        CHECK(TimeClock::updatesPerSecond() == row.afterInit);
        CHECK(TimeClock::unscaledDeltaTime() == 1.0 / row.afterInit);
        TimeClock::Update(settings);
        CHECK(TimeClock::updatesPerSecond() == row.afterUpdate);
        CHECK(TimeClock::unscaledDeltaTime() == 1.0 / row.afterUpdate);
        // One step after Init the time equals the new step length, so Update takes the new rate
        // before it adds the step.
        CHECK(TimeClock::unscaledTime() == 1.0 / row.afterUpdate);
    }
}

TEST_CASE("The time scale comes from the settings on every step", "[time]")
{
    FakeClock clock;
    ClockSettings settings = Settings(0.5f, 60);
    TimeClock::Init(settings);
    CHECK(TimeClock::deltaTime() == 0.5 / 60);
    for (int i = 0; i < 60; ++i)
    {
        TimeClock::Update(settings);
    }
    CHECK(TimeClock::updatesCount() == 60);
    // Sixty additions of an inexact step leave a rounding error, so sums are compared with a
    // tolerance while single steps are compared exactly.
    CHECK(TimeClock::time() == Approx(0.5).epsilon(1e-12));
    CHECK(TimeClock::unscaledTime() == Approx(1.0).epsilon(1e-12));

    // An edit of the settings takes effect at the next step.
    settings.timeScale = 2.0f;
    CHECK(TimeClock::deltaTime() == 0.5 / 60);
    TimeClock::Update(settings);
    CHECK(TimeClock::deltaTime() == 2.0 / 60);
    CHECK(TimeClock::getTimeScale() == 2.0);

    // setTimeScale lasts until the next step.
    TimeClock::setTimeScale(3.0);
    CHECK(TimeClock::getTimeScale() == 3.0);
    TimeClock::Update(settings);
    CHECK(TimeClock::getTimeScale() == 2.0);

    // Zero and negative scales are used as given.
    TimeClock::Update(Settings(-1.0f, 60));
    CHECK(TimeClock::deltaTime() == -1.0 / 60);
}

TEST_CASE("The render clock follows the scaled, capped tick count", "[time]")
{
    FakeClock clock;
    TimeClock::Init(ClockSettings());

    clock.Advance(16);
    TimeClock::BeginRenderFrame(FrameCap());
    CHECK(TimeClock::getRenderDeltaTime() == 0.016);
    CHECK(TimeClock::getRenderTime() == 0.016);
    CHECK(TimeClock::renderFramesCount() == 1);

    // Catch runs the lines above again for each section, so each one starts at a render time of 16
    // ms with one frame counted.
    SECTION("a render time scale of 2 doubles real milliseconds")
    {
        TimeClock::setRenderTimeScale(2.0);
        clock.Advance(16);
        TimeClock::BeginRenderFrame(FrameCap());
        CHECK(TimeClock::getRenderDeltaTime() == 0.032);
        CHECK(TimeClock::getRenderTime() == 0.048);
    }
    SECTION("a stall advances by at most the cap in whole milliseconds")
    {
        clock.Advance(10000);
        const double cap = FrameCap(); // 100 steps of 1/60 s less the 16 ms lead
        TimeClock::BeginRenderFrame(cap);
        // The cap is 100 / 60 - 0.016 = 1.65067 seconds, and the cast drops the fraction of
        // 1650.67 ms.
        const uint64_t capTicks = uint64_t(float(cap * 1000.0));
        CHECK(capTicks == 1650);
        CHECK(TimeClock::getRenderDeltaTime() == double(capTicks) / 1000.0);
        CHECK(TimeClock::getRenderTime() == 0.016 + double(capTicks) / 1000.0);
        // The next frame measures from the stalled frame's tick, not from the cap.
        clock.Advance(10);
        TimeClock::BeginRenderFrame(1.0);
        // If the time held back by the cap carried over, 8350 ms would still be due and this frame
        // would hit its cap of 1.0 second.
        CHECK(TimeClock::getRenderDeltaTime() == 0.010);
    }
    SECTION("a negative cap holds the render clock")
    {
        clock.Advance(50);
        TimeClock::BeginRenderFrame(-0.5);
        CHECK(TimeClock::getRenderDeltaTime() == 0.0);
        CHECK(TimeClock::getRenderTime() == 0.016);
        CHECK(TimeClock::renderFramesCount() == 2);
    }
    SECTION("a negative render time scale holds the render clock")
    {
        TimeClock::setRenderTimeScale(-1.0);
        clock.Advance(50);
        TimeClock::BeginRenderFrame(FrameCap());
        CHECK(TimeClock::getRenderDeltaTime() == 0.0);
        CHECK(TimeClock::getRenderTime() == 0.016);
    }
    SECTION("Init restarts the render clock but keeps the render time scale")
    {
        TimeClock::setRenderTimeScale(0.5);
        TimeClock::Init(ClockSettings());
        CHECK(TimeClock::getRenderTime() == 0.0);
        CHECK(TimeClock::renderFramesCount() == 0);
        clock.Advance(40);
        TimeClock::BeginRenderFrame(FrameCap());
        CHECK(TimeClock::getRenderTime() == 0.020);
    }
}

TEST_CASE("The interpolation factor places the render clock between the last two steps", "[time]")
{
    FakeClock clock;
    const ClockSettings settings = Settings(1.0f, 50); // 20 ms steps
    TimeClock::Init(settings);

    // Main-loop order: render clock, catch-up steps, render update.
    clock.Advance(25);
    TimeClock::BeginRenderFrame(FrameCap());
    // Equality is included so that the fixed clock always ends past the render clock: 0 and 20 ms
    // are not past 25 ms, 40 ms is, so two steps run. The interpolation below needs that step on
    // the far side.
    while (TimeClock::unscaledTime() <= TimeClock::getRenderTime())
    {
        TimeClock::Update(settings);
    }
    CHECK(TimeClock::updatesCount() == 2);
    TimeClock::RenderUpdate(false, 0.0f);
    // Render time 25 ms between the steps at 20 and 40 ms.
    CHECK(TimeClock::getRenderInterpolationFactor() == Approx(0.25).epsilon(1e-5));

    // With true, the passed factor is used in place of the one worked out from the clocks.
    TimeClock::RenderUpdate(true, 0.75f);
    CHECK(TimeClock::getRenderInterpolationFactor() == 0.75);
}

TEST_CASE("A scene clock counts only its own steps", "[time]")
{
    FakeClock clock;
    const ClockSettings settings = Settings(2.0f, 50);
    TimeClock::Init(settings);
    // A long run before the scene clock exists, so a total taken from the shared clock would show
    // up as 40 seconds of scene time.
    for (int i = 0; i < 1000; ++i)
    {
        TimeClock::Update(settings);
    }
    SceneClock scene;
    CHECK(scene.time() == 0.0);
    CHECK(scene.updatesCount() == 0);
    for (int i = 0; i < 3; ++i)
    {
        TimeClock::Update(settings);
        scene.Update();
    }
    CHECK(scene.updatesCount() == 3);
    CHECK(scene.deltaTime() == 2.0 / 50);
    CHECK(scene.time() == Approx(3 * 2.0 / 50));
    CHECK(scene.unscaledTime() == Approx(3 * 1.0 / 50));
    CHECK(TimeClock::time() == Approx(1003 * 2.0 / 50));
}
