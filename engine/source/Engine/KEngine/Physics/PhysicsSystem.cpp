/*
 * Holds the engine-wide side of physics: it registers the physics types, installs the friction and
 * restitution rules in Bullet, keeps the shared settings and attaches triangle-mesh shapes to
 * meshes. Init must run before the layer look-ups can find anything, since they forward to the
 * settings it loads. The two mesh functions need no settings; both end in SetMeshShape, one from
 * baked records and the other from the mesh's own vertices and indices.
 */
#include "KEngine/Physics/PhysicsSystem.h"

#include <stdarg.h>
#include <stdio.h>
#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include "KEngine/BinaryBuffer.h"
#include "KEngine/DbgVars.h"
#include "KEngine/Logging.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Physics/MeshPhysicsData.h"
#include "KEngine/Physics/PhysicsLayers.h"
#include "KEngine/Physics/PhysicsSettings.h"
#include "KEngine/Physics/PhysicsWorld.h"
#include "KEngine/Physics/RemoveOnRenderUpdate.h"
#include "KEngine/Profiler.h"
#include "KEngine/Resources/Resources.h"

const ke::string PhysicsSystem::reservedLayerName("engineReservedLayerName");

static TypeRegistrator physicsInterpolationModeRegistrator(GetReflectedType<PhysicsInterpolationMode>());
static TypeRegistrator removeOnRenderUpdateRegistrator(RemoveOnRenderUpdate::TypeOf());
static TypeRegistrator physicsLayerRegistrator(PhysicsLayer::TypeOf());
static TypeRegistrator physicsSettingsRegistrator(PhysicsSettings::TypeOf());
static TypeRegistrator physicsWorldRegistrator(PhysicsWorld::TypeOf());
// Each scene's physics world queues its shapes' wireframe while it is set.
bool dbg_drawPhysShapes = false;
static DbgVarBool dbgVar_dbg_drawPhysShapes(&dbg_drawPhysShapes, "dbg_drawPhysShapes", "draw phys shapes", false);
static SystemRegistrator<PhysicsSystem> physicsSystemRegistrator("PhysicsSystem");

namespace
{
    // Material combining of the contact pair: geometric mean of the frictions, the larger
    // restitution.
    btScalar CombineFriction(const btCollisionObject* body0, const btCollisionObject* body1)
    {
        // Frictions 0.25 and 1 combine to 0.5; a friction of 0 on either body makes the contact
        // frictionless.
        return btSqrt(body0->getFriction() * body1->getFriction());
    }

    btScalar CombineRestitution(const btCollisionObject* body0, const btCollisionObject* body1)
    {
        // Restitutions 0.2 and 0.8 give 0.8, so one bouncy body is enough.
        return std::max(body0->getRestitution(), body1->getRestitution());
    }

    // The hooks found at Init, kept for the destructor to put back.
    CalculateCombinedCallback previousFrictionCallback = nullptr;
    CalculateCombinedCallback previousRestitutionCallback = nullptr;
}

PhysicsSystem::PhysicsSystem() = default;

PhysicsSystem::~PhysicsSystem()
{
    // Bullet's combining hooks are process-wide: the next engine life starts from Bullet's own.
    if (gCalculateCombinedFrictionCallback == &CombineFriction)
        gCalculateCombinedFrictionCallback = previousFrictionCallback;
    // Put back just while the hook is still the one from here; a hook installed by other code
    // since then stays.
    if (gCalculateCombinedRestitutionCallback == &CombineRestitution)
        gCalculateCombinedRestitutionCallback = previousRestitutionCallback;
}

bool PhysicsSystem::Init()
{
    // A second Init must not save CombineFriction as the previous hook, or the destructor would
    // have nothing else to restore.
    if (gCalculateCombinedFrictionCallback != &CombineFriction)
    {
        previousFrictionCallback = gCalculateCombinedFrictionCallback;
        previousRestitutionCallback = gCalculateCombinedRestitutionCallback;
        gCalculateCombinedFrictionCallback = &CombineFriction;
        gCalculateCombinedRestitutionCallback = &CombineRestitution;
    }

    if (Resources* resources = Resources::GetInternal())
        settings = tinystl::static_pointer_cast<PhysicsSettings>(resources->Load("settings.asset", PhysicsSettings::TypeOf()));
    // Default settings skip the callback: their runtime table stays empty.
    if (!settings)
        settings = tinystl::make_shared<PhysicsSettings>();
    return true;
}

