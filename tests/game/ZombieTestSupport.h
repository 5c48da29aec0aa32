#pragma once
// Zombies on the arena fixture: a zombie built in code the way the prefabs build it (body,
// sphere, animator with four clips, health, controller), a target to chase, and fixed steps that
// assert every body's pose stays finite.

#include <functional>
#include <vector>
#include "GameTestSupport.h"
#include "Gloamrun/EnemyCreepController.h"
#include "Gloamrun/Health.h"
#include "KEngine/Resources/Animation.h"
#include "KEngine/Resources/Mesh.h"

struct ZombieDesc
{
    ke::Vector3 position{0.0f, 0.5f, 0.0f};
    ke::Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    float speed = 3.0f;
    float acc = 6.0f;
    float angularSpeed = 4.0f;
    float angularAcc = 8.0f;
    int32_t health = 60;
    int32_t damage = 10;
    float gravityFactor = 1.0f;
    const char* targetTag = "Player";
    // Parts the prefabs always have; a test leaves one out to see it skipped.
    bool withBody = true;
    bool withCollider = true;
    bool withAnimator = true;
    bool withHealth = true;
    // A skinned mesh on a MeshRenderer for the animator to pose; none by default.
    tinystl::shared_ptr<Mesh> mesh;
};

// The four clips of the zombie mesh, by name.
struct ZombieClips
{
    tinystl::shared_ptr<MeshAnimation> walk, roll, attack, dead;
    ZombieClips();
};

// The generated zombie model converted in memory: its skinned mesh and its own four clips, for
// zombies that pose their skeleton every step as the game's do.
struct ZombieModel
{
    FullMeshAsset asset;
    tinystl::shared_ptr<Mesh> mesh;
    ZombieClips clips;
    ZombieModel();
};

// The components of one zombie, each null when left out.
struct Zombie
{
    tinystl::shared_ptr<GameObject> object;
    tinystl::shared_ptr<EnemyCreepController> controller;
    tinystl::shared_ptr<RigidBody> body;
    tinystl::shared_ptr<SphereCollider> collider;
    tinystl::shared_ptr<Animator> animator;
    tinystl::shared_ptr<Health> health;

    ke::Vector3 Position() const { return object->transform()->GetPosition(); }
};

// A zombie on the layer "enemy" with a sphere of radius 0.5 centred 0.5 up, mass 70 and no
// friction (the prefabs' values); the controller's clips come from `clips`. `extra` components
// join before the controller, `configure` runs on it before the zombie joins the scene (and is
// enabled at once).
Zombie AddZombie(Arena& arena, const ZombieDesc& desc, const ZombieClips& clips,
                 const std::vector<tinystl::shared_ptr<Component>>& extra = {},
                 const std::function<void(EnemyCreepController&)>& configure = {});
// A static "Player"-tagged object with a Health of `health` at `position`, bodiless.
tinystl::shared_ptr<Health> AddTarget(Arena& arena, ke::Vector3 position, int32_t health = 100);
// A static 100 x 1 x 100 "staticGeom" floor whose top face is at y = 0.
void AddArenaFloor(Arena& arena);

// Fixed steps; after each, every rigid body of the scene has a finite pose.
void StepChecked(Arena& arena, int steps = 1);
