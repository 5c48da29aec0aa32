// Key, mouse and quit edges as the fixed steps and the rendered frames see them.
#include "InputTestSupport.h"
#include "KEngine/Render/Render.h"
#include "KEngine/TimeSystem.h"

#include <imgui.h>

namespace
{
    struct Sample
    {
        bool rendering = false;
        bool held = false;
        bool down = false;
        bool up = false;
        ke::Vector2 mouseDelta = ke::Vector2(0.0f, 0.0f);
        float scroll = 0.0f;

        // Meant to be called from inside a hook, because the same getters answer for the fixed
        // step or for the rendered frame depending on which is running. The sample can't tell
        // which one that was, so the caller passes it in.
        static Sample Take(bool rendering, SDL_Scancode key)
        {
            Sample sample;
            sample.rendering = rendering;
            sample.held = Input::GetKey(key);
            sample.down = Input::GetKeyDown(key);
            sample.up = Input::GetKeyUp(key);
            sample.mouseDelta = Input::GetMouseDeltaPosition();
            sample.scroll = Input::GetMouseScrollY();
            return sample;
        }
    };

    // Samples key A in every fixed step and rendered frame, in order.
    struct Sampler
    {
        // The hooks hold a pointer to this object, so it must not be copied or moved and has to
        // outlive every Tick that runs them.
        Sampler()
        {
            ProbeHooks::onUpdate = [this] { samples.push_back(Sample::Take(false, SDL_SCANCODE_A)); };
            ProbeHooks::onRenderUpdate = [this] { samples.push_back(Sample::Take(true, SDL_SCANCODE_A)); };
        }
        // The samples since the last call.
        std::vector<Sample> Take()
        {
            // The swap leaves `samples` empty, so the next call returns only what was recorded
            // after this one.
            std::vector<Sample> taken;
            taken.swap(samples);
            return taken;
        }
        std::vector<Sample> samples;
    };
}

TEST_CASE("A key pressed and released within one frame shows both edges in that frame and the next step")
{
    InputEngine input;
    Sampler sampler;
    InputEngine::PushKey(SDL_SCANCODE_A, true);
    InputEngine::PushKey(SDL_SCANCODE_A, false);
    // Press and release arrive in the same frame. The final state is released, but both edges are
    // kept; looking only at the held state would miss the key press altogether.
    input.Tick(0);
    std::vector<Sample> samples = sampler.Take();
    REQUIRE(samples.size() == 1);
    CHECK(samples[0].rendering);
    CHECK(samples[0].down);
    CHECK(samples[0].up);
    CHECK_FALSE(samples[0].held);

    input.Tick(1);
    samples = sampler.Take();
    // A tick runs its fixed steps first and then one rendered frame, so Tick(1) gives the step at
    // index 0 and the frame at index 1.
    REQUIRE(samples.size() == 2);
    CHECK_FALSE(samples[0].rendering);
    CHECK(samples[0].down);
    CHECK(samples[0].up);
    // The next frame starts without edges.
    CHECK_FALSE(samples[1].down);
    CHECK_FALSE(samples[1].up);
}