void PhysicsSystem::Update()
{
    KPROFILE_SCOPE("PhysicsSystem::Update");
}

int PhysicsSystem::GetLayerIndex(ke::string_view layerName) const
{
    return settings ? settings->GetLayerIndex(layerName) : 0;
}

void PhysicsSystem::GetGroupAndMask(const ke::string& groupName, int& group, int& mask) const
{
    // Cleared first so that the caller gets 0 and 0 when there are no settings.
    group = 0;
    mask = 0;
    if (settings)
        settings->GetGroupAndMask(groupName, group, mask);
}

bool PhysicsSystem::IsStaticLayer(int layerIndex) const
{
    if (!settings)
        return false;
    // The index check must come first: it guards the vector access and logs a bad index.
    return settings->IsValidLayerIndex(layerIndex) && settings->runtimeLayers[size_t(layerIndex)].isStatic;
}

bool PhysicsSystem::IsLayerColisionEnabled(int layerIndexA, int layerIndexB) const
{
    if (!settings || !settings->IsValidLayerIndex(layerIndexA))
        return false;
    return MaskedLayerFilter(settings->runtimeLayers[size_t(layerIndexA)].mask).ShouldCollide(uint32_t(layerIndexB));
}

namespace
{
    // Takes the triangles by value so that callers can hand their buffers over. physicsData is
    // replaced after the shape exists, so a failed build leaves the mesh as it was.
    bool SetMeshShape(Mesh& mesh, MeshTriangles triangles)
    {
        ke::string error;
        tinystl::shared_ptr<TriangleMeshShape> shape = TriangleMeshShape::Create(static_cast<MeshTriangles&&>(triangles), error);
        if (!shape)
        {
            Log(LogLevel::Error, "Failed to create mesh shape %s: %s", mesh.name.c_str(), error.c_str());
            return false;
        }
        mesh.physicsData = tinystl::make_shared<MeshPhysicsData>();
        mesh.physicsData->meshShape = shape;
        return true;
    }
}

// After the header the block holds, per mesh in the order of meshes, a flag byte followed by a
// record when the flag is not 0. Records are matched to meshes by position alone, so each must be
// consumed even when its shape is of no use.
bool PhysicsSystem::DeserializeMeshPhysicsDataFromBuffer(ke::vector<tinystl::shared_ptr<Mesh>>& meshes, BinaryBuffer& buffer)
{
    KPROFILE_SCOPE("Creating JPH::MeshShape");
    ke::string error;
    if (!MeshShapeRecord::ReadBlockHeader(buffer, error))
    {
        Log(LogLevel::Error, "Failed to read the baked collision block: %s", error.c_str());
        return false;
    }
    for (size_t i = 0; i < meshes.size(); ++i)
    {
        uint8_t hasShape = 0;
        if (!buffer.Read(hasShape))
        {
            Log(LogLevel::Error, "Failed to read the baked collision block: it ends before mesh %d", int(i));
            return false;
        }
        if (hasShape == 0)
            continue;

        MeshTriangles triangles;
        bool bufferBroken = false;
        const char* meshName = meshes[i] ? meshes[i]->name.c_str() : "?";
        if (!MeshShapeRecord::Read(buffer, triangles, error, bufferBroken))
        {
            Log(LogLevel::Error, "Failed to create mesh shape %s: %s", meshName, error.c_str());
            // A broken buffer leaves no known place to go on from, so reading ends. An unusable
            // record in an intact buffer costs just that mesh its shape.
            if (bufferBroken)
                return false;
            continue;
        }
        // For a null mesh the record was read to move the cursor, and its triangles are dropped. A
        // shape that fails to build is logged and does not change the result.
        if (meshes[i])
            SetMeshShape(*meshes[i], static_cast<MeshTriangles&&>(triangles));
    }
    return true;
}

bool PhysicsSystem::CalcMeshPhysicsDataFromBuffer(const tinystl::shared_ptr<Mesh>& mesh)
{
    if (!mesh)
        return false;
    KPROFILE_SCOPE("Filling in MeshShapeSettings");
    MeshTriangles triangles;
    ke::string error;
    if (!ExtractMeshTriangles(*mesh, triangles, error))
    {
        Log(LogLevel::Error, "Failed to create mesh shape %s: %s", mesh->name.c_str(), error.c_str());
        return false;
    }
    return SetMeshShape(*mesh, static_cast<MeshTriangles&&>(triangles));
}
