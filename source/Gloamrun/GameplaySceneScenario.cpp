/*
 * Plays the level as a table of steps. Each update eases the camera's field of view, then Walk
 * skips the steps already recorded, tests the first open one and runs its actions. Waves raise
 * countSpawned and the creepDeath event raises countDead; a step that waits for all zombies to die
 * compares the two. Names in triggeredEvents record the progress, and some steps copy them into a
 * static checkpoint that OnEnable restores. Doors and the hide plane must be looked up before
 * that, because restoring acts on them.
 */
#include "Gloamrun/GameplaySceneScenario.h"

#include <algorithm>
#include <cmath>
#include "Gloamrun/EnemyCreepController.h"
#include "Gloamrun/GloamrunGame.h"
#include "Gloamrun/Gun.h"
#include "Gloamrun/PlayerController.h"
#include "Gloamrun/RandomObjectSpawner.h"
#include "KEngine/Config.h"
#include "KEngine/GameObject.h"
#include "KEngine/KMath.h"
#include "KEngine/Logging.h"
#include "KEngine/Math/MathReflection.h"
#include "KEngine/Physics/RigidBody.h"
#include "KEngine/Render/Camera.h"
#include "KEngine/Render/Light.h"
#include "KEngine/Scene.h"
#include "KEngine/SerializationContext.h"
#include "KEngine/TimeSystem.h"
#include "KEngine/Transform.h"

// Static, so the checkpoint outlives this component and its scene and a later instance can start
// from it; ForgetCheckpoint clears it.
bool GameplaySceneScenario::hasCheckpoint = false;
GameplaySceneScenario::Checkpoint GameplaySceneScenario::lastCheckpoint;

static TypeRegistrator checkpointAmmoTypeRegistrator(CheckpointAmmo::TypeOf());
static TypeRegistrator gameplaySceneScenarioTypeRegistrator(GameplaySceneScenario::TypeOf());

namespace
{
    const ke::string playerTag("Player");
    const ke::string hidePlaneTag("indoorHidePlane");
    const char* const doorTags[] = {"door1", "door2", "door3", "door4", "door5"};

    // Radians, about 137.5 degrees; turning by it from one point to the next keeps the points from
    // lining up in spokes.
    constexpr float goldenAngle = 2.3999631f;
    constexpr float fullTurn = 6.2831855f;
    const Color openedLampColor{0.0f, 1.0f, 0.0f, 1.0f};
    const Color closedLampColor{1.0f, 0.0f, 0.0f, 1.0f};

    // Two overlapping spheres make up the indoor area; being inside either one counts.
    const ke::Vector3 indoorCenterA{20.435696f, 3.0f, 133.7652f};
    constexpr float indoorRadiusA = 11.86f;
    const ke::Vector3 indoorCenterB{20.977686f, 3.0f, 122.81269f};
    constexpr float indoorRadiusB = 12.737f;

    // Reads the translation column of the matrix; an object without a transform counts as standing
    // at the origin.
    ke::Vector3 WorldPositionOf(const GameObject& object)
    {
        const tinystl::shared_ptr<Transform> transform = object.transform();
        return transform ? transform->GetMatrix().GetColumn(3).xyz() : ke::Vector3(0.0f, 0.0f, 0.0f);
    }

    void SetLampColor(const tinystl::shared_ptr<GameObject>& lamp, const Color& color)
    {
        if (!lamp)
            return;
        if (const tinystl::shared_ptr<PointLight> light = lamp->GetComponent<PointLight>())
            light->color = color;
    }
}

// The level's steps, worked strictly in order. A step's actions run after its name is recorded
// (the hide plane goes just before), in the order of the fields below, and the walk goes on to
// the next step in the same update unless the step ends it.
struct ScenarioSteps
{
    using Scenario = GameplaySceneScenario;
    using PrefabField = tinystl::shared_ptr<GameObject> Scenario::*;

    enum class Condition
    {
        None,
        AllDead,
        PlayerInSphere,
    };

