#pragma once
// Fixtures of the physics tests: an engine-less physics system with layers built in code, scenes
// stepped at a fixed 60 Hz, game objects with a transform, colliders and a rigid body, and small
// meshes.

#include <functional>
#include <string>
#include <vector>
#include "CaptureSink.h"
#include "TestSupport.h"
#include "KEngine/GameObject.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Physics/MeshCollider.h"
#include "KEngine/Physics/PhysicsSettings.h"
#include "KEngine/Physics/PhysicsSystem.h"
#include "KEngine/Physics/PhysicsWorld.h"
#include "KEngine/Physics/PrimitiveColliders.h"
#include "KEngine/Physics/RigidBody.h"
#include "KEngine/Scene.h"
#include "KEngine/Transform.h"

struct LayerDesc
{
    LayerDesc(std::string layerName, std::vector<std::string> collide = {}, std::vector<std::string> doNotCollide = {},
              bool staticLayer = false)
        : name(std::move(layerName)), collideWith(std::move(collide)), doNotCollideWith(std::move(doNotCollide)), isStatic(staticLayer)
    {
    }

    std::string name;
    std::vector<std::string> collideWith;
    std::vector<std::string> doNotCollideWith;
    bool isStatic;
};

PhysicsLayer MakeLayer(const LayerDesc& desc);
// Settings with these layers, their runtime table built.
tinystl::shared_ptr<PhysicsSettings> MakeSettings(const std::vector<LayerDesc>& layers);

// The process's PhysicsSystem for one test: built from `settings` (an empty one when null, as
// when "settings.asset" holds none), with the clock at 60 fixed steps per second.
class ScopedPhysics
{
public:
    explicit ScopedPhysics(tinystl::shared_ptr<PhysicsSettings> settings);
    // Layers "default" and "staticGeom" (static), both colliding with everything.
    ScopedPhysics();
    ~ScopedPhysics();

    PhysicsSystem system;
};

tinystl::shared_ptr<Scene> MakePhysicsScene(bool editMode = false);
// Fixed steps of the scene (components, systems, then the world).
void StepScene(Scene& scene, int steps);

struct BodyDesc
{
    ke::Vector3 position{0.0f, 0.0f, 0.0f};
    ke::Vector3 scale{1.0f, 1.0f, 1.0f};
    ke::Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    bool isStatic = false;
    bool isTrigger = false;
    std::string layer;
    // Colliders added before the rigid body, in order.
    std::vector<tinystl::shared_ptr<Collider>> colliders;
    // Runs on the rigid body before the object joins the scene.
    std::function<void(RigidBody&)> configure;
};

tinystl::shared_ptr<BoxCollider> Box(ke::Vector3 size, ke::Vector3 center = {0.0f, 0.0f, 0.0f});
tinystl::shared_ptr<SphereCollider> Sphere(float radius, ke::Vector3 center = {0.0f, 0.0f, 0.0f});
// A game object with a transform, the colliders and an awake rigid body, added to `scene`.
tinystl::shared_ptr<RigidBody> AddBody(Scene& scene, const BodyDesc& desc);
// A static 20 x 1 x 20 box whose top face is at y = 0.
tinystl::shared_ptr<RigidBody> AddFloor(Scene& scene);
// A static triangle-mesh quad of `halfSize` at y = 0 (MakeQuadMesh) on the layer "staticGeom".
tinystl::shared_ptr<RigidBody> AddMeshFloor(Scene& scene, float halfSize, int bytesPerIndex);

// A horizontal quad of `halfSize` at y = 0 as two triangles, with 2- or 4-byte indices.
tinystl::shared_ptr<Mesh> MakeQuadMesh(float halfSize, int bytesPerIndex);
// A unit cube's eight corners and twelve triangles.
tinystl::shared_ptr<Mesh> MakeCubeMesh();
tinystl::shared_ptr<Mesh> MakeMesh(const std::vector<ke::Vector3>& positions, const std::vector<uint32_t>& indices, int bytesPerIndex);

// Counts the events a body received.
struct EventLog
{
    int enters = 0;
    int collisions = 0;
    int triggers = 0;
    std::vector<OnCollisionEvent> collisionEvents;

    void Attach(RigidBody& body);
};
