#include "InputTestSupport.h"

#include "KEngine/System.h"
#include "KEngine/TimeSystem.h"

#include <cmath>
#include <filesystem>

std::function<void()> ProbeHooks::onUpdate;
std::function<void()> ProbeHooks::onRenderUpdate;

namespace
{
    class InputProbe : public System<InputProbe>
    {
    public:
        void Update() override
        {
            if (ProbeHooks::onUpdate)
                ProbeHooks::onUpdate();
        }
        void RenderUpdate() override
        {
            if (ProbeHooks::onRenderUpdate)
                ProbeHooks::onRenderUpdate();
        }
        PriorityInfo GetPriorityInfo() const override { return PriorityInfo{1}; }
    };
    SystemRegistrator<InputProbe> probeRegistrator("InputProbe");

    uint64_t fakeTicks = 0;
    uint64_t FakeTicks()
    {
        return fakeTicks;
    }

    void Push(SDL_Event& event)
    {
        REQUIRE(SDL_PushEvent(&event) == 1);
    }
}

InputEngine::InputEngine(const std::string& settingsAsset, bool withWindow)
{
    REQUIRE(SDL_InitSubSystem(SDL_INIT_EVENTS) == 0);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    fakeTicks = 1000;
    TimeClock::SetTickSource(FakeTicks);
    std::filesystem::create_directories("assets/resources");
    ScratchDir::WriteFile("config.yaml", "mountAssets: [assets]\nenableSettingsSave: false\n");
    if (!settingsAsset.empty())
        ScratchDir::WriteFile("assets/resources/settings.asset", settingsAsset);
    Input::SetDevices(&devices);
    if (withWindow)
    {
        // Mesa's GL driver is not unloaded between engine runs; reloading it is slow and leaks.
        static const bool glLoaded = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
        REQUIRE(glLoaded);
    }
    const char* argv[] = {"input-tests", withWindow ? "headless=false" : "headless=true"};
    started = engine.Initialize(2, argv);
    REQUIRE(started);
    // The first tick finds both clocks at zero and runs one step; from then on the render clock
    // is behind.
    engine.MainLoopTick(false);
}

InputEngine::~InputEngine()
{
    ProbeHooks::onUpdate = nullptr;
    ProbeHooks::onRenderUpdate = nullptr;
    engine.Terminate();
    Input::SetDevices(nullptr);
    TimeClock::SetTickSource(nullptr);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

void InputEngine::Tick(int fixedSteps)
{
    const uint64_t before = Time::updatesCount();
    if (fixedSteps > 0)
    {
        // The render clock is behind the fixed-step clock by less than a step; move it just past
        // the start of the last wanted step.
        const double lead = Time::unscaledTime() - Time::getRenderTime() + (fixedSteps - 1) * Time::unscaledDeltaTime();
        fakeTicks += uint64_t(std::ceil(lead * 1000.0));
    }
    engine.MainLoopTick(false);
    REQUIRE(Time::updatesCount() - before == uint64_t(fixedSteps));
}

void InputEngine::PushKey(SDL_Scancode key, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = key;
    Push(event);
}

void InputEngine::PushMouseMotion(int dx, int dy)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    Push(event);
}

void InputEngine::PushWheel(float y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = int(y);
    event.wheel.preciseY = y;
    Push(event);
}

void InputEngine::PushQuit()
{
    SDL_Event event{};
    event.type = SDL_QUIT;
    Push(event);
}