    // The prefab is a pointer to a member of the scenario, not to an object, because the static
    // table is shared by all instances. Null marks an unused slot.
    struct Wave
    {
        PrefabField prefab = nullptr;
        ke::Vector3 center{0.0f, 0.0f, 0.0f};
        int32_t count = 0;
    };

    struct Step
    {
        // Null for the goal, which is never recorded and is tested on every update once reached.
        const char* name;
        Condition condition;
        ke::Vector3 center;
        float radius;
        bool removesHidePlane = false;
        // Door numbers 1 to 5; 0 for none.
        int closesDoor = 0;
        int opensDoor = 0;
        // -1 for none.
        int32_t checkpoint = -1;
        ke::Vector3 checkpointPos{0.0f, 0.0f, 0.0f};
        Wave waves[2] = {};
        bool wins = false;
        // Spreads large waves over time: the walk stops after such a step, so even a next step
        // without a condition waits for the next update. The door4_close steps spawn 100, 200 and
        // 200 zombies in three updates this way.
        bool endsUpdate = false;
    };

    static constexpr ke::Vector3 none{0.0f, 0.0f, 0.0f};

    static const Step* Table(size_t& count)
    {
        // The order here is the order of play. Names must be unique, since Walk would take a
        // repeated one for a step already done, and the fields of an entry must follow their order
        // in Step.
        static const Step steps[] = {
            {.name = "init", .condition = Condition::None, .center = none, .radius = 0.0f,
             .waves = {{&Scenario::slowZombiePrefab, {-0.179f, 1.0f, 26.682f}, 15}}},
            {.name = "roof", .condition = Condition::PlayerInSphere, .center = {5.88f, 0.0f, 43.25f}, .radius = 7.5f,
             .waves = {{&Scenario::fastZombiePrefab, {-6.3466f, 5.0f, 46.4766f}, 40}}},
            {.name = "door1_open", .condition = Condition::AllDead, .center = none, .radius = 0.0f, .opensDoor = 1,
             .checkpoint = 0, .checkpointPos = {10.75f, 0.0f, 60.65f}},
            {.name = "door1_close", .condition = Condition::PlayerInSphere, .center = {10.844f, 2.0f, 75.042f}, .radius = 3.5f,
             .closesDoor = 1,
             .waves = {{&Scenario::chadZombiePrefab, {-15.374444f, 3.0f, 88.3885f}, 1},
                       {&Scenario::fastZombiePrefab, {1.3199927f, 3.0f, 104.84073f}, 50}}},
            {.name = "door2_open", .condition = Condition::AllDead, .center = none, .radius = 0.0f, .opensDoor = 2,
             .checkpoint = 1, .checkpointPos = {5.72489f, 3.0f, 128.65347f}},
            {.name = "door2_close", .condition = Condition::PlayerInSphere, .center = {11.6675825f, 3.0f, 131.62785f},
             .radius = 1.67f, .removesHidePlane = true, .closesDoor = 2,
             .waves = {{&Scenario::slowZombiePrefab, {15.708334f, 3.0f, 124.26817f}, 55}}},
            {.name = "door3", .condition = Condition::AllDead, .center = none, .radius = 0.0f, .opensDoor = 3,
             .checkpoint = 2, .checkpointPos = {18.938995f, 3.0f, 123.13555f}},
            {.name = "door3_close", .condition = Condition::PlayerInSphere, .center = {34.63745f, 3.0f, 121.02752f},
             .radius = 1.9f, .closesDoor = 3,
             .waves = {{&Scenario::mediumZombiePrefab, {55.265972f, 5.0f, 152.82094f}, 300}}},
            {.name = "door4", .condition = Condition::AllDead, .center = none, .radius = 0.0f, .opensDoor = 4,
             .checkpoint = 3, .checkpointPos = {34.842846f, 3.0f, 155.75023f}},
            {.name = "door4_close_1", .condition = Condition::PlayerInSphere, .center = {8.697355f, 3.0f, 155.04105f},
             .radius = 3.8f, .closesDoor = 4,
             .waves = {{&Scenario::mediumZombiePrefab, {-15.99447f, 5.6f, 148.37071f}, 100}}, .endsUpdate = true},
            {.name = "door4_close_2", .condition = Condition::None, .center = none, .radius = 0.0f,
             .waves = {{&Scenario::mediumZombiePrefab, {0.1325413f, 3.0f, 170.07346f}, 200}}, .endsUpdate = true},
            {.name = "door4_close_3", .condition = Condition::None, .center = none, .radius = 0.0f,
             .waves = {{&Scenario::slowZombiePrefab, {0.80054677f, 3.0f, 182.22063f}, 200}}, .endsUpdate = true},
            {.name = "door5", .condition = Condition::AllDead, .center = none, .radius = 0.0f, .opensDoor = 5},
            {.name = nullptr, .condition = Condition::PlayerInSphere, .center = {-54.15214f, 8.6f, 165.51457f}, .radius = 1.0f,
             .wins = true},
        };
        count = sizeof(steps) / sizeof(steps[0]);
        return steps;
    }

