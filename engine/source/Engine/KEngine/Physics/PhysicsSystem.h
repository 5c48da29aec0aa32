#pragma once
// The engine-wide physics system: loads the shared settings, answers layer look-ups and builds and
// restores mesh collision shapes. It has no per-frame work; each scene steps its own PhysicsWorld.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/System.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"
#include "KEngine/Types/Vector.h"

class BinaryBuffer;
class Mesh;
class PhysicsSettings;

class PhysicsSystem : public System<PhysicsSystem>
{
public:
    static const ke::string reservedLayerName;  // "engineReservedLayerName"

    tinystl::shared_ptr<PhysicsSettings> settings;

    PhysicsSystem();
    ~PhysicsSystem() override;

    // Loads "settings.asset" from the resources; default settings when it has none. Returns true.
    bool Init() override;
    void Update() override;
    void Term() override {}
    PriorityInfo GetPriorityInfo() const override { return PriorityInfo{PriorityInfo::PHYSICS_SYSTEM}; }

    int GetLayerIndex(ke::string_view layerName) const;
    void GetGroupAndMask(const ke::string& groupName, int& group, int& mask) const;
    bool IsStaticLayer(int layerIndex) const;
    bool IsLayerColisionEnabled(int layerIndexA, int layerIndexB) const;

    // Reads the baked collision block of a mesh file (MeshShapeRecord.h) into the meshes'
    // physicsData, leaving the cursor after the block. A record that cannot be used is logged and
    // skipped; a block that cannot be walked is logged and gives false.
    static bool DeserializeMeshPhysicsDataFromBuffer(ke::vector<tinystl::shared_ptr<Mesh>>& meshes, BinaryBuffer& buffer);
    // Builds the mesh's triangle-mesh shape from its raw vertices and indices into physicsData.
    // False (logged "Failed to create mesh shape %s") when the data cannot make a shape.
    static bool CalcMeshPhysicsDataFromBuffer(const tinystl::shared_ptr<Mesh>& mesh);
};
