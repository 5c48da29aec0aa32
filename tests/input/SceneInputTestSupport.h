#pragma once
// Fixtures of the scene input and recording tests: a bare scene stepped by hand over the
// engine's fixed-step input state, and a component that moves by what the scene input reads.

#include "KEngine/Component.h"
#include "KEngine/Input/GlobalInputsState.h"
#include "KEngine/Input/SceneInput.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Reflect.h"
#include "KEngine/Scene.h"

#include <string>
#include <vector>

// Each fixed update moves its object by the keys, mouse and gamepad its scene's input shows,
// plus a random step, and counts the clicks.
class SteppedMover : public Component
{
    KE_REFLECTED_OBJECT()

public:
    void Update() override;

    ke::Vector3 position{0.0f, 0.0f, 0.0f};
    int clicks = 0;
};

// The raw part of a snapshot, comparable.
struct RawInput
{
    std::vector<int> pressed, justPressed, justReleased;
    uint32_t mouseState = 0;
    uint32_t prevMouseState = 0;
    float mouseX = 0.0f, mouseY = 0.0f, deltaX = 0.0f, deltaY = 0.0f, scrollY = 0.0f;
    bool touch = false;

    static RawInput Of(const InputsState& state);
    bool operator==(const RawInput& other) const;
};

// A scene with one SteppedMover object, stepped by hand, started as the scene manager starts a
// scene for play: replaying when asked, else recording.
class SteppedScene
{
public:
    explicit SteppedScene(bool replay = false, bool editMode = false);
    ~SteppedScene();

    void Step();
    SceneInput& Input() const;
    GlobalInputsState& Recorder() const;

    tinystl::shared_ptr<Scene> scene;
    tinystl::shared_ptr<SteppedMover> mover;
};

// The engine's fixed-step state, as the next step will take it.
InputsState& LiveInput();
// Text of the record file; empty when there is none.
std::string RecordText();
// Number of items at the top level of the record file.
size_t RecordItemCount();
