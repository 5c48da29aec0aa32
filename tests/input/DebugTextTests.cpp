// On-screen debug text: which lines live how long, and the overlay window they are drawn in.
#include "ImGuiContexts.h"
#include "InputTestSupport.h"

#include "KEngine/Dbg.h"
#include "KEngine/UI/UIDebugTextSystem.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{
    // Copies the engine strings into standard ones, so one CHECK can compare a whole list, its
    // order included, with a braced literal.
    std::vector<std::string> Lines(const ke::vector<ke::string>& lines)
    {
        std::vector<std::string> texts;
        for (const ke::string& line : lines)
            texts.push_back(line.c_str());
        return texts;
    }

    // Needs a running engine: the REQUIRE ends the test when no system is registered. The cast to
    // the implementation is unchecked, and gives the tests the two line lists behind the
    // interface.
    UIDebugTextSystemImpl& DebugText()
    {
        UIDebugTextSystem* system = UIDebugTextSystem::Get();
        REQUIRE(system != nullptr);
        return static_cast<UIDebugTextSystemImpl&>(*system);
    }

    // A Dear ImGui context of its own with one frame open, and the text the frame writes.
    struct ImGuiFrame
    {
        ImGuiFrame()
        {
            context = CreateUnrenderedImGuiContext(640.0f, 360.0f);
            ImGui::NewFrame();
            // Logging starts only after NewFrame, so everything the frame submits is captured. The
            // -1 asks for the default depth of tree nodes to open.
            ImGui::LogToFile(-1, logPath.c_str());
        }
        ~ImGuiFrame()
        {
            ImGui::DestroyContext(context);
            std::filesystem::remove(logPath);
        }

        // An auto-sized window lays itself out in its first frame and shows its items from the
        // second on.
        void Next()
        {
            // The log must be finished before its file is removed, and the file removed before
            // logging starts again: Dear ImGui appends to an existing file, so the first frame's
            // text would otherwise end up in what Finish returns.
            ImGui::LogFinish();
            ImGui::EndFrame();
            std::filesystem::remove(logPath);
            ImGui::NewFrame();
            ImGui::LogToFile(-1, logPath.c_str());
        }

        // Ends the frame and returns what was written into it.
        std::string Finish()
        {
            // Finishing the log closes the file, so text still buffered is on disk before it is
            // read back below.
            ImGui::LogFinish();
            ImGui::EndFrame();
            std::ifstream file(logPath);
            std::stringstream text;
            text << file.rdbuf();
            return text.str();
        }

        // Dear ImGui's own text capture of the frame.
        const std::string logPath =
            (std::filesystem::temp_directory_path() / ("kelmir-overlay-" + std::to_string(getpid()) + ".txt")).string();
        ImGuiContext* context = nullptr;
    };
}

TEST_CASE("Debug text lines live for one fixed step or one rendered frame")
{
    InputEngine input;
    UIDebugTextSystemImpl& debugText = DebugText();
    // The two hooks add one line per fixed step and one per rendered frame, which is what tells
    // the two lifetimes apart.
    ProbeHooks::onUpdate = [] { Dbg::Text("step line"); };
    ProbeHooks::onRenderUpdate = [] { UIDebugTextSystem::Get()->AddText(ke::string_view("frame line")); };
    input.Tick(1);
    CHECK(Lines(debugText.strings) == std::vector<std::string>{"step line"});
    // Stops the test before front() is called on an empty list.
    REQUIRE_FALSE(debugText.stringsRender.empty());
    CHECK(Lines(debugText.stringsRender).front() == "frame line");

    // Added again every tick, not piled up.
    input.Tick(3);
    // Three steps each added the line, yet one copy is left: a step drops the lines of the step
    // before it.
    CHECK(Lines(debugText.strings) == std::vector<std::string>{"step line"});
    CHECK(std::count(debugText.stringsRender.begin(), debugText.stringsRender.end(), ke::string("frame line")) == 1);

    // A frame without a step keeps showing the lines of the last step.
    ProbeHooks::onUpdate = nullptr;
    input.Tick(0);
    CHECK(Lines(debugText.strings) == std::vector<std::string>{"step line"});
    // This step adds nothing, so the old line goes and the list ends up empty.
    input.Tick(1);
    CHECK(debugText.strings.empty());

    // Outside the tick a line goes with the fixed-step lines.
    ProbeHooks::onRenderUpdate = nullptr;
    Dbg::Text("between ticks");
    CHECK(Lines(debugText.strings) == std::vector<std::string>{"between ticks"});
}

