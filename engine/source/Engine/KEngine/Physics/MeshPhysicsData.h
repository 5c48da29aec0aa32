#pragma once
// The collision data of one mesh: its triangle-mesh shape with the vertex and index arrays the
// shape reads. The baked form in mesh cache files is a length-prefixed record (see
// MeshShapeRecord); the engine and the converter read and write it with the same code.

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

class btBvhTriangleMeshShape;
class btCollisionShape;
class btTriangleIndexVertexArray;
class BinaryBuffer;
class Mesh;

// Triangles of a mesh as the collision shape stores them.
struct MeshTriangles
{
    ke::vector<float> vertices;    // x, y, z per vertex
    ke::vector<uint32_t> indices;  // three per triangle, each below the vertex count

    uint32_t GetVertexCount() const { return uint32_t(vertices.size() / 3); }
    uint32_t GetTriangleCount() const { return uint32_t(indices.size() / 3); }
    // Drops triangles with a repeated index or a zero area.
    void DropDegenerateTriangles();
};

// A triangle-mesh shape that owns its triangle arrays.
class TriangleMeshShape
{
public:
    // Empty when there is no triangle left or an index is out of range; `error` says why.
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

// The baked shape record: u32 byte length of the rest, u8 version, u8 kind (1 = triangle mesh),
// u32 vertex count, float x3 per vertex, u32 triangle count, u32 x3 per triangle.
namespace MeshShapeRecord
{
    constexpr uint8_t kVersion = 1;
    constexpr uint8_t kKindTriangleMesh = 1;

    void Write(BinaryBuffer& buffer, const MeshTriangles& triangles);
    // Reads one record; on a record it cannot use, false with `error` set and the cursor after
    // the record (when its length is readable). `bufferBroken` is set when the length itself
    // runs past the data.
    bool Read(BinaryBuffer& buffer, MeshTriangles& out, ke::string& error, bool& bufferBroken);
}

// The triangles of a mesh's raw vertex and index data; false with `error` set when the layout has
// no position, the vertex bytes are not whole vertices, the index size is not 2 or 4, or an index
// is out of range.
bool ExtractMeshTriangles(const Mesh& mesh, MeshTriangles& out, ke::string& error);
