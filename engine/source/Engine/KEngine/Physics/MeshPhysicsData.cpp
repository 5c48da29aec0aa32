#include "KEngine/Physics/MeshPhysicsData.h"

#include <string.h>
#include <btBulletCollisionCommon.h>
#include "KEngine/BinaryBuffer.h"
#include "KEngine/Mesh.h"
#include "KEngine/Logging.h"

namespace
{
    // A triangle of (near) zero area: twice its area squared below this.
    constexpr float kMinDoubleAreaSquared = 1e-12f;

    bool IsDegenerate(const MeshTriangles& mesh, size_t first)
    {
        const uint32_t a = mesh.indices[first], b = mesh.indices[first + 1], c = mesh.indices[first + 2];
        if (a == b || b == c || a == c)
            return true;
        const ke::Vector3 pa(&mesh.vertices[size_t(a) * 3]);
        const ke::Vector3 pb(&mesh.vertices[size_t(b) * 3]);
        const ke::Vector3 pc(&mesh.vertices[size_t(c) * 3]);
        return ke::Vector3::CrossProduct(pb - pa, pc - pa).LengthSquared() < kMinDoubleAreaSquared;
    }

    template <typename T>
    void WriteValue(BinaryBuffer& buffer, const T& value)
    {
        buffer.Write(reinterpret_cast<const uint8_t*>(&value), sizeof(T));
    }

    // Reads `count` values of T when that many bytes remain; the count is untrusted.
    template <typename T>
    bool ReadArray(BinaryBuffer& buffer, uint64_t count, ke::vector<T>& out)
    {
        if (count > buffer.GetSizeToReadLeft() / sizeof(T))
            return false;
        out.resize(size_t(count));
        return count == 0 || buffer.Read(reinterpret_cast<uint8_t*>(out.data()), size_t(count) * sizeof(T));
    }
}

void MeshTriangles::DropDegenerateTriangles()
{
    size_t kept = 0;
    for (size_t first = 0; first + 2 < indices.size(); first += 3)
    {
        if (IsDegenerate(*this, first))
            continue;
        memmove(&indices[kept], &indices[first], 3 * sizeof(uint32_t));
        kept += 3;
    }
    indices.resize(kept);
}

tinystl::shared_ptr<TriangleMeshShape> TriangleMeshShape::Create(MeshTriangles triangles, ke::string& error)
{
    if (triangles.vertices.size() % 3 != 0 || triangles.indices.size() % 3 != 0)
    {
        error = "the vertex or index count is not a multiple of 3";
        return {};
    }
    const uint32_t vertexCount = triangles.GetVertexCount();
    for (uint32_t index : triangles.indices)
    {
        if (index >= vertexCount)
        {
            error = FormatString("index %u is out of range (%u vertices)", index, vertexCount);
            return {};
        }
    }
    triangles.DropDegenerateTriangles();
    if (triangles.indices.empty())
    {
        error = "no triangle with an area";
        return {};
    }

    tinystl::shared_ptr<TriangleMeshShape> result(new TriangleMeshShape());
    result->triangles = static_cast<MeshTriangles&&>(triangles);
    MeshTriangles& owned = result->triangles;
    result->vertexArray = new btTriangleIndexVertexArray(int(owned.GetTriangleCount()), reinterpret_cast<int*>(owned.indices.data()),
                                                         int(3 * sizeof(uint32_t)), int(owned.GetVertexCount()),
                                                         owned.vertices.data(), int(3 * sizeof(float)));
    result->shape = new btBvhTriangleMeshShape(result->vertexArray, true);
    return result;
}

TriangleMeshShape::~TriangleMeshShape()
{
    delete shape;
    delete vertexArray;
}

tinystl::shared_ptr<btCollisionShape> TriangleMeshShape::Share(const tinystl::shared_ptr<TriangleMeshShape>& owner)
{
    if (!owner)
        return {};
    tinystl::shared_ptr<TriangleMeshShape> keepAlive = owner;
    return tinystl::shared_ptr<btCollisionShape>(owner->shape, [keepAlive](btCollisionShape*) mutable { keepAlive = {}; });
}