    static bool Holds(Scenario& s, const Step& step)
    {
        switch (step.condition)
        {
        case Condition::None:
            return true;
        case Condition::AllDead:
            // Totals, not counts per wave: in a run from the start, door1_open needs the 15
            // zombies of init and the 40 of roof, 55 deaths. Copies that could not be made are not
            // in countSpawned, so the step does not wait for them.
            return s.countDead == s.countSpawned;
        case Condition::PlayerInSphere:
            return s.IsPlayerAtSphere(step.center, step.radius);
        }
        return false;
    }

    static void Act(Scenario& s, const Step& step)
    {
        // Door numbers start at 1 and indices at 0: number 3 is doors[2], the one tagged door3.
        if (step.closesDoor > 0)
            s.CloseDoor(size_t(step.closesDoor - 1));
        if (step.opensDoor > 0)
            s.OpenDoor(size_t(step.opensDoor - 1));
        if (step.checkpoint >= 0)
            s.SaveCheckpoint(step.checkpoint, step.checkpointPos);
        // Tests only whether the slot is used. A used slot whose prefab field is empty in this
        // scenario still reaches SpawnZombies, which logs it.
        for (const Wave& wave : step.waves)
            if (wave.prefab)
                s.SpawnZombies(s.*wave.prefab, wave.center, wave.count);
        // The goal has no name to record, so SetWon is called on every update that finds the
        // player inside the sphere.
        if (step.wins)
            if (PlayerController* player = s.FindPlayer())
                player->SetWon();
    }

    // Starts from the top on every update. Several steps can complete in one pass, for example
    // init and then roof if the player already stands there.
    static void Walk(Scenario& s)
    {
        size_t count = 0;
        const Step* steps = Table(count);
        for (size_t i = 0; i < count; ++i)
        {
            const Step& step = steps[i];
            const ke::string name(step.name ? step.name : "");
            if (step.name && s.IsTriggered(name))
                continue;
            // Ends the walk instead of trying the next step, so no later step can overtake one
            // that is still waiting.
            if (!Holds(s, step))
                return;
            if (step.removesHidePlane)
                s.RemoveHidePlane();
            // Recorded before Act because SaveCheckpoint copies the list: the saved names then
            // include the step that saved them, and a restored game does not run it again.
            if (step.name)
                s.Trigger(name);
            Act(s, step);
            if (step.endsUpdate)
                return;
        }
    }
};

ReflectedTypeBase* CheckpointAmmo::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<CheckpointAmmo>(staticType, "CheckpointAmmo", [](ReflectedTypeBase* type) {
        ReflectUtils::AddVar(type, "guns", &CheckpointAmmo::guns);
        ReflectUtils::AddVar(type, "grenades", &CheckpointAmmo::grenades);
    });
}

