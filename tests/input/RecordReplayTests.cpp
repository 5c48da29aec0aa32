// Scene input snapshots, the input recording and its replay: the same recording gives the same
// raw input, random draws and positions; damaged, short or missing recordings hand over to live
// input with one report.
#include "SceneInputTestSupport.h"

#include "KEngine/DbgVars.h"
#include "KEngine/Input/Input.h"
#include "KEngine/KMath.h"
#include "KEngine/Render/GameplayRenderData.h"
#include "KEngine/Render/Render.h"
#include "KEngine/SceneManager.h"

#include "EngineTestSupport.h"
#include "InputTestSupport.h"
#include "TestSupport.h"

#include <kyaml/Parse.h>
#include <kyaml/NodeRef.h>
#include <kyaml/Tree.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
    constexpr int keyA = SDL_SCANCODE_A;
    constexpr int keyD = SDL_SCANCODE_D;
    constexpr int keyW = SDL_SCANCODE_W;
    constexpr int padSouth = gamepadButtonsOffset + SDL_GAMEPAD_BUTTON_SOUTH;

    // What the engine's input shows at one fixed step.
    struct ScriptedStep
    {
        std::vector<int> down;
        std::vector<int> up;
        float deltaX = 0.0f, deltaY = 0.0f, wheel = 0.0f;
        uint32_t mouseMask = 0;
        float mouseX = 0.0f, mouseY = 0.0f;
        bool touch = false;
    };

    void Apply(const ScriptedStep& step)
    {
        InputsState& live = LiveInput();
        for (int index : step.down)
            live.SetButton(index, true);
        for (int index : step.up)
            live.SetButton(index, false);
        live.mouseDeltaPos = ke::Vector2(step.deltaX, step.deltaY);
        live.mouseScrollY = step.wheel;
        live.mouseState = step.mouseMask;
        live.mousePos = ke::Vector2(step.mouseX, step.mouseY);
        live.isTouchModeActive = step.touch;
    }

    struct StepResult
    {
        RawInput raw;
        ke::Vector3 position;
        int clicks = 0;
        uint64_t randomState = 0;
    };

    StepResult Capture(const SteppedScene& stepped)
    {
        return StepResult{RawInput::Of(stepped.Input().GetInputsState()), stepped.mover->position, stepped.mover->clicks,
                          Random::GetSeed()};
    }

    // Live input that a replay must not see.
    void HoldLiveNoise()
    {
        LiveInput() = InputsState();
        LiveInput().SetButton(keyW, true);
        LiveInput().mousePos = ke::Vector2(999.0f, 999.0f);
    }

    // One recorded step as the recorder writes it: 11 lines with one pressed button.
    std::string Item(const std::string& mouseState = "1", int pressed = keyA)
    {
        return "- mouseScrollY: 0\n  mouseDeltaPos:\n    - 0\n    - 0\n  mousePos:\n    - 10\n    - 20\n"
               "  mouseState: " + mouseState + "\n  isTouchModeActive: false\n  pressedButtons:\n    - " +
               std::to_string(pressed) + "\n";
    }

    void WriteRecord(const std::string& text)
    {
        std::filesystem::create_directories(GlobalInputsState::recordFolder);
        ScratchDir::WriteFile(GlobalInputsState::recordPath, text);
    }

    bool LogHas(const LogCapture& log, const std::string& part)
    {
        for (const std::string& line : log.lines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    int LogCount(const LogCapture& log, const std::string& part)
    {
        int count = 0;
        for (const std::string& line : log.lines)
            count += line.find(part) != std::string::npos ? 1 : 0;
        return count;
    }

    // Replays `steps` steps that must show the recorded key A and not the live key W, then one
    // step that must show live input.
    void CheckReplayThenLive(size_t steps)
    {
        SteppedScene replay(true);
        for (size_t i = 0; i < steps; ++i)
        {
            INFO("replayed step " << i);
            replay.Step();
            CHECK(replay.Input().GetKey(SDL_SCANCODE_A));
            CHECK_FALSE(replay.Input().GetKey(SDL_SCANCODE_W));
        }
        replay.Step();
        CHECK_FALSE(replay.Recorder().IsReading());
        CHECK(replay.Input().GetKey(SDL_SCANCODE_W));
        CHECK(replay.Input().GetMousePosition().x == 999.0f);
    }
}

TEST_CASE("A replayed recording gives every step the recorded input, random draws and positions")
{
    ScratchDir scratch;
    const std::vector<ScriptedStep> script = {
        {{keyD}, {}, 0, 0, 0, 0, 5, 5},
        {{}, {}, 12, -3, 0, 1, 6, 5},
        {{}, {}, 0, 0, 1.5f, 1, 7, 8},
        {{padSouth}, {keyD}, -4, 2, 0, 0, 7, 8},
        {{keyA}, {}, 0, 0, -0.5f, 4, 100, 50, true},
        {{}, {padSouth}, 0, 0, 0, 5, 100, 51},
        {{}, {keyA}, 3, 3, 0, 0, 0, 0},
        {{}, {}, 0, 0, 0, 0, 0, 0},
    };
    std::vector<StepResult> recorded;
    {
        LiveInput() = InputsState();
        SteppedScene recording;
        for (const ScriptedStep& step : script)
        {
            Apply(step);
            recording.Step();
            recorded.push_back(Capture(recording));
        }
    }
    // The item of the last step is never written.
    REQUIRE(RecordItemCount() == script.size() - 1);
    CHECK(recorded[2].clicks == 1);
    CHECK(recorded[4].raw.justPressed == std::vector<int>{keyA});

    HoldLiveNoise();
    SteppedScene replay(true);
    for (size_t i = 0; i + 1 < script.size(); ++i)
    {
        INFO("step " << i);
        replay.Step();
        const StepResult replayed = Capture(replay);
        CHECK(replayed.raw == recorded[i].raw);
        CHECK(replayed.position.x == recorded[i].position.x);
        CHECK(replayed.position.y == recorded[i].position.y);
        CHECK(replayed.position.z == recorded[i].position.z);
        CHECK(replayed.clicks == recorded[i].clicks);
        CHECK(replayed.randomState == recorded[i].randomState);
    }
    // Named buttons and the quit request are no part of a recording.
    CHECK(replay.Input().GetInputsState().buttonStates.empty());
}

TEST_CASE("Each record item lists the mouse and touch values, and only the button lists that are not empty")
{
    ScratchDir scratch;
    LiveInput() = InputsState();
    {
        SteppedScene recording;
        recording.Step();  // idle
        for (int i = 0; i < 3; ++i)
        {
            if (i == 0)
                LiveInput().SetButton(keyD, true);
            recording.Step();
        }
        LiveInput().SetButton(keyD, false);
        recording.Step();
        recording.Step();
    }
    kyaml::Tree tree;
    REQUIRE(kyaml::Parse(tree, RecordText()));
    kyaml::NodeRef root = tree.Root();
    REQUIRE(root.NumChildren() == 5);
    const std::vector<std::vector<std::string>> expectedKeys = {
        {"mouseScrollY", "mouseDeltaPos", "mousePos", "mouseState", "isTouchModeActive"},
        {"mouseScrollY", "mouseDeltaPos", "mousePos", "mouseState", "isTouchModeActive", "justPressedButtons", "pressedButtons"},
        {"mouseScrollY", "mouseDeltaPos", "mousePos", "mouseState", "isTouchModeActive", "pressedButtons"},
        {"mouseScrollY", "mouseDeltaPos", "mousePos", "mouseState", "isTouchModeActive", "pressedButtons"},
        {"mouseScrollY", "mouseDeltaPos", "mousePos", "mouseState", "isTouchModeActive", "justReleasedButtons"},
    };
    for (size_t i = 0; i < expectedKeys.size(); ++i)
    {
        std::vector<std::string> keys;
        for (const kyaml::NodeRef child : root[i].Children())
            keys.push_back(std::string(child.Key()));
        INFO("item " << i);
        CHECK(keys == expectedKeys[i]);
    }
    CHECK(root[2]["pressedButtons"][0].Val() == std::to_string(keyD));
    CHECK(root[4]["justReleasedButtons"][0].Val() == std::to_string(keyD));
}

TEST_CASE("A damaged recording replays the steps before the damage, reports the line and goes on live")
{
    struct Case
    {
        const char* name;
        std::string text;
        size_t usableSteps;
        const char* reported;
    };
    const std::string three = Item() + Item() + Item();
    const std::vector<Case> cases = {
        {"a value that does not read", Item() + Item() + Item("abc"), 2, "is damaged at line 23"},
        {"a syntax error", Item() + "- mouseScrollY: [0\n  mouseState: 1\n", 1, "is damaged at line "},
        {"cut off inside a key", three.substr(0, three.size() - 30), 2, "is damaged at line "},
        {"cut off between keys", Item() + Item() + "- mouseScrollY: 0\n", 2, "is damaged at line 23"},
        {"a map instead of a sequence", "mouseState: 1\n", 0, "is damaged at line 1"},
        {"a button list that is a number", "- mouseScrollY: 0\n  pressedButtons: 4\n" + Item(), 0, "is damaged at line 1"},
        {"a step that is a number", Item() + "- 7\n" + Item(), 1, "is damaged at line 12"},
        {"a mouse position of one number", Item() + Item() + "- mousePos: [1]\n" + Item(), 2, "is damaged at line 23"},
    };
    for (const Case& c : cases)
    {
        SECTION(c.name)
        {
            ScratchDir scratch;
            WriteRecord(c.text);
            HoldLiveNoise();
            LogCapture log;
            CheckReplayThenLive(c.usableSteps);
            INFO(c.text);
            CHECK(LogHas(log, std::string("Input recording 'temp/inputs.yaml' ") + c.reported));
            CHECK(LogCount(log, "is damaged") == 1);
            // The replayed recording is kept as it was.
            CHECK(RecordText() == c.text);
        }
    }
}

TEST_CASE("Replayed button indices outside the arrays are ignored and reported once")
{
    ScratchDir scratch;
    const std::string item = "- mouseScrollY: 0\n  mouseDeltaPos: [0, 0]\n  mousePos: [0, 0]\n  mouseState: 0\n"
                             "  isTouchModeActive: false\n  justPressedButtons: [-1, 538]\n  pressedButtons: [-1, 538, 100000, 4]\n";
    WriteRecord(item + item + item);
    HoldLiveNoise();
    LogCapture log;
    SteppedScene replay(true);
    for (int i = 0; i < 3; ++i)
    {
        replay.Step();
        CHECK(replay.Input().GetInputsState().pressed[keyA]);
        CHECK(RawInput::Of(replay.Input().GetInputsState()).pressed == std::vector<int>{keyA});
        CHECK(RawInput::Of(replay.Input().GetInputsState()).justPressed.empty());
    }
    CHECK(LogCount(log, "outside 0..537") == 1);
    CHECK(LogCount(log, "damaged") == 0);
}

TEST_CASE("A recording shorter than the run ends the replay at its end, a missing one leaves the run live")
{
    SECTION("short")
    {
        ScratchDir scratch;
        WriteRecord(Item() + Item());
        HoldLiveNoise();
        LogCapture log;
        CheckReplayThenLive(2);
        CHECK(LogHas(log, "Replay of 'temp/inputs.yaml' ended after 2 steps"));
        CHECK(LogCount(log, "damaged") == 0);
    }
    SECTION("missing")
    {
        ScratchDir scratch;
        HoldLiveNoise();
        LogCapture log;
        {
            SteppedScene replay(true);
            for (int i = 0; i < 3; ++i)
            {
                replay.Step();
                CHECK(replay.Input().GetKey(SDL_SCANCODE_W));
            }
        }
        CHECK(LogCount(log, "Input recording 'temp/inputs.yaml' cannot be read") == 1);
        CHECK_FALSE(ScratchDir::Exists(GlobalInputsState::recordPath));
    }
}

TEST_CASE("The record folder is made when missing, one that cannot be made is reported once")
{
    SECTION("made")
    {
        ScratchDir scratch;
        {
            SteppedScene recording;
            for (int i = 0; i < 3; ++i)
                recording.Step();
        }
        CHECK(RecordItemCount() == 2);
    }
    SECTION("a file in its place")
    {
        ScratchDir scratch;
        ScratchDir::WriteFile(GlobalInputsState::recordFolder, "not a folder");
        LogCapture log;
        LiveInput() = InputsState();
        LiveInput().SetButton(keyD, true);
        {
            SteppedScene recording;
            for (int i = 0; i < 4; ++i)
                recording.Step();
            // The scene still follows the live input.
            CHECK(recording.Input().GetKey(SDL_SCANCODE_D));
        }
        CHECK(LogCount(log, "Input recording is off: 'temp' is not a folder") == 1);
        std::string text;
        REQUIRE(ScratchDir::ReadFile(GlobalInputsState::recordFolder, text));
        CHECK(text == "not a folder");
    }
}

TEST_CASE("Every scene start resets the random generator, edited and unmanaged scenes record nothing")
{
    ScratchDir scratch;
    Random::SetSeed(77);
    LiveInput() = InputsState();
    LiveInput().SetButton(keyD, true);
    {
        SteppedScene edited(false, true);
        CHECK(Random::GetSeed() == 0);
        edited.Step();
        edited.Step();
        CHECK(edited.Input().GetKey(SDL_SCANCODE_D));
    }
    CHECK_FALSE(ScratchDir::Exists(GlobalInputsState::recordFolder));
    // A scene that code makes and steps itself, not started by the scene manager.
    {
        tinystl::shared_ptr<Scene> unmanaged = tinystl::make_shared<Scene>();
        unmanaged->Init(false);
        for (int i = 0; i < 3; ++i)
            unmanaged->Update();
        CHECK(SceneSystem<SceneInput>::Get(unmanaged)->GetKey(SDL_SCANCODE_D));
        unmanaged->Term();
    }
    CHECK_FALSE(ScratchDir::Exists(GlobalInputsState::recordFolder));
    // Two recording starts in a row: the file holds the second run only.
    for (int steps : {4, 2})
    {
        SteppedScene recording;
        for (int i = 0; i < steps; ++i)
            recording.Step();
    }
    CHECK(RecordItemCount() == 1);
}

TEST_CASE("With the debug variable on, scenes loaded for play replay and scenes loaded for editing do not")
{
    InputEngine input;
    WriteRecord(Item() + Item() + Item() + Item());
    struct Case
    {
        bool variable;
        bool forEditing;
        bool reading;
    };
    for (const Case c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}})
    {
        dbg_readInputsFromFile = c.variable;
        SceneManager::LoadSceneParams params{tinystl::make_shared<Scene>()};
        params.isForEditing = c.forEditing;
        SceneManager::LoadScene(params);
        input.Tick(1);
        const tinystl::shared_ptr<Scene> scene = SceneManager::GetCurrentScene();
        REQUIRE(scene);
        GlobalInputsState* recorder = SceneSystem<GlobalInputsState>::Get(scene);
        REQUIRE(recorder != nullptr);
        INFO("variable " << c.variable << ", for editing " << c.forEditing);
        CHECK(recorder->IsReading() == c.reading);
    }
    dbg_readInputsFromFile = false;
    // The last scene, loaded for play with the variable off, records.
    input.Tick(2);
    CHECK(RecordItemCount() == 2);
}

