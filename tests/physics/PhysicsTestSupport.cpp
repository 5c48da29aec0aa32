/*
 * Builds the worlds that the physics tests run in, from plain descriptions to live scenes. Layer
 * descriptions become settings, and ScopedPhysics installs those settings in the process's physics
 * system and sets the clock. A test creates that object first, then a scene, then adds bodies
 * through AddBody, which the floor helpers also use, and finally advances it with StepScene. The
 * mesh helpers all go through MakeMesh, which packs positions and indices into the raw byte form
 * of an engine mesh. EventLog subscribes to a body and counts what happens to it during the steps.
 */
#include "PhysicsTestSupport.h"

#include "KEngine/GameLibraryStaticStorage.h"
#include "KEngine/KTime.h"

namespace
{
    ke::vector<ke::string> ToKe(const std::vector<std::string>& names)
    {
        ke::vector<ke::string> result;
        for (const std::string& name : names)
            result.push_back(ke::string(name.c_str()));
        return result;
    }

    void EnsureTypesRegistered()
    {
        // A function-local static, so Init runs once per process however many tests create a
        // ScopedPhysics.
        static bool inited = GameLibraryStaticStorage::Get().Init();
        (void)inited;
    }
}

PhysicsLayer MakeLayer(const LayerDesc& desc)
{
    PhysicsLayer layer;
    layer.name = desc.name.c_str();
    layer.collideWith = ToKe(desc.collideWith);
    layer.doNotCollideWith = ToKe(desc.doNotCollideWith);
    layer.isStatic = desc.isStatic;
    return layer;
}

tinystl::shared_ptr<PhysicsSettings> MakeSettings(const std::vector<LayerDesc>& layers)
{
    auto settings = tinystl::make_shared<PhysicsSettings>();
    for (const LayerDesc& desc : layers)
        settings->layers.push_back(MakeLayer(desc));
    // Builds runtimeLayers and layersMap from the layers just added; without it every layer index
    // would be unknown.
    settings->OnAfterDeserializeCallback();
    return settings;
}

ScopedPhysics::ScopedPhysics(tinystl::shared_ptr<PhysicsSettings> settings)
{
    EnsureTypesRegistered();
    // The system member is constructed before this body runs and should already be the one that
    // the engine returns. The check fails if another instance holds that place.
    REQUIRE(PhysicsSystem::GetInternal() == &system);
    // The empty replacement is left without a built runtime table, on purpose for tests of missing
    // settings.
    system.settings = settings ? settings : tinystl::make_shared<PhysicsSettings>();
    TimeClock::Init(ClockSettings{1.0f, 60});
    TimeClock::Update(ClockSettings{1.0f, 60});
}

// "default" gets index 0 and "staticGeom" index 1. Each lists "all" because that sets bits in the
// layer's own mask only, and both directions of the pair should collide.
ScopedPhysics::ScopedPhysics()
    : ScopedPhysics(MakeSettings({{"default", {"all"}, {}, false}, {"staticGeom", {"all"}, {}, true}}))
{
}

ScopedPhysics::~ScopedPhysics() = default;

tinystl::shared_ptr<Scene> MakePhysicsScene(bool editMode)
{
    auto scene = tinystl::make_shared<Scene>();
    scene->Init(editMode);
    return scene;
}

// With the clock at 60 fixed steps per second, 30 steps are half a second of simulated time.
void StepScene(Scene& scene, int steps)
{
    for (int i = 0; i < steps; ++i)
        scene.Update();
}

tinystl::shared_ptr<BoxCollider> Box(ke::Vector3 size, ke::Vector3 center)
{
    auto box = tinystl::make_shared<BoxCollider>();
    box->size = size;
    box->center = center;
    return box;
}

tinystl::shared_ptr<SphereCollider> Sphere(float radius, ke::Vector3 center)
{
    auto sphere = tinystl::make_shared<SphereCollider>();
    sphere->radius = radius;
    sphere->center = center;
    return sphere;
}