ReflectedTypeBase* GameplaySceneScenario::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<GameplaySceneScenario>(staticType, "GameplaySceneScenario", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<GameplaySceneScenario, Component>(type);
        type->AddAttribute<ComponentAttribute>(false, true);
        ReflectUtils::AddVar(type, "randomGun", &GameplaySceneScenario::randomGun);
        ReflectUtils::AddVar(type, "chadZombiePrefab", &GameplaySceneScenario::chadZombiePrefab);
        ReflectUtils::AddVar(type, "slowZombiePrefab", &GameplaySceneScenario::slowZombiePrefab);
        ReflectUtils::AddVar(type, "mediumZombiePrefab", &GameplaySceneScenario::mediumZombiePrefab);
        ReflectUtils::AddVar(type, "fastZombiePrefab", &GameplaySceneScenario::fastZombiePrefab);
        ReflectUtils::AddVar(type, "indoorCameraSettings", &GameplaySceneScenario::indoorCameraSettings);
        ReflectUtils::AddVar(type, "outdoorCameraSettings", &GameplaySceneScenario::outdoorCameraSettings);
        // Indexed by checkpoint number. The table saves 0 to 3, so four entries are needed; a
        // checkpoint without an entry is not restored.
        ReflectUtils::AddVar(type, "checkpointAmmo", &GameplaySceneScenario::checkpointAmmo);
    });
}

// Takes the door as closed in the scene and leaves the lamp's colour alone until the first change.
// The lamp is found by the door's tag plus a suffix, such as door1_light; whatever is not found
// stays null and is skipped later.
GameplaySceneScenario::Door::Door(const tinystl::shared_ptr<Scene>& owner, const ke::string& tag)
    : name(tag), isOpened(false), scene(owner)
{
    if (!owner)
        return;
    door = owner->FindGameObjectByTag(name);
    ke::string lampTag = name;
    lampTag.append("_light");
    light = owner->FindGameObjectByTag(lampTag);
}

void GameplaySceneScenario::Door::SetOpened(bool opened)
{
    // Keeps a repeated call from adding the same object to the scene twice or removing it twice.
    if (opened == isOpened)
        return;
    isOpened = opened;
    const tinystl::shared_ptr<Scene> owner = scene.lock();
    if (door && owner)
    {
        // The door member still holds the object while it is out of the scene, so closing puts the
        // same one back.
        if (opened)
            owner->RemoveGameObject(door);
        else
            owner->AddGameObject(door);
    }
    SetLampColor(light, opened ? openedLampColor : closedLampColor);
}

void GameplaySceneScenario::ForgetCheckpoint()
{
    hasCheckpoint = false;
    lastCheckpoint = Checkpoint();
}

void GameplaySceneScenario::OnEnable()
{
    const tinystl::shared_ptr<Scene> scene = GetScene();
    // Enabling again rebuilds the list; without this it would grow by five doors each time.
    doors.clear();
    for (const char* tag : doorTags)
        doors.push_back(Door(scene, ke::string(tag)));
    indoorHidePlane = scene ? scene->FindGameObjectByTag(hidePlaneTag) : tinystl::shared_ptr<GameObject>();
    if (GameEvents* events = GameEvents::Get())
        creepDeathHandler = events->creepDeath.Subscribe([this](EnemyCreepController* controller) { HandleCreepDeath(controller); });

    bool disableCheckpoints = false;
    CfgTryGet(ke::string("disableCheckpoints"), disableCheckpoints);
    // Comes last because restoring opens a door and removes the hide plane, both looked up above.
    if (!disableCheckpoints)
        LoadLastCheckpoint();
}

void GameplaySceneScenario::OnDisable()
{
    // The handler holds a bare this pointer, so it has to be gone before the component is.
    if (GameEvents* events = GameEvents::Get())
        events->creepDeath.Unsubscribe(creepDeathHandler);
    creepDeathHandler = GameEventHandle();
}

void GameplaySceneScenario::Update()
{
    UpdateCamera();
    ScenarioSteps::Walk(*this);
}

bool GameplaySceneScenario::IsTriggered(const ke::string& name) const
{
    for (const ke::string& triggered : triggeredEvents)
        if (triggered == name)
            return true;
    return false;
}

// Does not look for duplicates; both callers check IsTriggered first.
void GameplaySceneScenario::Trigger(const ke::string& name)
{
    triggeredEvents.push_back(name);
}