TEST_CASE("The scene input answers named buttons and axes from its snapshot of the step")
{
    ScratchDir scratch;
    LiveInput() = InputsState();
    SteppedScene scene;
    const ke::string fire("Fire");
    struct Row
    {
        bool held;
        bool pressed, down, up;
    };
    for (const Row row : {Row{true, true, true, false}, Row{true, true, false, false}, Row{false, false, false, true},
                          Row{false, false, false, false}})
    {
        LiveInput().buttonStates[fire].Set(row.held);
        LiveInput().axisStates[ke::string("Move")] = row.held ? 0.5f : 0.0f;
        scene.Step();
        CHECK(scene.Input().GetButton(fire) == row.pressed);
        CHECK(scene.Input().GetButtonDown(fire) == row.down);
        CHECK(scene.Input().GetButtonUp(fire) == row.up);
        CHECK(scene.Input().GetAxis(ke::string("Move")) == (row.held ? 0.5f : 0.0f));
    }
    LogCapture log;
    CHECK_FALSE(scene.Input().GetButton(ke::string("Jump")));
    CHECK(scene.Input().GetAxis(ke::string("Look")) == 0.0f);
    CHECK(log.Contains("Unknown button name: Jump"));
    CHECK(log.Contains("Unknown axis name: Look"));
}

