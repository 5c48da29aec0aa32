#pragma once
// The scene's input recorder. The scene manager starts every scene it loads for play either
// recording (SetAsRecording) or replaying (SetAsReading), before its first step. A recording
// scene writes, fixed step by fixed step, the raw input its gameplay sees to "temp/inputs.yaml"
// (one sequence item per step); a replaying one reads that file back instead, step i of the file
// in its fixed step i. Scenes started otherwise (edited scenes, scenes that code or tools make
// and step themselves) leave the file alone, so that no two scenes write it. Other scene systems
// pass their named values through ReadOrWrite; the recorder decides nothing about what is
// recorded.
//
// Init resets the engine's random generator, so a replayed scene draws the same numbers as the
// recorded one. A recording that cannot be written, or a replay whose file is missing, damaged
// or shorter than the run, is reported once; the scene then runs on live input and nothing is
// written (a replayed recording is never overwritten by the same scene).

#include <stdint.h>
#include <stdio.h>
#include <TINYSTL/unique_ptr.h>
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/SceneSystem.h"
#include "KEngine/SerializationContext.h"
#include "KEngine/Types/StringView.h"

namespace kyaml
{
    class Tree;
}

class GlobalInputsState : public SceneSystem<GlobalInputsState>
{
public:
    static constexpr const char* recordFolder = "temp";
    static constexpr const char* recordPath = "temp/inputs.yaml";

    GlobalInputsState();
    ~GlobalInputsState() override;

    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() override { return TypeOf(); }
    PriorityInfo GetPriorityInfo() const override { return PriorityInfo{-1}; }
    bool Init() override;
    // Finishes the previous step's item, then prepares this step's.
    void Update() override;
    // Closes the file; the item of the last step is not written.
    void Term() override;

    // Recording: writes *value under `name` in this step's item. Replaying: overwrites *value
    // with this step's value of `name`, when the item has it. Otherwise nothing.
    void ReadOrWrite(const ke::string_view& name, void* value, ReflectedTypeBase* type);
    // True while replaying; false again once a replay has ended.
    bool IsReading() const { return isReading; }
    void SetAsReading() { isReading = true; }
    // Until one of these is called the recorder neither records nor replays.
    void SetAsRecording() { isRecordingRequested = true; }
    // The number of steps a replay can feed (0 before the file is read or when recording).
    size_t GetReplayLength() const { return replaySteps; }

    SerializationContext currentFrameContext;
    SerializationContext wholeContext;
    tinystl::unique_ptr<kyaml::Tree> tree;
    uint64_t currentFrame = 0;
    bool isReading = false;
    FILE* file = nullptr;

private:
    void EndFrame();
    void BeginFrame();
    bool OpenForRecording();
    bool OpenForReplay();
    // Ends recording or replay for the rest of the scene's life; the scene goes on live.
    void Stop();

    size_t replaySteps = 0;
    // Set once recording or replay has ended or could not start; never retried.
    bool isStopped = false;
    bool isRecording = false;
    bool isRecordingRequested = false;
};

// Stored settings for tools that drive a replay; the engine reads neither field.
class GlobalInputsDebugSettings : public Object
{
    KE_REFLECTED_OBJECT()

public:
    int stopAtFrame = 0;
    float renderTimeScale = 1.0f;
};