// Returns true once per name: the call that finds the player inside records the name, and later
// calls with it return false.
bool GameplaySceneScenario::TriggeredSphere(const ke::Vector3& center, float radius, const ke::string& name)
{
    if (IsTriggered(name) || !IsPlayerAtSphere(center, radius))
        return false;
    Trigger(name);
    return true;
}

// Uses the full distance, height included, and a player exactly on the surface is outside. Without
// a player the answer is false.
bool GameplaySceneScenario::IsPlayerAtSphere(const ke::Vector3& center, float radius)
{
    const PlayerController* player = FindPlayer();
    const tinystl::shared_ptr<GameObject> owner = player ? player->gameObject() : tinystl::shared_ptr<GameObject>();
    return owner && ke::Vector3::Distance(WorldPositionOf(*owner), center) < radius;
}

// Searches by tag on each call and caches nothing. The returned pointer is borrowed from the
// player's object, so use it at once and do not store it.
PlayerController* GameplaySceneScenario::FindPlayer()
{
    const tinystl::shared_ptr<Scene> scene = GetScene();
    const tinystl::shared_ptr<GameObject> player = scene ? scene->FindGameObjectByTag(playerTag) : tinystl::shared_ptr<GameObject>();
    const tinystl::shared_ptr<PlayerController> controller = player ? player->GetComponent<PlayerController>() : nullptr;
    if (!controller && !warnedNoPlayer)
    {
        // One warning per component; UpdateCamera alone comes through here on every update.
        warnedNoPlayer = true;
        Log(LogLevel::Warning, "GameplaySceneScenario: the scene has no \"Player\" object with a PlayerController; "
                               "trigger spheres, checkpoints and the goal do nothing");
    }
    return controller.get();
}

ke::Vector2 GameplaySceneScenario::SunflowerPattern(int32_t n, float seedRadius)
{
    const float angle = goldenAngle * float(n);
    const float radius = seedRadius * std::sqrt(float(n)) * seedRadius;
    return ke::Vector2(radius * std::sin(angle), radius * std::cos(angle));
}

void GameplaySceneScenario::SpawnZombies(const tinystl::shared_ptr<GameObject>& prefab, const ke::Vector3& center, int32_t count)
{
    const tinystl::shared_ptr<Scene> scene = GetScene();
    if (count <= 0 || !scene)
        return;
    if (!prefab)
    {
        Log(LogLevel::Warning, "GameplaySceneScenario: a wave of %d at (%g, %g, %g) has no prefab", int(count),
            double(center.x), double(center.y), double(center.z));
        return;
    }
    // The prefab is serialized once and each copy is made from that data, which matters for a wave
    // of 300.
    SerializationContext serialized = Object::Serialize(prefab);
    for (int32_t i = 0; i < count; ++i)
    {
        const ke::Vector2 offset = SunflowerPattern(i, 0.5f);
        const tinystl::shared_ptr<Object> copy = Object::Instantiate(serialized);
        // The copy arrives as a plain Object and the static cast below checks nothing, so its type
        // is tested here. A failed copy is skipped and not counted.
        if (!copy || !ReflectedTypeBase::IsAssignable(GameObject::TypeOf(), copy->GetType()))
            continue;
        const tinystl::shared_ptr<GameObject> zombie = tinystl::static_pointer_cast<GameObject>(copy);
        if (const tinystl::shared_ptr<Transform> transform = zombie->transform())
        {
            // Placed before it joins the scene, so nothing there meets it at the prefab's
            // position. The pattern's second axis becomes the world's z.
            transform->SetPosition({center.x + offset.x, center.y, center.z + offset.y});
            const float yaw = Random::Range(0.0f, fullTurn);
            transform->SetRotation(ke::Quaternion::FromAngleAxis(yaw, {0.0f, 1.0f, 0.0f}));
        }
        scene->AddGameObject(zombie);
        ++countSpawned;
    }
}

