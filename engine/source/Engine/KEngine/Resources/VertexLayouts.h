#pragma once
// The vertex layouts of meshes and the conversion between layouts.
//
// A mesh has two layouts: the stored one (CreateLayout(false, ...)), which
// describes its CPU vertices and the vertex stream of the converted file, and
// the runtime one (CreateLayout(true, ...)) of its GPU vertex buffer.
// Attributes, packed in this order without padding: position (4), normal (4),
// tangent (4), UV set 0 (2), UV set 1 (2, with lightmap UVs), bone indices (4)
// and bone weights (4, with bones). Positions and UVs are half floats, except
// in a stored layout on a GPU without half-float attributes, where they are
// 32-bit floats; the other attributes are four bytes each.

#include <stdint.h>
#include <kgfx/kgfx.h>
#include "KEngine/System.h"
#include "KEngine/Types/Vector.h"

kgfx::VertexLayout CreateLayout(bool isCurrentPlatform, bool hasBones, bool hasLightCoord);

// The uncompressed vertex record described by VertexLayoutSystem::rawBufferLayout (72 bytes).
struct RawVertexData
{
    static constexpr int bonesPerVertex = 4;

    float pos[3];
    float normal[3];
    float tangent[3];
    float uv[2];
    float lightmapUv[2];
    float boneWeights[bonesPerVertex];
    uint8_t boneIndices[bonesPerVertex];
};
static_assert(sizeof(RawVertexData) == 72, "RawVertexData is 72 bytes");

class VertexLayoutSystem : public System<VertexLayoutSystem>
{
public:
    static constexpr int priorityOrder = -499;

    kgfx::VertexLayout layoutPos;
    kgfx::VertexLayout layoutPosWithLightCoord;
    kgfx::VertexLayout rawBufferLayout;

    PriorityInfo GetPriorityInfo() const override { return PriorityInfo{priorityOrder}; }
    // Fills rawBufferLayout; called once the graphics layer is running.
    bool InitInternal();

    // size / source stride vertices (whole vertices only) converted attribute
    // by attribute into a block of the destination layout. Null when the
    // graphics layer cannot allocate the block.
    static const kgfx::Memory* CreateBgfxMemory(const kgfx::VertexLayout& srcLayout, const void* data, uint32_t size,
                                                const kgfx::VertexLayout& dstLayout);
    // The same into a new byte vector.
    static ke::vector<uint8_t> ConvertVertexBuffer(const kgfx::VertexLayout& srcLayout, const void* data, uint32_t size,
                                                   const kgfx::VertexLayout& dstLayout);
    // Converts numVertices vertices; dst holds numVertices * dstLayout stride bytes.
    static void ConvertVertices(const kgfx::VertexLayout& srcLayout, const uint8_t* src, uint32_t numVertices,
                                const kgfx::VertexLayout& dstLayout, uint8_t* dst);
};
