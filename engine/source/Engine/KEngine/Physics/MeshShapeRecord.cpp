/*
 * Serializes collision triangles to a length-prefixed binary record and reads them back, with the
 * checks that make the arrays usable as indices and positions. Write and Read must agree field by
 * field, and a layout change needs a new version number. Read first lifts the whole record out of
 * the outer buffer, then parses the copy, so a rejected record still leaves the cursor at the next
 * one. The same triangle checks serve shape creation and mesh extraction.
 */
#include "KEngine/Physics/MeshShapeRecord.h"

#include <math.h>
#include <string.h>
#include "KEngine/BinaryBuffer.h"
#include "KEngine/Logging.h"

namespace
{
    // Twice a triangle's area, squared, below which it counts as degenerate.
    constexpr float kMinDoubleAreaSquared = 1e-12f;
    // The version and kind bytes, which the length prefix counts; the prefix does not count
    // itself.
    constexpr uint32_t kRecordHeaderBytes = 2;

    bool IsDegenerate(const MeshTriangles& mesh, size_t first)
    {
        const uint32_t a = mesh.indices[first], b = mesh.indices[first + 1], c = mesh.indices[first + 2];
        if (a == b || b == c || a == c)
            return true;
        const float* pa = &mesh.vertices[size_t(a) * 3];
        const float* pb = &mesh.vertices[size_t(b) * 3];
        const float* pc = &mesh.vertices[size_t(c) * 3];
        const float u[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
        const float v[3] = {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
        const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        // Compares squared values to avoid a square root. Perpendicular edges of 0.01 and 0.00001
        // give a cross product of 1e-7, squared 1e-14, so the triangle is dropped; two edges of
        // 0.01 give 1e-8 and it stays.
        return n[0] * n[0] + n[1] * n[1] + n[2] * n[2] < kMinDoubleAreaSquared;
    }

    // Writes the value's in-memory bytes, so the byte order is that of the writing machine.
    template <typename T>
    void WriteValue(BinaryBuffer& buffer, const T& value)
    {
        buffer.Write(reinterpret_cast<const uint8_t*>(&value), sizeof(T));
    }

    // Reads `count` values of T when that many bytes remain; the count is untrusted.
    template <typename T>
    bool ReadArray(BinaryBuffer& buffer, uint64_t count, ke::vector<T>& out)
    {
        // Dividing the remaining bytes, rather than multiplying the count, cannot overflow, and
        // the test comes before the resize so that a huge count never triggers an allocation.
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
        // Compacts in place: kept never passes first, and memmove accepts source and destination
        // being the same. If the second of three triangles is dropped, the third moves from index
        // 6 to 3 and the array ends with 6 entries. Vertices stay, so the surviving indices keep
        // their meaning.
        memmove(&indices[kept], &indices[first], 3 * sizeof(uint32_t));
        kept += 3;
    }
    indices.resize(kept);
}

bool MeshTriangles::Validate(ke::string& error) const
{
    if (vertices.size() % 3 != 0 || indices.size() % 3 != 0)
    {
        error = "the vertex or index count is not a multiple of 3";
        return false;
    }
    for (float coordinate : vertices)
    {
        if (!isfinite(coordinate))
        {
            error = "a vertex position is not finite";
            return false;
        }
    }
    // With no vertices any index fails. An empty index array passes, which lets the hull code
    // validate a bare point cloud.
    const uint32_t vertexCount = GetVertexCount();
    for (uint32_t index : indices)
    {
        if (index >= vertexCount)
        {
            error = FormatString("index %u is out of range (%u vertices)", index, vertexCount);
            return false;
        }
    }
    return true;
}

void MeshShapeRecord::WriteBlockHeader(BinaryBuffer& buffer)
{
    WriteValue(buffer, kBlockMagic);
    WriteValue(buffer, kBlockVersion);
}

bool MeshShapeRecord::ReadBlockHeader(BinaryBuffer& buffer, ke::string& error)
{
    uint32_t magic = 0;
    uint8_t version = 0;
    if (!buffer.Read(magic) || !buffer.Read(version) || magic != kBlockMagic)
    {
        error = "the block does not start with its header";
        return false;
    }
    if (version != kBlockVersion)
    {
        error = FormatString("unsupported block version %u", unsigned(version));
        return false;
    }
    return true;
}

void MeshShapeRecord::Write(BinaryBuffer& buffer, const MeshTriangles& triangles)
{
    const uint32_t vertexCount = triangles.GetVertexCount();
    const uint32_t triangleCount = triangles.GetTriangleCount();
    // Four vertices and two triangles give 2 + 4 + 48 + 4 + 24 = 82, so the record takes 86 bytes
    // with its prefix.
    const uint32_t length = kRecordHeaderBytes + 4 + vertexCount * 12 + 4 + triangleCount * 12;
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
        // Without a usable length the next record cannot be found, so the caller has to stop
        // reading the block; the failures below concern this record alone.
        bufferBroken = true;
        return false;
    }
    // The record is read from its own bytes, so a bad record never moves the cursor elsewhere.
    ke::vector<uint8_t> bytes(length);
    if (length > 0)
        buffer.Read(bytes.data(), length);
    BinaryBuffer record(static_cast<ke::vector<uint8_t>&&>(bytes));

    uint8_t version = 0, kind = 0;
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
    uint32_t vertexCount = 0, triangleCount = 0;
    // The counts are widened before the multiplication so that it cannot wrap. In the 82-byte
    // record, 28 bytes remain after the vertices, the triangle count takes 4 and the six indices
    // the last 24. On failure out may already be partly filled.
    if (!record.Read(vertexCount) || !ReadArray(record, uint64_t(vertexCount) * 3, out.vertices) ||
        !record.Read(triangleCount) || !ReadArray(record, uint64_t(triangleCount) * 3, out.indices))
    {
        error = "the shape record is shorter than its counts";
        return false;
    }
    // Leftover bytes mean that the counts and the length prefix disagree, so the record is refused
    // even though its arrays were read.
    if (record.GetSizeToReadLeft() != 0)
    {
        error = "the shape record is longer than its counts";
        return false;
    }
    return out.Validate(error);
}