void GameplaySceneScenario::HandleCreepDeath(EnemyCreepController* controller)
{
    const tinystl::shared_ptr<GameObject> zombie = controller ? controller->gameObject() : tinystl::shared_ptr<GameObject>();
    if (randomGun && zombie)
        randomGun->Spawn(GetScene(), WorldPositionOf(*zombie));
    // Counted even when no gun is dropped: if countDead fell behind countSpawned, the next step
    // that waits for all deaths would never run.
    ++countDead;
}

void GameplaySceneScenario::SaveCheckpoint(int32_t idx, const ke::Vector3& pos)
{
    hasCheckpoint = true;
    lastCheckpoint.idx = idx;
    lastCheckpoint.pos = pos;
    // A copy, so steps recorded after this moment are not part of the checkpoint and are played
    // again after a restore.
    lastCheckpoint.triggers = triggeredEvents;
}

void GameplaySceneScenario::LoadLastCheckpoint()
{
    if (!hasCheckpoint || lastCheckpoint.idx < 0 || size_t(lastCheckpoint.idx) >= checkpointAmmo.size())
        return;
    PlayerController* player = FindPlayer();
    const tinystl::shared_ptr<GameObject> owner = player ? player->gameObject() : tinystl::shared_ptr<GameObject>();
    if (!owner)
        return;
    if (const tinystl::shared_ptr<Transform> transform = owner->transform())
        transform->SetPosition(lastCheckpoint.pos);
    // A body made before this runs would put the player back where the scene had it.
    if (const tinystl::shared_ptr<RigidBody> body = owner->GetComponent<RigidBody>())
        body->SetPosition(lastCheckpoint.pos);

    const CheckpointAmmo ammo = checkpointAmmo[size_t(lastCheckpoint.idx)];
    for (const tinystl::shared_ptr<Gun>& gun : ammo.guns)
        player->AddGun(gun);
    player->grenadesCount = ammo.grenades;

    // Walk now skips the saved steps, and their actions do not run again. What the level still
    // needs from them, the open door and the missing hide plane, is therefore redone below.
    triggeredEvents = lastCheckpoint.triggers;
    // A checkpoint has the same number as the index of the door its step opens: 0 goes with door1,
    // 3 with door4. Earlier doors stay as the scene has them.
    if (size_t(lastCheckpoint.idx) < doors.size())
        OpenDoor(size_t(lastCheckpoint.idx));
    // Checkpoints 2 and 3 come after door2_close, the step that removes the plane; 0 and 1 come
    // before it.
    if (lastCheckpoint.idx > 1)
        RemoveHidePlane();
}

void GameplaySceneScenario::UpdateCamera()
{
    isIndoor = IsPlayerAtSphere(indoorCenterA, indoorRadiusA) || IsPlayerAtSphere(indoorCenterB, indoorRadiusB);
    const tinystl::shared_ptr<Camera> camera = Camera::GetMain(GetScene());
    if (!camera || !indoorCameraSettings || !outdoorCameraSettings)
        return;
    const float target = isIndoor ? indoorCameraSettings->fov : outdoorCameraSettings->fov;
    // Each update covers 2 * dt of the remaining gap: at 0.02 s that is 4 percent, so a view of 60
    // heading for 40 moves to 59.2. The clamp keeps an update longer than half a second from
    // overshooting.
    const float t = std::clamp(float(2.0 * Time::deltaTime()), 0.0f, 1.0f);
    camera->fov = camera->fov + (target - camera->fov) * t;
}

// Runs from the door2_close step or from a restored checkpoint after it; in the second case that
// step is already recorded and does not come here again.
void GameplaySceneScenario::RemoveHidePlane()
{
    const tinystl::shared_ptr<Scene> scene = GetScene();
    if (indoorHidePlane && scene)
        scene->RemoveGameObject(indoorHidePlane);
}

void GameplaySceneScenario::OpenDoor(size_t index)
{
    // The list is empty until OnEnable has run, so an earlier call changes nothing.
    if (index < doors.size())
        doors[index].SetOpened(true);
}

void GameplaySceneScenario::CloseDoor(size_t index)
{
    if (index < doors.size())
        doors[index].SetOpened(false);
}
