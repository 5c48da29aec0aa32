#pragma once
// The baked collision block of mesh cache files, written by the converter and read by the engine
// with this same code. Layout: u32 magic "KPHY", u8 block version, then per mesh in mesh order a
// u8 flag and, when it is set, one shape record: u32 byte length of the rest of the record, u8
// record version, u8 kind (1 = triangle mesh), u32 vertex count, float x3 per vertex, u32 triangle
// count, u32 x3 per triangle. The length prefix lets a reader skip a record it cannot use.

#include <stdint.h>
#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

class BinaryBuffer;

// Triangles of a mesh as the collision shape stores them.
struct MeshTriangles
{
    ke::vector<float> vertices;    // x, y, z per vertex
    ke::vector<uint32_t> indices;  // three per triangle

    uint32_t GetVertexCount() const { return uint32_t(vertices.size() / 3); }
    uint32_t GetTriangleCount() const { return uint32_t(indices.size() / 3); }
    // Drops triangles with a repeated index or a zero area; indices must be in range.
    void DropDegenerateTriangles();
    // False with `error` set when the arrays are not whole vertices and triangles, a position is
    // not finite or an index is out of range.
    bool Validate(ke::string& error) const;
};

namespace MeshShapeRecord
{
    constexpr uint32_t kBlockMagic = 0x5948504Bu;  // "KPHY"
    constexpr uint8_t kBlockVersion = 1;
    constexpr uint8_t kVersion = 1;
    constexpr uint8_t kKindTriangleMesh = 1;

    void WriteBlockHeader(BinaryBuffer& buffer);
    // False with `error` set when the block does not start with our magic and version.
    bool ReadBlockHeader(BinaryBuffer& buffer, ke::string& error);

    void Write(BinaryBuffer& buffer, const MeshTriangles& triangles);
    // Reads one record. On a record it cannot use: false with `error` set and the cursor after
    // the record, or, when the length itself runs past the data, `bufferBroken` set as well.
    bool Read(BinaryBuffer& buffer, MeshTriangles& out, ke::string& error, bool& bufferBroken);
}
