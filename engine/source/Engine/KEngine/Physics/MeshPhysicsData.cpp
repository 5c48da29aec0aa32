/*
 * Builds Bullet triangle-mesh shapes and extracts the plain position and index arrays they need
 * from a mesh's raw buffers. Extraction checks the buffer sizes before decoding and validates the
 * resulting indices. Creation validates again, drops degenerate triangles and then lets Bullet
 * read the arrays in place, so the arrays, the vertex array and the shape share one owner.
 */
#include "KEngine/Physics/MeshPhysicsData.h"

#include <string.h>
#include <btBulletCollisionCommon.h>
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Logging.h"

tinystl::shared_ptr<TriangleMeshShape> TriangleMeshShape::Create(MeshTriangles triangles, ke::string& error)
{
    if (!triangles.Validate(error))
        return {};
    // Must follow Validate, because the degenerate test looks up vertices by index without a range
    // check.
    triangles.DropDegenerateTriangles();
    if (triangles.indices.empty())
    {
        error = "no triangle with an area";
        return {};
    }

    tinystl::shared_ptr<TriangleMeshShape> result(new TriangleMeshShape());
    // The arrays move to their final home before Bullet sees them: btTriangleIndexVertexArray
    // keeps raw pointers, so these vectors must not be resized or replaced while the shape exists.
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
    // The shape refers to the vertex array, which refers to the triangle vectors, so they go in
    // that order; the vectors are members and are destroyed after this body.
    delete shape;
    delete vertexArray;
}

tinystl::shared_ptr<btCollisionShape> TriangleMeshShape::Share(const tinystl::shared_ptr<TriangleMeshShape>& owner)
{
    if (!owner)
        return {};
    tinystl::shared_ptr<TriangleMeshShape> keepAlive = owner;
    // The deleter does not free the Bullet shape; it only gives up its reference to the owner.
    // With the cache and two colliders holding on, the owner has three references, and clearing
    // the cache leaves two.
    return tinystl::shared_ptr<btCollisionShape>(owner->shape, [keepAlive](btCollisionShape*) mutable { keepAlive = {}; });
}

bool ExtractMeshPositions(const Mesh& mesh, ke::vector<float>& out, ke::string& error)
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
    const size_t vertexCount = mesh.rawVertices.size() / stride;
    out.resize(vertexCount * 3);
    for (size_t i = 0; i < vertexCount; ++i)
    {
        // Room for the four components the unpack call takes; only x, y and z are kept.
        float position[4];
        kgfx::vertexUnpack(position, kgfx::Attrib::Position, mesh.layout, mesh.rawVertices.data(), uint32_t(i));
        memcpy(&out[i * 3], position, 3 * sizeof(float));
    }
    return true;
}

bool ExtractMeshTriangles(const Mesh& mesh, MeshTriangles& out, ke::string& error)
{
    if (mesh.bytesPerIndex != 2 && mesh.bytesPerIndex != 4)
    {
        error = FormatString("unsupported index size %d", mesh.bytesPerIndex);
        return false;
    }
    // The size check above also keeps this division from being by zero. Twelve bytes of 2-byte
    // indices make 6 indices, or 2 triangles.
    const size_t indexCount = mesh.rawIndices.size() / size_t(mesh.bytesPerIndex);
    if (mesh.rawIndices.size() % size_t(mesh.bytesPerIndex) != 0 || indexCount % 3 != 0)
    {
        error = "the index data is not a whole number of triangles";
        return false;
    }
    if (!ExtractMeshPositions(mesh, out.vertices, error))
        return false;
    out.indices.resize(indexCount);
    for (size_t i = 0; i < indexCount; ++i)
    {
        uint32_t index = 0;
        if (mesh.bytesPerIndex == 2)
        {
            uint16_t narrow = 0;
            // Copied bytewise because the raw byte buffer promises no alignment for wider
            // integers.
            memcpy(&narrow, &mesh.rawIndices[i * 2], sizeof(narrow));
            index = narrow;
        }
        else
            memcpy(&index, &mesh.rawIndices[i * 4], sizeof(index));
        out.indices[i] = index;
    }
    return out.Validate(error);
}
