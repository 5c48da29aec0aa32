// The player fixtures first: the physics fixtures' Sphere() would hide the geometry's Sphere.
#include "PlayerTestSupport.h"
#include "ZombieTestSupport.h"

#include "ActorModels.h"
#include "GlbWriter.h"
#include "GltfImporter.h"
#include "MeshAssetWriter.h"
#include "KEngine/Render/MeshRenderer.h"
#include "KEngine/Resources/MeshAssetReader.h"

namespace
{
    // A clip with a name and no animation data, enough for tests that only ask which clip was
    // chosen.
    tinystl::shared_ptr<MeshAnimation> MakeClip(const char* name)
    {
        auto clip = tinystl::make_shared<MeshAnimation>();
        clip->name = name;
        return clip;
    }
}

// Four separate objects, so a test can tell the clips apart by pointer. ZombieModel also uses
// their names as keys to find the real clips.
ZombieClips::ZombieClips() : walk(MakeClip("Walk")), roll(MakeClip("Roll")), attack(MakeClip("Attack")), dead(MakeClip("Dead")) {}

// Builds the zombie in memory by way of the content tools: generated scene to GLB, GLB to
// converted model, model to mesh asset bytes, and those bytes through the engine's reader. Each
// stage must succeed before the next uses its output.
ZombieModel::ZombieModel()
{
    std::vector<uint8_t> glb, converted;
    std::string error;
    REQUIRE(contentgen::WriteGlb(contentgen::ZombieScene(), glb, error));
    kconvert::ConvertedModel model;
    REQUIRE(kconvert::ConvertGlb(glb.data(), glb.size(), model, error));
    REQUIRE(kconvert::WriteMeshAssetFile(model.content, converted, error));
    BinaryBuffer file;
    file.Write(converted.data(), converted.size());
    REQUIRE(ReadMeshAssetFile(file, asset, "models/zombie.glb"));
    // Picks the skinned mesh by its bones; if several have bones, the last one wins.
    for (const tinystl::shared_ptr<Mesh>& skinned : asset.meshes)
        if (!skinned->bones.empty())
            mesh = skinned;
    REQUIRE(mesh);
    // Pointers to the members themselves, so the loop replaces the placeholder clips in place.
    tinystl::shared_ptr<MeshAnimation>* slots[] = {&clips.walk, &clips.roll, &clips.attack, &clips.dead};
    for (tinystl::shared_ptr<MeshAnimation>* slot : slots)
    {
        // The name is copied before the reset, which may destroy the clip that holds it. An empty
        // slot then means that the model has no clip of that name, say "Roll", and the check below
        // catches it.
        const ke::string name = (*slot)->name;
        slot->reset();
        for (const tinystl::shared_ptr<MeshAnimation>& clip : asset.animations)
            if (clip->name == name)
                *slot = clip;
        REQUIRE(*slot);
    }
}

// Parts switched off in `desc` stay null in the returned Zombie, so a test may only use those it
// asked for.
Zombie AddZombie(Arena& arena, const ZombieDesc& desc, const ZombieClips& clips, const std::vector<tinystl::shared_ptr<Component>>& extra,
                 const std::function<void(EnemyCreepController&)>& configure)
{
    Zombie zombie;
    zombie.object = tinystl::make_shared<GameObject>();
    zombie.object->tag = "zombie";
    auto transform = tinystl::make_shared<Transform>();
    transform->SetPosition(desc.position);
    transform->SetRotation(desc.rotation);
    zombie.object->AddComponent(transform);
    if (desc.withCollider)
    {
        // The centre lies one radius above the object's origin, so the sphere's lowest point is at
        // the origin and a zombie placed at y = 0 stands on the floor.
        zombie.collider = Sphere(0.5f, {0.0f, 0.5f, 0.0f});
        zombie.object->AddComponent(zombie.collider);
    }
    if (desc.withBody)
    {
        zombie.body = tinystl::make_shared<RigidBody>();
        zombie.body->layer = "enemy";
        zombie.body->mass = 70.0f;
        zombie.body->friction = 0.0f;
        zombie.body->gravityFactor = desc.gravityFactor;
        zombie.body->activateOnCreation = true;
        zombie.object->AddComponent(zombie.body);
    }
    if (desc.mesh)
    {
        auto renderer = tinystl::make_shared<MeshRenderer>();
        renderer->mesh = desc.mesh;
        zombie.object->AddComponent(renderer);
    }
    if (desc.withAnimator)
    {
        zombie.animator = tinystl::make_shared<Animator>();
        if (desc.mesh)
            zombie.animator->defaultAnimation = clips.walk;
        zombie.object->AddComponent(zombie.animator);
    }
    if (desc.withHealth)
    {
        zombie.health = tinystl::make_shared<Health>();
        zombie.health->amount = desc.health;
        zombie.object->AddComponent(zombie.health);
    }
    for (const tinystl::shared_ptr<Component>& component : extra)
        zombie.object->AddComponent(component);
    zombie.controller = tinystl::make_shared<EnemyCreepController>();
    EnemyCreepController& c = *zombie.controller;
    c.targetTag = desc.targetTag;
    c.speed = desc.speed;
    c.acc = desc.acc;
    c.angularSpeed = desc.angularSpeed;
    c.angularAcc = desc.angularAcc;
    c.damage = desc.damage;
    c.walkAnimation = clips.walk;
    c.rollAnimation = clips.roll;
    c.attackAnimation = clips.attack;
    c.deadAnimation = clips.dead;
    // Runs after the values from `desc`, so it can override them, and before the controller joins
    // the object and the object joins the scene.
    if (configure)
        configure(c);
    zombie.object->AddComponent(zombie.controller);
    arena.scene->AddGameObject(zombie.object);
    return zombie;
}

// The tag lets a zombie whose targetTag is "Player" find this object; the returned Health shows
// the damage it takes.
tinystl::shared_ptr<Health> AddTarget(Arena& arena, ke::Vector3 position, int32_t amount)
{
    const tinystl::shared_ptr<GameObject> target = arena.AddObject(position, "Player");
    auto health = tinystl::make_shared<Health>();
    health->amount = amount;
    target->AddComponent(health);
    return health;
}

void AddArenaFloor(Arena& arena)
{
    // One unit thick and centred at -0.5, which puts the top at y = 0.
    arena.AddWall({0.0f, -0.5f, 0.0f}, {100.0f, 1.0f, 100.0f});
}

void StepChecked(Arena& arena, int steps)
{
    for (int i = 0; i < steps; ++i)
    {
        // Poses are checked after every single step, so a non-finite value is reported in the step
        // that produced it, before later steps spread it.
        arena.Step();
        CheckFinitePoses(*arena.scene);
    }
}
