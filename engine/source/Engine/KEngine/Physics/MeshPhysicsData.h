#pragma once
// The collision data of one mesh: its triangle-mesh shape with the vertex and index arrays the
// shape reads. Its baked form in mesh cache files is in MeshShapeRecord.h.

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include "KEngine/Physics/MeshShapeRecord.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

class btBvhTriangleMeshShape;
class btCollisionShape;
class btTriangleIndexVertexArray;
class Mesh;

// A triangle-mesh shape that owns its triangle arrays.
class TriangleMeshShape
{
public:
    // Empty when the triangles do not validate or none is left; `error` says why.
    static tinystl::shared_ptr<TriangleMeshShape> Create(MeshTriangles triangles, ke::string& error);
    ~TriangleMeshShape();
    TriangleMeshShape(const TriangleMeshShape&) = delete;
    TriangleMeshShape& operator=(const TriangleMeshShape&) = delete;

    btBvhTriangleMeshShape* GetShape() const { return shape; }
    // The Bullet shape of `owner`, keeping `owner` alive while the pointer lives.
    static tinystl::shared_ptr<btCollisionShape> Share(const tinystl::shared_ptr<TriangleMeshShape>& owner);
    const MeshTriangles& GetTriangles() const { return triangles; }

private:
    TriangleMeshShape() = default;

    MeshTriangles triangles;
    btTriangleIndexVertexArray* vertexArray = nullptr;
    btBvhTriangleMeshShape* shape = nullptr;
};

class MeshPhysicsData
{
public:
    tinystl::shared_ptr<TriangleMeshShape> meshShape;
};

// The positions (x, y, z per vertex) of a mesh's raw vertices; false with `error` set when the
// layout has no position or the bytes are not whole vertices.
bool ExtractMeshPositions(const Mesh& mesh, ke::vector<float>& out, ke::string& error);
// The triangles of a mesh's raw vertex and index data; false with `error` set when the positions
// cannot be read or are not finite, the index size is not 2 or 4, or an index is out of range.
bool ExtractMeshTriangles(const Mesh& mesh, MeshTriangles& out, ke::string& error);