TEST_CASE("The game view rectangle is recorded when it changes and replayed over the live one")
{
    InputEngine input;
    Render* render = Render::Get();
    REQUIRE(render != nullptr);
    const auto setLive = [render](int x0, int y0, int x1, int y1) {
        render->gameViewMin = ke::Vector2Int(x0, y0);
        render->gameViewMax = ke::Vector2Int(x1, y1);
    };
    {
        SteppedScene recording;
        for (const int width : {100, 100, 200, 200})
        {
            setLive(0, 0, width, 50);
            recording.Step();
        }
        recording.Step();
    }
    kyaml::Tree tree;
    REQUIRE(kyaml::Parse(tree, RecordText()));
    REQUIRE(tree.Root().NumChildren() == 4);
    std::vector<bool> written;
    for (const kyaml::NodeRef item : tree.Root().Children())
        written.push_back(item.Find("windowRect").Valid());
    CHECK(written == std::vector<bool>{true, false, true, false});
    CHECK(tree.Root()[2]["windowRect"]["max"][0].Val() == "200");

    // Replayed, the rectangle follows the recording whatever the live one is.
    setLive(5, 5, 999, 999);
    SteppedScene replay(true);
    const std::vector<int> widths = {100, 100, 200, 200};
    for (size_t i = 0; i < widths.size(); ++i)
    {
        replay.Step();
        GameplayRenderData* data = SceneSystem<GameplayRenderData>::Get(replay.scene);
        REQUIRE(data != nullptr);
        INFO("step " << i);
        CHECK(data->GetWindowRect().max.x == widths[i]);
        CHECK(data->GetWindowRect().min.x == 0);
    }
    // Past the recording the live rectangle is taken again.
    replay.Step();
    CHECK(SceneSystem<GameplayRenderData>::Get(replay.scene)->GetWindowRect().max.x == 999);
}
