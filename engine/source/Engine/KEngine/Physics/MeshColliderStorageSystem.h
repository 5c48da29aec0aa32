#pragma once
// One triangle-mesh shape per mesh object, shared by every mesh collider of that mesh until the
// engine's asset database unloads its assets. Keyed by the mesh's address: a mesh loaded again is
// a new entry. A mesh for which no shape could be made stays recorded with an empty shape.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/GameEvent.h"
#include "KEngine/System.h"
#include "KEngine/Types/SharedPtrHash.h"
#include "KEngine/Types/UnorderedMap.h"

class Mesh;
class TriangleMeshShape;

class MeshColliderStorageSystem : public System<MeshColliderStorageSystem>
{
public:
    struct StoredMesh
    {
        tinystl::shared_ptr<TriangleMeshShape> shape;
    };

    GameEventHandle unloadHandle;
    ke::unordered_map<tinystl::shared_ptr<Mesh>, StoredMesh> meshes;

    ~MeshColliderStorageSystem() override;

    // Subscribes to the asset database's unload event. Returns true.
    bool Init() override;
    void Term() override;

    // The cached shape of `mesh`; on a miss AddNew.
    tinystl::shared_ptr<TriangleMeshShape> GetStored(const tinystl::shared_ptr<Mesh>& mesh);
    // The mesh's baked shape when it has one, else a new one; stored for `mesh` either way.
    tinystl::shared_ptr<TriangleMeshShape> AddNew(const tinystl::shared_ptr<Mesh>& mesh);
    // Builds the mesh's physics data when it has none; its shape, or empty.
    static tinystl::shared_ptr<TriangleMeshShape> Create(const tinystl::shared_ptr<Mesh>& mesh);
};