tinystl::shared_ptr<RigidBody> AddBody(Scene& scene, const BodyDesc& desc)
{
    auto go = tinystl::make_shared<GameObject>();
    auto transform = tinystl::make_shared<Transform>();
    transform->SetPosition(desc.position);
    transform->SetRotation(desc.rotation);
    transform->SetScale(desc.scale);
    go->AddComponent(transform);
    // The description holds shared pointers, so using one BodyDesc for two bodies puts the same
    // collider objects into both game objects. Create new colliders for each body.
    for (const auto& collider : desc.colliders)
        go->AddComponent(collider);
    auto body = tinystl::make_shared<RigidBody>();
    body->isStatic = desc.isStatic;
    body->isTrigger = desc.isTrigger;
    // An empty name is allowed: the layer look-up resolves it to the first runtime layer, which is
    // "default" with the standard settings.
    body->layer = desc.layer.c_str();
    body->activateOnCreation = true;
    // Runs after the fields above are set, so it can override any of them, and before the body is
    // attached to its object.
    if (desc.configure)
        desc.configure(*body);
    go->AddComponent(body);
    scene.AddGameObject(go);
    return body;
}

tinystl::shared_ptr<RigidBody> AddFloor(Scene& scene)
{
    BodyDesc floor;
    // The box is 1 high and centred at -0.5, so its top is at -0.5 + 0.5 = 0.
    floor.position = {0.0f, -0.5f, 0.0f};
    floor.isStatic = true;
    // The layer must exist in the active settings; otherwise the look-up warns and answers index
    // 0.
    floor.layer = "staticGeom";
    floor.colliders = {Box({20.0f, 1.0f, 20.0f})};
    return AddBody(scene, floor);
}

tinystl::shared_ptr<RigidBody> AddMeshFloor(Scene& scene, float halfSize, int bytesPerIndex)
{
    auto collider = tinystl::make_shared<MeshCollider>();
    collider->mesh = MakeQuadMesh(halfSize, bytesPerIndex);
    BodyDesc floor;
    floor.isStatic = true;
    floor.layer = "staticGeom";
    floor.colliders = {collider};
    return AddBody(scene, floor);
}

// Pass 2 or 4 for bytesPerIndex: any value other than 2 takes the 4-byte path, while the buffer is
// sized by the value given. With 2, indices above 65535 lose their high bits, so 65536 would
// become 0.
tinystl::shared_ptr<Mesh> MakeMesh(const std::vector<ke::Vector3>& positions, const std::vector<uint32_t>& indices, int bytesPerIndex)
{
    auto mesh = tinystl::make_shared<Mesh>();
    mesh->name = "fixture";
    mesh->layout.begin().add(kgfx::Attrib::Position, 3, kgfx::AttribType::Float).end();
    mesh->rawVertices.resize(positions.size() * sizeof(ke::Vector3));
    // Copies the vectors as raw bytes, which relies on ke::Vector3 being exactly the three packed
    // floats that the layout declares.
    memcpy(mesh->rawVertices.data(), positions.data(), mesh->rawVertices.size());
    mesh->bytesPerIndex = bytesPerIndex;
    mesh->rawIndices.resize(indices.size() * size_t(bytesPerIndex));
    for (size_t i = 0; i < indices.size(); ++i)
    {
        if (bytesPerIndex == 2)
        {
            const uint16_t narrow = uint16_t(indices[i]);
            memcpy(&mesh->rawIndices[i * 2], &narrow, 2);
        }
        else
            memcpy(&mesh->rawIndices[i * 4], &indices[i], 4);
    }
    return mesh;
}

tinystl::shared_ptr<Mesh> MakeQuadMesh(float halfSize, int bytesPerIndex)
{
    const float h = halfSize;
    // Both triangles are wound so that the cross product of their first two edges points to +y,
    // which makes the quad face up. Its sides are 2 * halfSize long.
    return MakeMesh({{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}}, {0, 2, 1, 0, 3, 2}, bytesPerIndex);
}

tinystl::shared_ptr<Mesh> MakeCubeMesh()
{
    std::vector<ke::Vector3> corners;
    // The bits of i choose the side on x, y and z: corner 5 is binary 101, so it lies at (0.5,
    // -0.5, 0.5).
    for (int i = 0; i < 8; ++i)
        corners.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    // Two triangles per face, in the order -z, +z, -y, +y, -x, +x, all wound to face outwards.
    // Keep this winding when changing the corner order above.
    const std::vector<uint32_t> indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                           2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return MakeMesh(corners, indices, 2);
}

// The handlers capture this, so the log must stay at its address for as long as the body can raise
// events; a copy of it would not receive them. Attaching one log to several bodies adds their
// counts together.
void EventLog::Attach(RigidBody& body)
{
    body.onCollisionEnter.Subscribe([this](const OnCollisionEvent&) { ++enters; });
    body.onCollision.Subscribe([this](const OnCollisionEvent& e) {
        ++collisions;
        collisionEvents.push_back(e);
    });
    body.onTriggerEnter.Subscribe([this](const OnTriggerEnterEvent&) { ++triggers; });
}
