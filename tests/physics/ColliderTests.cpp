// Collider shapes and the shared triangle-mesh shapes of mesh colliders.
#include "PhysicsTestSupport.h"

#include <cmath>
#include <btBulletDynamicsCommon.h>
#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/Physics/MeshColliderStorageSystem.h"
#include "KEngine/Physics/MeshPhysicsData.h"

namespace
{
    // Returns full edge lengths, not half extents: a sphere of radius 0.75 measures 1.5. The box
    // is taken at the identity transform, so the shape's own orientation is what gets measured.
    btVector3 Extent(const btCollisionShape& shape)
    {
        btVector3 aabbMin, aabbMax;
        shape.getAabb(btTransform::getIdentity(), aabbMin, aabbMax);
        return aabbMax - aabbMin;
    }

    // The collider belongs to no object or body; CreateShape can be called on it as it is.
    tinystl::shared_ptr<MeshCollider> MeshColliderOf(const tinystl::shared_ptr<Mesh>& mesh, bool isConvex)
    {
        auto collider = tinystl::make_shared<MeshCollider>();
        collider->mesh = mesh;
        collider->isConvex = isConvex;
        return collider;
    }

    // The storage system of one test, subscribed to the unload event.
    struct ScopedStorage
    {
        // The storage member is fully constructed before this body runs, so Init can subscribe it.
        // Tests declare this after ScopedPhysics, and it is therefore shut down first.
        ScopedStorage() { REQUIRE(storage.Init()); }
        ~ScopedStorage() { storage.Term(); }
        MeshColliderStorageSystem storage;
    };
}

TEST_CASE("Primitive colliders make shapes of their documented size")
{
    const auto box = tinystl::make_shared<BoxCollider>()->CreateShape();
    REQUIRE(box->getShapeType() == BOX_SHAPE_PROXYTYPE);
    CHECK(static_cast<btBoxShape&>(*box).getHalfExtentsWithMargin() == btVector3(0.5f, 0.5f, 0.5f));
    CHECK(box->getMargin() == Approx(0.05f));
    // A box thinner than the convex radius keeps its size.
    const auto plate = Box({2.0f, 0.04f, 2.0f})->CreateShape();
    // Half the thickness is 0.02, less than the margin of 0.05 checked above. A margin that was
    // not reduced would make the plate 0.1 thick.
    CHECK(Extent(*plate).y() == Approx(0.04f));

    auto capsule = tinystl::make_shared<CapsuleCollider>();
    capsule->radius = 0.5f;
    capsule->height = 1.0f;
    const btVector3 capsuleExtent = Extent(*capsule->CreateShape());
    // The height covers the straight part between the caps: 1.0 plus two radii of 0.5 gives 2.0 in
    // all.
    CHECK(capsuleExtent.y() == Approx(2.0f));
    CHECK(capsuleExtent.x() == Approx(1.0f));

    CHECK(Extent(*Sphere(0.75f)->CreateShape()).x() == Approx(1.5f));
    // The centre offset is part of these bounds: x reaches 1 + 0.5 = 1.5, while y and z reach half
    // their sizes, 1 and 1.5.
    CHECK(Box({1, 2, 3}, {1, 0, 0})->GetAABBWithoutTransform().max == ke::Vector3(1.5f, 1.0f, 1.5f));
}

TEST_CASE("Primitive colliders with negative or non-finite sizes give no shape and say why")
{
    ScopedPhysics physics;
    const float nan = std::nanf("");
    auto capsule = tinystl::make_shared<CapsuleCollider>();
    capsule->height = -1.0f;
    // The cube mesh itself is fine, so the failure can come from the centre alone.
    auto meshCollider = MeshColliderOf(MakeCubeMesh(), false);
    meshCollider->center = {0.0f, nan, 0.0f};
    struct Case
    {
        const char* what;
        tinystl::shared_ptr<Collider> collider;
    };
    for (const Case& c : {Case{"a negative box", Box({-1.0f, 1.0f, 1.0f})}, Case{"a box of NaN", Box({nan, 1.0f, 1.0f})},
                          Case{"a negative sphere", Sphere(-0.5f)}, Case{"a capsule of negative height", capsule},
                          Case{"an infinite centre", Sphere(1.0f, {INFINITY, 0.0f, 0.0f})},
                          Case{"a mesh collider with a NaN centre", meshCollider}})
    {
        INFO(c.what);
        auto scene = MakePhysicsScene();
        // Created after the scene, so that the one message counted below comes from adding the
        // body.
        CaptureSink sink;
        BodyDesc desc;
        desc.colliders = {c.collider};
        auto body = AddBody(*scene, desc);
        CHECK_FALSE(body->HasBody());
        // One bad collider must give exactly one error, which has to name the object; the quotes
        // are empty because the object has no name.
        REQUIRE(sink.messages.size() == 1);
        CHECK(sink.messages[0].level == LogLevel::Error);
        CHECK(sink.messages[0].text.find("Failed to create") == 0);
        CHECK(sink.messages[0].text.find("GameObject ''") != std::string::npos);
    }
}

