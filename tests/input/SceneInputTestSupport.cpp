/*
 * Steps a scene by hand, so that a test decides what input a fixed update sees. A test fills the
 * state returned by LiveInput, then Step updates the scene: SteppedMover reads the scene's input,
 * adds it to its position and copies that to the transform, and the one-shot edges are cleared
 * afterwards. RawInput turns an input state into plain values that can be compared, and the record
 * helpers read the file at the recorder's path back as text or as an item count.
 */
#include "SceneInputTestSupport.h"

#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/GameObject.h"
#include "KEngine/Input/Input.h"
#include "KEngine/KMath.h"
#include "KEngine/Transform.h"

#include "EngineTestSupport.h"
#include "TestSupport.h"

#include <kyaml/Parse.h>
#include <kyaml/NodeRef.h>
#include <kyaml/Tree.h>

ReflectedTypeBase* SteppedMover::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<SteppedMover>(staticType, "SteppedMover", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<SteppedMover, Component>(type);
        type->AddAttribute<ComponentAttribute>(false, true);
        ReflectUtils::AddVar(type, "position", &SteppedMover::position);
        ReflectUtils::AddVar(type, "clicks", &SteppedMover::clicks);
    });
}
// Runs TypeOf during static initialisation instead of on the first use of a mover.
static TypeRegistrator steppedMoverRegistrator(SteppedMover::TypeOf());

void SteppedMover::Update()
{
    const SceneInput* input = SceneSystem<SceneInput>::Get(this);
    // Without a scene input the step is skipped whole: no random number is drawn and position
    // keeps its value.
    if (input == nullptr)
        return;
    // Opposite keys cancel: D alone adds 1, A alone takes 1 away, both together add 0.
    position.x += float(input->GetKey(SDL_SCANCODE_D)) - float(input->GetKey(SDL_SCANCODE_A));
    position.x += input->GetMouseDeltaPosition().x * 0.01f;
    position.y += float(input->GetGamepadKey(SDL_GAMEPAD_BUTTON_SOUTH)) + input->GetMouseScrollY();
    // The random draw makes the position depend on the random sequence too, so two runs end at the
    // same place only if both their input and their random numbers agree.
    position.z += input->GetMousePosition().y * 0.001f + Random::Range(0.0f, 1.0f);
    clicks += input->GetMouseButtonDown(0) ? 1 : 0;
    // The member position is the master copy; a change made to the transform elsewhere is
    // overwritten here on the next update.
    if (const tinystl::shared_ptr<Transform> transform = gameObject()->transform())
        transform->SetPosition(position);
}

namespace
{
    // Lists the set flags in ascending order, so equal arrays give equal vectors.
    std::vector<int> Indices(const AllButtonsBoolArray& flags)
    {
        std::vector<int> indices;
        for (size_t i = 0; i < flags.size(); ++i)
            if (flags[i])
                indices.push_back(int(i));
        return indices;
    }
}

RawInput RawInput::Of(const InputsState& state)
{
    RawInput raw;
    raw.pressed = Indices(state.pressed);
    raw.justPressed = Indices(state.justPressed);
    raw.justReleased = Indices(state.justReleased);
    raw.mouseState = state.mouseState;
    raw.prevMouseState = state.prevMouseState;
    raw.mouseX = state.mousePos.x;
    raw.mouseY = state.mousePos.y;
    raw.deltaX = state.mouseDeltaPos.x;
    raw.deltaY = state.mouseDeltaPos.y;
    raw.scrollY = state.mouseScrollY;
    raw.touch = state.isTouchModeActive;
    return raw;
}

bool RawInput::operator==(const RawInput& o) const
{
    // Floats are compared exactly, with no tolerance.
    return pressed == o.pressed && justPressed == o.justPressed && justReleased == o.justReleased &&
           mouseState == o.mouseState && prevMouseState == o.prevMouseState && mouseX == o.mouseX &&
           mouseY == o.mouseY && deltaX == o.deltaX && deltaY == o.deltaY && scrollY == o.scrollY && touch == o.touch;
}

SteppedScene::SteppedScene(bool replay, bool editMode)
{
    // A function-local static, so Init runs once per process however many scenes are built.
    static const bool registered = GameLibraryStaticStorage::Get().Init();
    (void)registered;
    scene = tinystl::make_shared<Scene>();
    tinystl::shared_ptr<GameObject> object = tinystl::make_shared<GameObject>();
    object->AddComponent(tinystl::make_shared<Transform>());
    mover = tinystl::make_shared<SteppedMover>();
    object->AddComponent(mover);
    scene->AddGameObject(object);
    scene->Init(editMode);
    // The mode is chosen after Init and before the first Step, so it already holds for the first
    // update.
    if (replay)
        Recorder().SetAsReading();
    else
        Recorder().SetAsRecording();
}

SteppedScene::~SteppedScene()
{
    scene->Term();
}

void SteppedScene::Step()
{
    scene->Update();
    // The engine's input hands a step's edges over once.
    LiveInput().ClearEdges(false);
}

SceneInput& SteppedScene::Input() const
{
    SceneInput* input = SceneSystem<SceneInput>::Get(scene);
    REQUIRE(input != nullptr);
    return *input;
}

GlobalInputsState& SteppedScene::Recorder() const
{
    GlobalInputsState* recorder = SceneSystem<GlobalInputsState>::Get(scene);
    REQUIRE(recorder != nullptr);
    return *recorder;
}

InputsState& LiveInput()
{
    return Input::GetFixedStepInputState();
}

std::string RecordText()
{
    std::string text;
    ScratchDir::ReadFile(GlobalInputsState::recordPath, text);
    return text;
}

size_t RecordItemCount()
{
    kyaml::Tree tree;
    const std::string text = RecordText();
    // Text that does not parse, a root that is no sequence and an empty sequence all give 0.
    if (!kyaml::Parse(tree, text) || !tree.Root().IsSeq())
        return 0;
    return tree.Root().NumChildren();
}