void MeshShapeRecord::Write(BinaryBuffer& buffer, const MeshTriangles& triangles)
{
    const uint32_t vertexCount = triangles.GetVertexCount();
    const uint32_t triangleCount = triangles.GetTriangleCount();
    const uint32_t length = uint32_t(2 + 4 + vertexCount * 12 + 4 + triangleCount * 12);
    WriteValue(buffer, length);
    WriteValue(buffer, kVersion);
    WriteValue(buffer, kKindTriangleMesh);
    WriteValue(buffer, vertexCount);
    buffer.Write(reinterpret_cast<const uint8_t*>(triangles.vertices.data()), size_t(vertexCount) * 12);
    WriteValue(buffer, triangleCount);
    buffer.Write(reinterpret_cast<const uint8_t*>(triangles.indices.data()), size_t(triangleCount) * 12);
}

bool MeshShapeRecord::Read(BinaryBuffer& buffer, MeshTriangles& out, ke::string& error, bool& bufferBroken)
{
    bufferBroken = false;
    uint32_t length = 0;
    if (!buffer.Read(length) || length > buffer.GetSizeToReadLeft())
    {
        error = "the shape record runs past the end of the data";
        bufferBroken = true;
        return false;
    }
    // The record is read from its own bytes, so a bad record never moves the cursor elsewhere.
    ke::vector<uint8_t> bytes(length);
    if (length > 0)
        buffer.Read(bytes.data(), length);
    BinaryBuffer record(static_cast<ke::vector<uint8_t>&&>(bytes));

    uint8_t version = 0, kind = 0;
    uint32_t vertexCount = 0, triangleCount = 0;
    if (!record.Read(version) || !record.Read(kind))
    {
        error = "the shape record is too short";
        return false;
    }
    if (version != kVersion || kind != kKindTriangleMesh)
    {
        error = FormatString("unsupported shape record (version %u, kind %u)", unsigned(version), unsigned(kind));
        return false;
    }
    if (!record.Read(vertexCount) || !ReadArray(record, uint64_t(vertexCount) * 3, out.vertices) ||
        !record.Read(triangleCount) || !ReadArray(record, uint64_t(triangleCount) * 3, out.indices))
    {
        error = "the shape record is shorter than its counts";
        return false;
    }
    if (record.GetSizeToReadLeft() != 0)
    {
        error = "the shape record is longer than its counts";
        return false;
    }
    return true;
}

bool ExtractMeshTriangles(const Mesh& mesh, MeshTriangles& out, ke::string& error)
{
    const uint16_t stride = mesh.layout.getStride();
    if (!mesh.layout.has(kgfx::Attrib::Position) || stride == 0)
    {
        error = "the vertex layout has no position";
        return false;
    }
    if (mesh.rawVertices.size() % stride != 0)
    {
        error = "the vertex data is not a whole number of vertices";
        return false;
    }
    if (mesh.bytesPerIndex != 2 && mesh.bytesPerIndex != 4)
    {
        error = FormatString("unsupported index size %d", mesh.bytesPerIndex);
        return false;
    }
    const size_t vertexCount = mesh.rawVertices.size() / stride;
    const size_t indexCount = mesh.rawIndices.size() / size_t(mesh.bytesPerIndex);
    if (mesh.rawIndices.size() % size_t(mesh.bytesPerIndex) != 0 || indexCount % 3 != 0)
    {
        error = "the index data is not a whole number of triangles";
        return false;
    }

    out.vertices.resize(vertexCount * 3);
    for (size_t i = 0; i < vertexCount; ++i)
    {
        float position[4];
        kgfx::vertexUnpack(position, kgfx::Attrib::Position, mesh.layout, mesh.rawVertices.data(), uint32_t(i));
        memcpy(&out.vertices[i * 3], position, 3 * sizeof(float));
    }
    out.indices.resize(indexCount);
    for (size_t i = 0; i < indexCount; ++i)
    {
        uint32_t index = 0;
        if (mesh.bytesPerIndex == 2)
        {
            uint16_t narrow = 0;
            memcpy(&narrow, &mesh.rawIndices[i * 2], sizeof(narrow));
            index = narrow;
        }
        else
            memcpy(&index, &mesh.rawIndices[i * 4], sizeof(index));
        if (index >= vertexCount)
        {
            error = FormatString("index %u is out of range (%u vertices)", index, unsigned(vertexCount));
            return false;
        }
        out.indices[i] = index;
    }
    return true;
}
