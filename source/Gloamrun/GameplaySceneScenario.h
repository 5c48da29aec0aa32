#pragma once
// The level's script. Every fixed update walks one fixed list of named steps in order: a step runs
// once, when its condition first holds, and the list waits at the first step whose condition does
// not. Steps spawn waves, open a door when every spawned zombie is dead and close it behind the
// player, save a checkpoint as each of the first four doors opens, and declare the win at the goal.
//
// The last checkpoint is process-wide: a scene reloaded after the player's death resumes from it.
// It is forgotten when the engine terminates, so the next engine life starts fresh.
//
// Invariant: 0 <= countDead and every object counted by countSpawned was added to the scene, so
// "all dead" stays reachable whatever the prefabs are.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Component.h"
#include "KEngine/GameEvent.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Reflect.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

class Camera;
class EnemyCreepController;
class GameObject;
class Gun;
class PlayerController;
class RandomObjectSpawner;
class Scene;

// The loadout given back when the level resumes from a checkpoint.
struct CheckpointAmmo
{
    ke::vector<tinystl::shared_ptr<Gun>> guns;
    int32_t grenades = 0;

    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() const { return TypeOf(); }
};

class GameplaySceneScenario : public Component
{
    KE_REFLECTED_OBJECT()

public:
    struct Checkpoint
    {
        int32_t idx = 0;
        ke::Vector3 pos{0.0f, 0.0f, 0.0f};
        ke::vector<ke::string> triggers;
    };

    // A door of the level and its lamp, found by tag: "door1" and "door1_light". Opening removes
    // the door object from the scene and turns the lamp green; closing adds it back and turns the
    // lamp red. A missing object or lamp light is left alone.
    struct Door
    {
        Door() = default;
        Door(const tinystl::shared_ptr<Scene>& scene, const ke::string& name);

        void SetOpened(bool opened);

        ke::string name;
        bool isOpened = false;
        tinystl::shared_ptr<GameObject> door;
        tinystl::shared_ptr<GameObject> light;
        tinystl::weak_ptr<Scene> scene;
    };

    ke::vector<ke::string> triggeredEvents;
    tinystl::shared_ptr<GameObject> slowZombiePrefab;
    tinystl::shared_ptr<GameObject> fastZombiePrefab;
    tinystl::shared_ptr<GameObject> mediumZombiePrefab;
    tinystl::shared_ptr<GameObject> chadZombiePrefab;
    tinystl::shared_ptr<GameObject> indoorHidePlane;
    tinystl::shared_ptr<RandomObjectSpawner> randomGun;
    tinystl::shared_ptr<Camera> outdoorCameraSettings;
    tinystl::shared_ptr<Camera> indoorCameraSettings;
    ke::vector<Door> doors;
    bool isIndoor = false;
    GameEventHandle creepDeathHandler;
    int32_t countDead = 0;
    int32_t countSpawned = 0;
    ke::vector<CheckpointAmmo> checkpointAmmo;

    static bool hasCheckpoint;
    static Checkpoint lastCheckpoint;

    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

    bool IsTriggered(const ke::string& name) const;
    void Trigger(const ke::string& name);
    // Triggers `name` when it is not yet triggered and the player is inside the sphere.
    bool TriggeredSphere(const ke::Vector3& center, float radius, const ke::string& name);
    // The 3D distance from the player's world position is strictly less than the radius. False
    // without a "Player" object carrying a PlayerController.
    bool IsPlayerAtSphere(const ke::Vector3& center, float radius);

    // Instantiates `count` copies of the prefab from one serialized form on a golden-angle spiral
    // around the centre, each with a random yaw. Only objects added to the scene are counted.
    void SpawnZombies(const tinystl::shared_ptr<GameObject>& prefab, const ke::Vector3& center, int32_t count);
    static ke::Vector2 SunflowerPattern(int32_t n, float seedRadius);
    void HandleCreepDeath(EnemyCreepController* controller);

    void SaveCheckpoint(int32_t idx, const ke::Vector3& pos);
    void LoadLastCheckpoint();
    void UpdateCamera();

    // Back to the start state of the process: no checkpoint saved.
    static void ForgetCheckpoint();

private:
    // The player's controller, or null with one Warning for this component's life.
    PlayerController* FindPlayer();
    void RemoveHidePlane();
    void OpenDoor(size_t index);
    void CloseDoor(size_t index);

    bool warnedNoPlayer = false;

    friend struct ScenarioSteps;
};
