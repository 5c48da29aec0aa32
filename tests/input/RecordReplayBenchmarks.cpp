// Recording and replay costs beside the same scene stepped without them, and the recording's
// parse beside the raw YAML parse of the same text; each ratio is measured in the same run.
#include "SceneInputTestSupport.h"

#include "KEngine/Input/InputRecordFile.h"

#include "EngineTestSupport.h"
#include "TestSupport.h"

#include <kyaml/Parse.h>
#include <kyaml/Tree.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
    using Clock = std::chrono::steady_clock;

    double SecondsSince(Clock::time_point start)
    {
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    void PrintRatio(const char* what, double engine, const char* reference, double raw)
    {
        printf("  %-34s %9.5f ms   %-30s %9.5f ms   ratio %.2f\n", what, engine * 1e3, reference, raw * 1e3,
               raw > 0.0 ? engine / raw : 0.0);
    }

    // Live input of a player: two keys held, the mouse moving and a button going up and down.
    void PlayerInput(int step)
    {
        InputsState& live = LiveInput();
        live.SetButton(SDL_SCANCODE_W, true);
        live.SetButton(SDL_SCANCODE_D, (step / 30) % 2 == 0);
        live.mouseDeltaPos = ke::Vector2(float(step % 7) - 3.0f, 1.5f);
        live.mousePos = ke::Vector2(float(step % 640), float(step % 360));
        live.mouseState = (step / 10) % 2 == 0 ? mouseMaskLeft : 0;
    }

    // Seconds per step of `steps` steps of a fresh scene, after its first step (which opens the
    // record file and, for a replay, parses it).
    double TimeSteps(bool replay, int steps)
    {
        SteppedScene scene(replay);
        PlayerInput(0);
        scene.Step();
        const Clock::time_point start = Clock::now();
        for (int step = 1; step < steps; ++step)
        {
            PlayerInput(step);
            scene.Step();
        }
        return SecondsSince(start) / (steps - 1);
    }
}

TEST_CASE("Input recording and replay", "[!benchmark]")
{
    ScratchDir scratch;
    const bool quick = ke::test::SkipBenchmarks();
    const int recordSteps = quick ? 10 : 5000;
    const int replaySteps = quick ? 10 : 36000;
    LiveInput() = InputsState();

    // The reference scene: the same, with the record folder blocked so that nothing is written.
    ScratchDir::WriteFile(GlobalInputsState::recordFolder, "blocked");
    const double liveStep = TimeSteps(false, recordSteps);
    std::filesystem::remove(GlobalInputsState::recordFolder);
    const double recordingStep = TimeSteps(false, recordSteps);
    PrintRatio("recording, per fixed step", recordingStep, "the step without recording", liveStep);

    // A recording of replaySteps steps.
    TimeSteps(false, replaySteps + 1);
    REQUIRE(RecordItemCount() == size_t(replaySteps));
    std::string text;
    REQUIRE(ScratchDir::ReadFile(GlobalInputsState::recordPath, text));

    Clock::time_point start = Clock::now();
    kyaml::Tree raw;
    REQUIRE(kyaml::Parse(raw, text));
    const double rawParse = SecondsSince(start);
    start = Clock::now();
    kyaml::Tree checked;
    const InputRecordReadResult read = ReadInputRecord(GlobalInputsState::recordPath, checked);
    const double recordParse = SecondsSince(start);
    REQUIRE(read.usableSteps == size_t(replaySteps));
    printf("  %d steps, %.1f MB\n", replaySteps, double(text.size()) / 1e6);
    PrintRatio("replay parse, whole recording", recordParse, "kyaml::Parse of the text", rawParse);

    const double replayStep = TimeSteps(true, replaySteps);
    PrintRatio("replay, per fixed step", replayStep, "the step without recording", liveStep);
}
