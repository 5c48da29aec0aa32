/*
 * Caches triangle-mesh shapes so that colliders of one mesh share a single shape. A lookup that
 * misses takes the shape already in the mesh's physics data or has the physics system build it,
 * then records the outcome. The cache empties when the engine's own asset database unloads or the
 * system terminates.
 */
#include "KEngine/Physics/MeshColliderStorageSystem.h"

#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Physics/MeshPhysicsData.h"
#include "KEngine/Physics/PhysicsSystem.h"

static SystemRegistrator<MeshColliderStorageSystem> meshColliderStorageSystemRegistrator("MeshColliderStorageSystem");

MeshColliderStorageSystem::~MeshColliderStorageSystem()
{
    // The unload event is static: a handler left behind would reach a destroyed system.
    AssetDatabase::onBeforeUnloaded.Unsubscribe(unloadHandle);
}

bool MeshColliderStorageSystem::Init()
{
    unloadHandle = AssetDatabase::onBeforeUnloaded.Subscribe([this](AssetDatabase* database) {
        // Unloading some other database leaves the cache alone. Clearing drops only this system's
        // references: a shape handed out through TriangleMeshShape::Share lives on until its last
        // user lets go.
        if (database && database == AssetDatabase::GetInternal())
            meshes.clear();
    });
    return true;
}

void MeshColliderStorageSystem::Term()
{
    AssetDatabase::onBeforeUnloaded.Unsubscribe(unloadHandle);
    // Reset so that the destructor, which unsubscribes again, does not present the old handle a
    // second time.
    unloadHandle = GameEventHandle{};
    meshes.clear();
}

tinystl::shared_ptr<TriangleMeshShape> MeshColliderStorageSystem::GetStored(const tinystl::shared_ptr<Mesh>& mesh)
{
    auto found = meshes.find(mesh);
    if (found != meshes.end())
        return found->second.shape;
    return AddNew(mesh);
}

tinystl::shared_ptr<TriangleMeshShape> MeshColliderStorageSystem::AddNew(const tinystl::shared_ptr<Mesh>& mesh)
{
    tinystl::shared_ptr<TriangleMeshShape> shape;
    if (mesh && mesh->physicsData && mesh->physicsData->meshShape)
        shape = mesh->physicsData->meshShape;
    else
        shape = Create(mesh);
    // Stored even when empty, so a mesh that failed is not built again on each request. The key is
    // a shared pointer and keeps the mesh alive, so its address cannot be reused by another mesh
    // while the entry exists.
    meshes[mesh] = StoredMesh{shape};
    return shape;
}

tinystl::shared_ptr<TriangleMeshShape> MeshColliderStorageSystem::Create(const tinystl::shared_ptr<Mesh>& mesh)
{
    if (!mesh)
        return {};
    if (!mesh->physicsData)
    {
        if (PhysicsSystem* physics = PhysicsSystem::GetInternal())
            physics->CalcMeshPhysicsDataFromBuffer(mesh);
    }
    return mesh->physicsData ? mesh->physicsData->meshShape : tinystl::shared_ptr<TriangleMeshShape>();
}