TEST_CASE("The edges of several frames reach exactly one fixed step")
{
    InputEngine input;
    Sampler sampler;
    InputEngine::PushKey(SDL_SCANCODE_A, true);
    // Three frames with no step between them: the press shows as an edge in the first frame only,
    // while the steps still have it to come.
    input.Tick(0);
    input.Tick(0);
    input.Tick(0);
    std::vector<Sample> samples = sampler.Take();
    REQUIRE(samples.size() == 3);
    CHECK(samples[0].down);
    CHECK_FALSE(samples[1].down);
    CHECK(samples[2].held);
    // Outside a tick the fixed-step state answers: not yet taken over.
    CHECK(Input::GetKeyDown(SDL_SCANCODE_A));
    CHECK(Input::GetInputState().renderFrameRecorded == Time::renderFramesCount());

    // Two steps and one frame. The first step takes the waiting edge, and the second sees the key
    // held without it, so code that reacts to a press runs once however many steps a tick has.
    input.Tick(2);
    samples = sampler.Take();
    REQUIRE(samples.size() == 3);
    CHECK(samples[0].down);
    CHECK(samples[0].held);
    CHECK_FALSE(samples[1].down);
    CHECK(samples[1].held);

    // Catch runs the whole test again for each section, so both start with A held and its edge
    // already taken.
    SECTION("a repeated key-down raises no new edge")
    {
        InputEngine::PushKey(SDL_SCANCODE_A, true);
        input.Tick(1);
        samples = sampler.Take();
        CHECK_FALSE(samples.back().down);
        input.Tick(1);
        CHECK_FALSE(sampler.Take().front().down);
    }
    SECTION("the release reaches the next step")
    {
        // The samples are the frame of Tick(0), then the step and the frame of Tick(1). The
        // release shows once to frames and once to steps, and the last frame no longer has it.
        InputEngine::PushKey(SDL_SCANCODE_A, false);
        input.Tick(0);
        input.Tick(1);
        samples = sampler.Take();
        REQUIRE(samples.size() == 3);
        CHECK(samples[0].up);
        CHECK(samples[1].up);
        CHECK_FALSE(samples[1].held);
        CHECK_FALSE(samples[2].up);
    }
}

TEST_CASE("Mouse motion and scroll add up until one fixed step takes them")
{
    InputEngine input;
    Sampler sampler;
    InputEngine::PushMouseMotion(3, -2);
    InputEngine::PushWheel(1.5f);
    input.Tick(0);
    InputEngine::PushMouseMotion(4, 1);
    input.Tick(0);
    std::vector<Sample> samples = sampler.Take();
    REQUIRE(samples.size() == 2);
    // Each frame shows its own motion only.
    CHECK(samples[0].mouseDelta.x == 3.0f);
    CHECK(samples[0].scroll == 1.5f);
    CHECK(samples[1].mouseDelta.x == 4.0f);
    CHECK(samples[1].scroll == 0.0f);

    input.Tick(2);
    samples = sampler.Take();
    REQUIRE(samples.size() == 3);
    // The step gets the sum of both frames: 3 + 4 = 7 across, -2 + 1 = -1 down, and the scroll of
    // 1.5 that came with the first frame.
    CHECK(samples[0].mouseDelta.x == 7.0f);
    CHECK(samples[0].mouseDelta.y == -1.0f);
    CHECK(samples[0].scroll == 1.5f);
    // The first step used the motion up. Were it left for the second, a tick with more steps would
    // turn the same mouse movement into a larger one.
    CHECK(samples[1].mouseDelta.x == 0.0f);
    CHECK(samples[1].mouseDelta.y == 0.0f);
    CHECK(samples[1].scroll == 0.0f);
}

TEST_CASE("Mouse buttons are read from the mask, their edges compare it with the last hand-over")
{
    InputEngine input;
    struct Case
    {
        int button;
        uint32_t mask;
    };
    // Button numbers and mask bits are ordered differently: button 1 (right) is bit value 4 and
    // button 2 (middle) is 2, so shifting 1 by the button number would swap those two.
    const Case cases[] = {{0, 1}, {1, 4}, {2, 2}};
    for (const Case& c : cases)
    {
        INFO("button " << c.button);
        input.devices.mouseMask = c.mask;
        input.Tick(0);
        CHECK(Input::GetMouseButton(c.button));
        CHECK(Input::GetMouseButtonDown(c.button));
        // The steps take the edge over, after which the button reads as held but no longer as
        // newly pressed.
        input.Tick(1);
        input.Tick(1);
        CHECK(Input::GetMouseButton(c.button));
        CHECK_FALSE(Input::GetMouseButtonDown(c.button));
        input.devices.mouseMask = 0;
        input.Tick(0);
        CHECK(Input::GetMouseButtonUp(c.button));
        input.Tick(1);
        input.Tick(1);
        CHECK_FALSE(Input::GetMouseButtonUp(c.button));
    }
    // A click inside one hand-over is not seen.
    input.devices.mouseMask = 1;
    input.Tick(0);
    input.devices.mouseMask = 0;
    input.Tick(0);
    CHECK_FALSE(Input::GetMouseButtonDown(0));
    CHECK_FALSE(Input::GetMouseButtonUp(0));

    // With every real button held, a false for 3 and -1 can only come from the range, not from a
    // released button.
    input.devices.mouseMask = 7;
    input.devices.mousePosition = ke::Vector2(12.0f, 34.0f);
    input.Tick(0);
    CHECK_FALSE(Input::GetMouseButton(3));
    CHECK_FALSE(Input::GetMouseButton(-1));
    CHECK_FALSE(Input::GetMouseButtonDown(3));
    CHECK(Input::GetMousePosition().x == 12.0f);
    CHECK(Input::GetMousePosition().y == 34.0f);
}