TEST_CASE("The overlay lists the fixed-step lines first, each taken literally")
{
    // An instance of its own, filled by hand, so the drawing is tested without an engine or its
    // hooks.
    UIDebugTextSystemImpl debugText;
    debugText.stringsRender.push_back(ke::string("render line"));
    // The %d and %s would be replaced, or read arguments that don't exist, if the line were used
    // as a format string. The log must show them unchanged.
    debugText.strings.push_back(ke::string("step %d%s line"));
    ImGuiFrame frame;
    debugText.DrawOverlay(nullptr);
    frame.Next();
    debugText.DrawOverlay(nullptr);
    const std::string written = frame.Finish();
    INFO(written);
    const size_t step = written.find("step %d%s line");
    const size_t render = written.find("render line");
    REQUIRE(step != std::string::npos);
    REQUIRE(render != std::string::npos);
    CHECK(step < render);

    // The frame has ended, but its context lives as long as `frame`, so the window can still be
    // looked up.
    const ImGuiWindow* window = ImGui::FindWindowByName(UIDebugTextSystemImpl::windowName);
    REQUIRE(window != nullptr);
    CHECK(window->Pos.x == 0.0f);
    CHECK(window->Pos.y == 0.0f);
    const ImGuiWindowFlags expected = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                      ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                      ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNavInputs |
                                      ImGuiWindowFlags_NoNavFocus;
    // Masked with the expected flags, so further flags on the window don't fail the check.
    CHECK((window->Flags & expected) == expected);
}

TEST_CASE("Without lines or without an open frame no overlay is drawn")
{
    UIDebugTextSystemImpl debugText;
    {
        // The inner block destroys this context at its end, which leaves no current context for
        // the first DrawOverlay call after it.
        ImGuiFrame frame;
        debugText.DrawOverlay(nullptr);
        frame.Finish();
        // Dear ImGui keeps a window it has once created, so a null lookup means the overlay never
        // began one here.
        CHECK(ImGui::FindWindowByName(UIDebugTextSystemImpl::windowName) == nullptr);
    }
    debugText.strings.push_back(ke::string("a line"));
    // No context at all, then a context between frames.
    debugText.DrawOverlay(nullptr);
    ImGuiContext* context = ImGui::CreateContext();
    debugText.DrawOverlay(nullptr);
    CHECK(ImGui::FindWindowByName(UIDebugTextSystemImpl::windowName) == nullptr);
    ImGui::DestroyContext(context);
}

TEST_CASE("The engine draws the overlay into its debug UI frame")
{
    InputEngine input;
    ProbeHooks::onRenderUpdate = [] { Dbg::Text("shown"); };
    input.Tick(0);
    REQUIRE(ImGui::GetCurrentContext() != nullptr);
    const ImGuiWindow* window = ImGui::FindWindowByName(UIDebugTextSystemImpl::windowName);
    REQUIRE(window != nullptr);
    // Active means the window was submitted in the latest frame. Finding it by name alone would
    // also succeed for a window left over from an earlier one.
    CHECK(window->Active);
}

TEST_CASE("With a window the debug UI receives every event the input system drains")
{
    InputEngine input("RenderSettings$0:\n  backend: 8\n", true);
    REQUIRE(ImGui::GetCurrentContext() != nullptr);
    REQUIRE(ImGui::GetIO().BackendPlatformUserData != nullptr);
    InputEngine::PushKey(SDL_SCANCODE_A, true);
    input.Tick(0);
    // The press has to arrive twice, in the debug UI's key table and in the game's input: neither
    // may swallow it before the other sees it. The release is checked on the UI side as well,
    // where a lost event would leave the key stuck.
    CHECK(ImGui::GetIO().KeysDown[SDL_SCANCODE_A]);
    CHECK(Input::GetKey(SDL_SCANCODE_A));
    InputEngine::PushKey(SDL_SCANCODE_A, false);
    input.Tick(0);
    CHECK_FALSE(ImGui::GetIO().KeysDown[SDL_SCANCODE_A]);
}
