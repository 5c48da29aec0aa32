// The Dear ImGui test engine layer on a context of its own, and the engine's system that runs it
// idle in every engine life.
#include "KEngine/Engine.h"
#include "KEngine/UI/ImGuiTestSystem.h"

#include "EngineTestSupport.h"
#include "ImGuiContexts.h"
#include "TestSupport.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_test_engine.h>

#include <string>
#include <vector>

namespace
{
    int LiveHooks(ImGuiContext* context)
    {
        int count = 0;
        // Dear ImGui only marks a removed hook and erases it in a later frame, so the plain size
        // of the list would still include it.
        for (const ImGuiContextHook& hook : context->Hooks)
            count += hook.Type != ImGuiContextHookType_PendingRemoval_ ? 1 : 0;
        return count;
    }

    // A Dear ImGui context that can run frames without a renderer.
    class UiContext
    {
    public:
        UiContext() : context(CreateUnrenderedImGuiContext(64.f, 64.f)) {}
        ~UiContext() { Destroy(); }

        void RunFrames(int count)
        {
            for (int i = 0; i < count; i++)
            {
                ImGui::NewFrame();
                // Render also ends the frame, so each turn gives the hooks a complete frame
                // without drawing anything.
                ImGui::Render();
            }
        }

        void Destroy()
        {
            if (context)
                ImGui::DestroyContext(context);
            // Lets a test destroy the context early, since the destructor then finds null and does
            // nothing.
            context = nullptr;
        }

        ImGuiContext* context;
    };
}

TEST_CASE("The test engine sees the frames of its context from start to stop")
{
    UiContext ui;
    ImGuiTestEngine* engine = ImGuiTestEngine_CreateContext();
    // The context may come with hooks of its own, so later checks compare with this number and not
    // with zero.
    const int hooksBefore = LiveHooks(ui.context);

    ImGuiTestEngine_Start(engine, ui.context);
    CHECK(ImGuiTestEngine_GetUiContext(engine) == ui.context);
    CHECK(LiveHooks(ui.context) > hooksBefore);
    ui.RunFrames(3);
    CHECK(ImGuiTestEngine_GetFramesBegun(engine) == 3);
    CHECK(ImGuiTestEngine_GetFramesEnded(engine) == 3);

    ImGuiTestEngine_Stop(engine);
    CHECK(ImGuiTestEngine_GetUiContext(engine) == nullptr);
    CHECK(LiveHooks(ui.context) == hooksBefore);
    ui.RunFrames(2);
    // The two frames after the stop are not counted, and the old total stays readable.
    CHECK(ImGuiTestEngine_GetFramesBegun(engine) == 3);
    // Stopping an engine that is already stopped must be harmless.
    ImGuiTestEngine_Stop(engine);

    SECTION("a restart counts afresh")
    {
        ImGuiTestEngine_Start(engine, ui.context);
        // A second start on the same context must not hook it twice, or the single frame below
        // would count as two.
        ImGuiTestEngine_Start(engine, ui.context);
        ui.RunFrames(1);
        CHECK(ImGuiTestEngine_GetFramesBegun(engine) == 1);
        // Destroyed while still started: it has to take its hooks out of the context, which lives
        // on.
        ImGuiTestEngine_DestroyContext(engine);
        CHECK(LiveHooks(ui.context) == hooksBefore);
    }
    SECTION("a destroyed Dear ImGui context is let go")
    {
        ImGuiTestEngine_Start(engine, ui.context);
        // The reverse order: the context goes first, and the engine must drop its pointer without
        // being told to stop. The stop that follows then has nothing to detach.
        ui.Destroy();
        CHECK(ImGuiTestEngine_GetUiContext(engine) == nullptr);
        ImGuiTestEngine_Stop(engine);
        ImGuiTestEngine_DestroyContext(engine);
    }
    SECTION("no context starts nothing")
    {
        ImGuiTestEngine_Start(engine, nullptr);
        CHECK(ImGuiTestEngine_GetUiContext(engine) == nullptr);
        ImGuiTestEngine_DestroyContext(engine);
    }
}

TEST_CASE("Every engine life starts and stops its own test engine on the debug-UI context")
{
    struct Speed
    {
        std::vector<std::string> args;
        ImGuiTestRunSpeed expected;
    };
    // Without the option the speed is the same as with false, and only true selects the fast one.
    const Speed speeds[] = {
        {{}, ImGuiTestRunSpeed_Cinematic},
        {{"imguiFastTestEngineSpeed=false"}, ImGuiTestRunSpeed_Cinematic},
        {{"imguiFastTestEngineSpeed=true"}, ImGuiTestRunSpeed_Fast},
    };
    ScratchDir dir;
    for (const Speed& speed : speeds)
    {
        std::vector<std::string> args = {"engine-tests", "headless=true"};
        args.insert(args.end(), speed.args.begin(), speed.args.end());
        // Filled after args is complete, because the pointers refer to the strings stored in it.
        std::vector<const char*> argv;
        for (const std::string& arg : args)
            argv.push_back(arg.c_str());
        INFO(args.back());

        Engine engine;
        REQUIRE(engine.Initialize(int(argv.size()), argv.data()));
        ImGuiTestSystem* system = ImGuiTestSystem::Get();
        REQUIRE(system != nullptr);
        REQUIRE(system->engine != nullptr);
        // Zero shows that no frames are carried over from the engine life before, and that
        // Initialize itself runs none.
        CHECK(ImGuiTestEngine_GetFramesBegun(system->engine) == 0);
        // The system must attach to the context that the engine has made current, not to one of
        // its own.
        CHECK(ImGuiTestEngine_GetUiContext(system->engine) == ImGui::GetCurrentContext());

        const ImGuiTestEngineIO& io = ImGuiTestEngine_GetIO(system->engine);
        CHECK(io.ConfigRunSpeed == speed.expected);
        CHECK_FALSE(io.ConfigSavedSettings);
        CHECK(io.ConfigVerboseLevel == ImGuiTestVerboseLevel_Info);
        CHECK(io.ConfigVerboseLevelOnError == ImGuiTestVerboseLevel_Debug);
        CHECK(io.ConfigLogToTTY);
        CHECK(io.ConfigLogToDebugger);
        CHECK(io.ConfigBreakOnError);

        for (int frame = 0; frame < 3; frame++)
            engine.MainLoopTick(true);
        // One tick makes exactly one debug-UI frame, begun and ended.
        CHECK(ImGuiTestEngine_GetFramesBegun(system->engine) == 3);
        CHECK(ImGuiTestEngine_GetFramesEnded(system->engine) == 3);

        engine.Terminate();
        // Asks for the system again, because the pointer taken above may no longer be valid after
        // Terminate. Either the system is gone or it has released its test engine. The extra
        // parentheses hand the whole condition to CHECK as one value.
        CHECK((ImGuiTestSystem::Get() == nullptr || ImGuiTestSystem::Get()->engine == nullptr));
    }
}