TEST_CASE("A quit request ends the main loop after its tick and survives extra fixed steps")
{
    InputEngine input;
    bool quitInRender = false;
    ProbeHooks::onRenderUpdate = [&] { quitInRender = Input::GetQuit(); };
    input.Tick(0);
    CHECK_FALSE(input.engine.IsQuitPending());

    InputEngine::PushQuit();
    input.Tick(0);
    CHECK(quitInRender);
    CHECK(Input::GetQuit());
    CHECK(input.engine.IsQuitPending());

    // Starts true and is combined with each step's answer, so a single step that misses the
    // request turns it false for good.
    bool quitInSteps = true;
    ProbeHooks::onUpdate = [&] { quitInSteps = quitInSteps && Input::GetQuit(); };
    input.Tick(3);
    CHECK(quitInSteps);
    // The next frame forgets it.
    CHECK_FALSE(quitInRender);
}

TEST_CASE("Gamepad buttons have edges like keys, keys and buttons out of range read as released")
{
    InputEngine input;
    input.devices.buttons[SDL_GAMEPAD_BUTTON_SOUTH] = true;
    input.devices.buttons[SDL_GAMEPAD_BUTTON_MISC6] = true;
    input.Tick(0);
    CHECK(Input::GetGamepadKey(SDL_GAMEPAD_BUTTON_SOUTH));
    CHECK(Input::GetGamepadKeyDown(SDL_GAMEPAD_BUTTON_SOUTH));
    CHECK(Input::GetGamepadKey(SDL_GAMEPAD_BUTTON_MISC6));
    CHECK_FALSE(Input::GetGamepadKey(SDL_GAMEPAD_BUTTON_EAST));
    // A gamepad button is not a key.
    CHECK_FALSE(Input::GetKey(SDL_Scancode(512)));

    input.devices.buttons[SDL_GAMEPAD_BUTTON_SOUTH] = false;
    input.Tick(1);
    // This tick has no fixed step, so the release is still waiting for one and can be seen from
    // outside the tick.
    input.Tick(0);
    CHECK(Input::GetGamepadKeyUp(SDL_GAMEPAD_BUTTON_SOUTH));
    CHECK_FALSE(Input::GetGamepadKey(SDL_GAMEPAD_BUTTON_SOUTH));

    // 26 is the first number past the gamepad buttons. As a scancode it is a valid key, but
    // nothing presses it here, so the same checks hold for both kinds.
    for (int outside : {-1, 26, 538, 100000})
    {
        INFO(outside);
        CHECK_FALSE(Input::GetGamepadKey(SDL_GamepadButton(outside)));
        CHECK_FALSE(Input::GetGamepadKeyDown(SDL_GamepadButton(outside)));
        CHECK_FALSE(Input::GetGamepadKeyUp(SDL_GamepadButton(outside)));
        CHECK_FALSE(Input::GetKey(SDL_Scancode(outside)));
        CHECK_FALSE(Input::GetKeyDown(SDL_Scancode(outside)));
        CHECK_FALSE(Input::GetKeyUp(SDL_Scancode(outside)));
    }
}