TEST_CASE("Mesh colliders: one shared triangle mesh per mesh, a fresh hull when convex")
{
    ScopedPhysics physics;
    ScopedStorage scoped;
    const auto mesh = MakeCubeMesh();

    // Both colliders are temporaries and are gone at the end of their lines. The returned pointers
    // keep the shape alive, so equal addresses mean the same shape and not reused memory.
    const auto first = MeshColliderOf(mesh, false)->CreateShape();
    const auto second = MeshColliderOf(mesh, false)->CreateShape();
    REQUIRE(first);
    CHECK(first->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE);
    CHECK(first.get() == second.get());
    CHECK(scoped.storage.meshes.size() == 1);

    const auto hull = MeshColliderOf(mesh, true)->CreateShape();
    REQUIRE(hull);
    CHECK(hull->getShapeType() == CONVEX_HULL_SHAPE_PROXYTYPE);
    // The first hull is still held while the second is made, so different addresses prove two
    // separate hulls.
    CHECK(hull.get() != MeshColliderOf(mesh, true)->CreateShape().get());
    // The wide tolerance leaves room for the collision margin that Bullet adds around the points
    // of a hull.
    CHECK(Extent(*hull).x() == Approx(1.0f).margin(0.1f));

    // A mesh collider without a mesh gives a null shape.
    CHECK_FALSE(tinystl::make_shared<MeshCollider>()->CreateShape());

    SECTION("an unload of another database leaves the cache; the engine's clears it")
    {
        AssetDatabase engineDatabase{AssetDatabaseConfig{}};
        AssetDatabase otherDatabase{AssetDatabaseConfig{}};
        // The database created first is the engine's one, and creating a second does not replace
        // it. The event passes the database being unloaded, and the storage clears its cache only
        // when that is the engine's.
        REQUIRE(AssetDatabase::Get() == &engineDatabase);
        AssetDatabase::onBeforeUnloaded.Invoke(&otherDatabase);
        CHECK(scoped.storage.meshes.size() == 1);
        AssetDatabase::onBeforeUnloaded.Invoke(&engineDatabase);
        CHECK(scoped.storage.meshes.empty());
        // The mesh keeps its data, so the next request hands out the same shape again.
        CHECK(MeshColliderOf(mesh, false)->CreateShape().get() == first.get());
        CHECK(scoped.storage.meshes.size() == 1);
    }
    SECTION("a mesh whose physics data holds a shape is cached as it is")
    {
        // The second argument is the index size in bytes, here 16-bit indices.
        const auto baked = MakeQuadMesh(2.0f, 2);
        ke::string error;
        MeshTriangles triangles;
        REQUIRE(ExtractMeshTriangles(*baked, triangles, error));
        baked->physicsData = tinystl::make_shared<MeshPhysicsData>();
        // The shape is placed in the mesh's physics data before a collider asks for it, so the
        // collider has to hand out that very shape instead of building another.
        baked->physicsData->meshShape = TriangleMeshShape::Create(triangles, error);
        const auto shape = MeshColliderOf(baked, false)->CreateShape();
        CHECK(shape.get() == baked->physicsData->meshShape->GetShape());
    }
}

TEST_CASE("A storage system destroyed without Term leaves no handler behind")
{
    AssetDatabase engineDatabase{AssetDatabaseConfig{}};
    // The event is static and shared, so the count is compared with its value before the system
    // existed and not with 0.
    const size_t handlersBefore = AssetDatabase::onBeforeUnloaded.GetSubscribersCount();
    {
        // The inner scope ends without a call to Term, which leaves the unsubscribing to the
        // destructor.
        MeshColliderStorageSystem storage;
        REQUIRE(storage.Init());
    }
    CHECK(AssetDatabase::onBeforeUnloaded.GetSubscribersCount() == handlersBefore);
    // A handler left subscribed would clear the map of the destroyed system.
    AssetDatabase::onBeforeUnloaded.Invoke(&engineDatabase);
    MeshColliderStorageSystem next;
    // Init has not been called on the new system: construction alone makes it the current one,
    // which also requires the destroyed system to have given up that place.
    CHECK(MeshColliderStorageSystem::GetInternal() == &next);
}

