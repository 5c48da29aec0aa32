/*
 * Turns a mesh asset into a Bullet collision shape and registers the component with reflection.
 * CreateShape has two paths: a convex collider gets a hull of its own, built from vertex positions
 * once they prove finite and span a volume, while a non-convex one gets a pointer into a triangle
 * shape shared through the storage system. Both paths signal failure with an empty pointer, so
 * callers must test the result.
 */
#include "KEngine/Physics/MeshCollider.h"

#include <btBulletCollisionCommon.h>
#include "KEngine/Logging.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Physics/MeshColliderStorageSystem.h"
#include "KEngine/Physics/MeshPhysicsData.h"
#include "KEngine/Profiler.h"

ReflectedTypeBase* MeshCollider::TypeOf()
{
    // Constant-initialized to null, so it is ready when the registrator below calls TypeOf during
    // static initialization.
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<MeshCollider>(staticType, "MeshCollider", [](ReflectedTypeBase* type) {
        ReflectUtils::SetParentType<MeshCollider, Collider>(type);
        type->AddAttribute<ComponentAttribute>(false, false);
        ReflectUtils::AddVar(type, "mesh", &MeshCollider::mesh);
        ReflectUtils::AddVar(type, "isConvex", &MeshCollider::isConvex);
    });
}

static TypeRegistrator meshColliderRegistrator(MeshCollider::TypeOf());

namespace
{
    // Distances below this count as zero when testing that the points span a volume.
    constexpr float kHullTolerance = 1e-4f;
    // Bullet's collision margin lies outside a hull's points: kept small so the hull keeps its size.
    constexpr float kHullMargin = 0.01f;

    int FarthestFrom(const btAlignedObjectArray<btVector3>& points, const btVector3& origin)
    {
        int best = 0;
        for (int i = 1; i < points.size(); ++i)
        {
            if (points[i].distance2(origin) > points[best].distance2(origin))
                best = i;
        }
        return best;
    }

    // Empty when the points span a volume; otherwise why they cannot make a hull.
    const char* HullProblem(const btAlignedObjectArray<btVector3>& points)
    {
        if (points.size() < 4)
            return "fewer than 4 points";
        // Two farthest-point passes give a long baseline: it is at least half the largest distance
        // between any two points, which keeps the line and plane tests below from resting on two
        // nearly equal points.
        const btVector3 a = points[FarthestFrom(points, points[0])];
        const btVector3 b = points[FarthestFrom(points, a)];
        const btVector3 axis = b - a;
        if (axis.length() < kHullTolerance)
            return "all points coincide";
        int c = 0;
        btScalar bestLine = 0;
        for (int i = 0; i < points.size(); ++i)
        {
            // The cross product's length is the area of a parallelogram on the axis, so dividing
            // by the axis length leaves the distance to the line. With a at the origin, axis
            // (2,0,0) and point (1,3,0), that is 6 / 2 = 3.
            const btScalar lineDistance = (points[i] - a).cross(axis).length() / axis.length();
            if (lineDistance > bestLine)
            {
                bestLine = lineDistance;
                c = i;
            }
        }
        if (bestLine < kHullTolerance)
            return "all points lie on a line";
        // Needs the line test first: with every point on the axis the cross product would be near
        // zero and could not be normalized. Unit length makes the dot product below a distance
        // that can be compared with kHullTolerance.
        const btVector3 normal = axis.cross(points[c] - a).normalized();
        for (int i = 0; i < points.size(); ++i)
        {
            if (btFabs(normal.dot(points[i] - a)) >= kHullTolerance)
                return nullptr;
        }
        return "all points lie in a plane";
    }

    tinystl::shared_ptr<btCollisionShape> CreateHull(const Mesh& mesh)
    {
        // A point cloud without triangles, validated as triangle data is.
        MeshTriangles cloud;
        ke::string error;
        if (!ExtractMeshPositions(mesh, cloud.vertices, error) || !cloud.Validate(error))
        {
            Log(LogLevel::Error, "Failed to create hull shape: %s", error.c_str());
            return {};
        }
        const ke::vector<float>& positions = cloud.vertices;
        btAlignedObjectArray<btVector3> points;
        points.reserve(int(positions.size() / 3));
        for (size_t i = 0; i + 2 < positions.size(); i += 3)
            points.push_back(btVector3(positions[i], positions[i + 1], positions[i + 2]));
        if (const char* problem = HullProblem(points))
        {
            Log(LogLevel::Error, "Failed to create hull shape: %s", problem);
            return {};
        }
        // HullProblem has ruled out an empty array, so points[0] exists. The stride is that of
        // btVector3, which carries a fourth float after x, y and z. Bullet copies the points, so
        // the local array may go away.
        btConvexHullShape* hull = new btConvexHullShape(&points[0].x(), int(points.size()), sizeof(btVector3));
        hull->setMargin(kHullMargin);
        hull->optimizeConvexHull();
        // Comes last because the cached bounding box depends on both the margin and the points,
        // and optimizeConvexHull replaces the points with the hull's own vertices.
        hull->recalcLocalAabb();
        return tinystl::shared_ptr<btCollisionShape>(hull);
    }
}

tinystl::shared_ptr<btCollisionShape> MeshCollider::CreateShape() const
{
    KPROFILE_SCOPE("MeshCollider::CreateShape");
    if (!mesh || !AreSizesUsable(isConvex ? "hull" : "mesh", {}))
        return {};
    if (isConvex)
        return CreateHull(*mesh);
    MeshColliderStorageSystem* storage = MeshColliderStorageSystem::GetInternal();
    // Without a storage system the shape is still made, but no entry is recorded for it. An empty
    // result passes through Share as an empty pointer.
    const tinystl::shared_ptr<TriangleMeshShape> shape = storage ? storage->GetStored(mesh) : MeshColliderStorageSystem::Create(mesh);
    return TriangleMeshShape::Share(shape);
}