TEST_CASE("Touch mode stays on after the touch screen is gone, until the engine stops")
{
    {
        InputEngine input;
        input.Tick(0);
        CHECK_FALSE(Input::IsTouchModeActive());
        input.devices.touchScreen = true;
        input.Tick(0);
        CHECK(Input::IsTouchModeActive());
        input.devices.touchScreen = false;
        // The touch screen is already gone, so the mode now rests only on having been seen once.
        input.Tick(1);
        CHECK(Input::IsTouchModeActive());
        // Left pending at shutdown: none of it may reach the next run.
        InputEngine::PushQuit();
        InputEngine::PushMouseMotion(5, 5);
        InputEngine::PushKey(SDL_SCANCODE_A, true);
        input.Tick(0);
        // Makes sure the request really was waiting when the engine stops; otherwise the checks
        // after the block would prove nothing.
        REQUIRE(Input::GetQuit());
    }
    CHECK_FALSE(Input::IsTouchModeActive());
    CHECK_FALSE(Input::GetQuit());
    CHECK_FALSE(Input::GetKey(SDL_SCANCODE_A));
    CHECK(Input::GetMouseDeltaPosition().x == 0.0f);

    // No touch device is set here: the setting alone switches the mode on.
    InputEngine forced("InputSettings$0:\n  forceTouchMode: true\n");
    forced.Tick(0);
    CHECK(Input::IsTouchModeActive());
}

TEST_CASE("In touch mode the debug UI is a touch screen with a doubled font scale and padded touch targets")
{
    const char* const windowSettings = "RenderSettings$0:\n  backend: 8\n";
    const std::string touchSettings = std::string(windowSettings) + "InputSettings$1:\n  forceTouchMode: true\n";
    for (bool touch : {false, true})
    {
        INFO("touch mode " << touch);
        // A new engine for each pass, so the doubled scale and padding are not applied on top of
        // values from the pass before.
        InputEngine input(touch ? touchSettings : std::string(windowSettings), true);
        input.Tick(0);
        REQUIRE(Input::IsTouchModeActive() == touch);
        const ImGuiIO& io = ImGui::GetIO();
        // Falls back to 1 when the scale is zero, since the expected font scale is divided by it.
        // On a display with density 2 the font scale is 1 in touch mode and 0.5 without.
        const float pixelDensity = io.DisplayFramebufferScale.x > 0.0f ? io.DisplayFramebufferScale.x : 1.0f;
        CHECK(io.FontGlobalScale == Approx((touch ? 2.0f : 1.0f) / pixelDensity));
        const float padding = touch ? 10.0f : 0.0f;
        CHECK(ImGui::GetStyle().TouchExtraPadding.x == padding);
        CHECK(ImGui::GetStyle().TouchExtraPadding.y == padding);
        CHECK(((io.ConfigFlags & ImGuiConfigFlags_IsTouchScreen) != 0) == touch);
    }
}

TEST_CASE("Alt+Enter toggles full screen once per Return press, Return alone does nothing")
{
    InputEngine input;
    input.Tick(0);
    // The starting mode isn't assumed, so each check below compares with it instead of with a
    // fixed value.
    const bool startedFullScreen = Render::IsFullScreen();
    // The render frame starts before its events are pumped, so a press acts one frame later.
    auto pressReturn = [&] {
        // The first tick brings the press in and the second lets it act. The last one takes the
        // release, without which the next call would be a repeated key-down with no new edge.
        InputEngine::PushKey(SDL_SCANCODE_RETURN, true);
        input.Tick(0);
        input.Tick(0);
        InputEngine::PushKey(SDL_SCANCODE_RETURN, false);
        input.Tick(0);
    };

    pressReturn();
    CHECK(Render::IsFullScreen() == startedFullScreen);

    InputEngine::PushKey(SDL_SCANCODE_LALT, true);
    input.Tick(0);
    pressReturn();
    CHECK(Render::IsFullScreen() != startedFullScreen);
    // Another frame with Alt still down must not toggle again.
    input.Tick(0);
    CHECK(Render::IsFullScreen() != startedFullScreen);

    // Switches from the left Alt key to the right one, which has to work as well. The second
    // toggle also brings back the mode the test started in.
    InputEngine::PushKey(SDL_SCANCODE_LALT, false);
    InputEngine::PushKey(SDL_SCANCODE_RALT, true);
    input.Tick(0);
    pressReturn();
    CHECK(Render::IsFullScreen() == startedFullScreen);
}