TEST_CASE("Mesh shapes from raw data: 16- and 32-bit indices agree, bad data is refused")
{
    ScopedPhysics physics;
    ke::string error;
    MeshTriangles narrow, wide;
    REQUIRE(ExtractMeshTriangles(*MakeQuadMesh(1.0f, 2), narrow, error));
    REQUIRE(ExtractMeshTriangles(*MakeQuadMesh(1.0f, 4), wide, error));
    // The quads differ only in index size, so after extraction both must hold the same 32-bit
    // indices. The copies into std::vector are there for its element-wise comparison.
    CHECK(std::vector<uint32_t>(narrow.indices.begin(), narrow.indices.end()) ==
          std::vector<uint32_t>(wide.indices.begin(), wide.indices.end()));
    CHECK(std::vector<float>(narrow.vertices.begin(), narrow.vertices.end()) ==
          std::vector<float>(wide.vertices.begin(), wide.vertices.end()));
    CHECK(narrow.GetTriangleCount() == 2);

    struct Case
    {
        const char* what;
        tinystl::shared_ptr<Mesh> mesh;
    };
    // Each mesh breaks one rule: index 3 with three vertices; three points on a line plus a
    // triangle that repeats a vertex; no indices at all; a NaN coordinate.
    const std::vector<Case> bad = {
        {"index out of range", MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 3}, 2)},
        {"only degenerate triangles", MakeMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2, 0, 0, 1}, 4)},
        {"no triangle", MakeMesh({{0, 0, 0}}, {}, 2)},
        {"a position that is not a number", MakeMesh({{0, 0, 0}, {std::nanf(""), 0, 0}, {0, 0, 1}}, {0, 1, 2}, 2)},
    };
    for (const Case& c : bad)
    {
        INFO(c.what);
        CaptureSink sink;
        CHECK_FALSE(PhysicsSystem::CalcMeshPhysicsDataFromBuffer(c.mesh));
        // A refused mesh must keep its physics data empty, so that no half-made shape is picked up
        // later.
        CHECK_FALSE(c.mesh->physicsData);
        CHECK(sink.messages.size() == 1);
        CHECK(sink.messages[0].text.rfind("Failed to create mesh shape fixture", 0) == 0);
    }
    auto noPosition = MakeQuadMesh(1.0f, 2);
    // The buffers stay valid and only their description changes: with normals as the sole
    // attribute there is nothing to read positions from.
    noPosition->layout.begin().add(kgfx::Attrib::Normal, 3, kgfx::AttribType::Float).end();
    CHECK_FALSE(ExtractMeshTriangles(*noPosition, narrow, error));
    CHECK(error == "the vertex layout has no position");
}

TEST_CASE("A hull that cannot be made is logged, the same mesh still works as a triangle mesh")
{
    ScopedPhysics physics;
    ScopedStorage scoped;
    // A flat quad has no volume, so it cannot become a hull, yet its triangles are perfectly
    // usable. The failed hull must not spoil the mesh for the second request.
    const auto flat = MakeQuadMesh(1.0f, 2);
    CaptureSink sink;
    CHECK_FALSE(MeshColliderOf(flat, true)->CreateShape());
    CHECK(sink.Contains(LogLevel::Error, "Failed to create hull shape: all points lie in a plane"));
    CHECK(MeshColliderOf(flat, false)->CreateShape());
    auto broken = MakeCubeMesh();
    const float nan = std::nanf("");
    // Overwrites the second float of the first vertex with NaN. The copy goes through memcpy
    // because the vertex data is a raw buffer.
    memcpy(broken->rawVertices.data() + sizeof(float), &nan, sizeof(nan));
    CHECK_FALSE(MeshColliderOf(broken, true)->CreateShape());
    CHECK(sink.Contains(LogLevel::Error, "Failed to create hull shape: a vertex position is not finite"));

    // A body made of that collider alone has no body; a box next to it still makes one.
    auto scene = MakePhysicsScene();
    BodyDesc desc;
    desc.colliders = {MeshColliderOf(flat, true)};
    CHECK_FALSE(AddBody(*scene, desc)->HasBody());
    // The unusable hull stays in the list, so this shows that one failing collider does not cost
    // the body its others.
    desc.colliders.push_back(Box({1, 1, 1}));
    auto body = AddBody(*scene, desc);
    REQUIRE(body->HasBody());
    // With a single usable shape left, the body takes the box itself and no compound around it.
    CHECK(body->bodyShape->getShapeType() == BOX_SHAPE_PROXYTYPE);
}
