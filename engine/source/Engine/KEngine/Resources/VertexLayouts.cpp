/*
 * Describes how mesh vertices are laid out in memory and rewrites vertex data from one layout to
 * another. CreateLayout builds the stored and runtime mesh layouts, while InitInternal describes
 * the plain record in RawVertexData. Both public conversions count the whole vertices in the
 * input, make room for them and leave the work to ConvertVertices.
 */
#include "KEngine/Resources/VertexLayouts.h"

#include <string.h>

namespace
{
    bool GpuHasHalfAttributes()
    {
        const kgfx::Caps* caps = kgfx::getCaps();
        // Before the graphics layer runs, assume what the converter writes: halves.
        return caps == nullptr || (caps->supported & KGFX_CAPS_VERTEX_ATTRIB_HALF) != 0;
    }
}

kgfx::VertexLayout CreateLayout(bool isCurrentPlatform, bool hasBones, bool hasLightCoord)
{
    using kgfx::Attrib;
    using kgfx::AttribType;
    // The runtime layout uses halves without asking the GPU; only the stored layout falls back to
    // floats.
    const bool useHalf = isCurrentPlatform || GpuHasHalfAttributes();
    const AttribType::Enum safeHalf = useHalf ? AttribType::Half : AttribType::Float;

    kgfx::VertexLayout layout;
    // The stored layout is begun for a fixed renderer type, so it does not vary with the renderer
    // that happens to run.
    layout.begin(isCurrentPlatform ? kgfx::getRendererType() : kgfx::RendererType::OpenGL);
    // With halves the stride is 8 + 4 + 4 + 4 = 20 bytes, plus 4 with lightmap UVs and 8 with
    // bones. With floats the base is 16 + 4 + 4 + 8 = 32.
    layout.add(Attrib::Position, 4, safeHalf);
    layout.add(Attrib::Normal, 4, AttribType::Uint8, true, true);
    layout.add(Attrib::Tangent, 4, AttribType::Uint8, true, true);
    layout.add(Attrib::TexCoord0, 2, safeHalf);
    if (hasLightCoord)
        layout.add(Attrib::TexCoord1, 2, safeHalf);
    if (hasBones)
    {
        layout.add(Attrib::Indices, 4, AttribType::Uint8, false, true);
        layout.add(Attrib::Weight, 4, AttribType::Uint8, true, false);
    }
    layout.end();
    return layout;
}

bool VertexLayoutSystem::InitInternal()
{
    using kgfx::Attrib;
    using kgfx::AttribType;
    // Must follow the member order of RawVertexData, with weights before indices: 36 bytes of
    // vectors, 16 of UVs, 16 of weights and 4 of indices make 72.
    rawBufferLayout.begin(kgfx::RendererType::OpenGL)
        .add(Attrib::Position, 3, AttribType::Float)
        .add(Attrib::Normal, 3, AttribType::Float)
        .add(Attrib::Tangent, 3, AttribType::Float)
        .add(Attrib::TexCoord0, 2, AttribType::Float)
        .add(Attrib::TexCoord1, 2, AttribType::Float)
        .add(Attrib::Weight, 4, AttribType::Float)
        .add(Attrib::Indices, 4, AttribType::Uint8, false, true);
    rawBufferLayout.end();
    return true;
}

void VertexLayoutSystem::ConvertVertices(const kgfx::VertexLayout& srcLayout, const uint8_t* src, uint32_t numVertices,
                                         const kgfx::VertexLayout& dstLayout, uint8_t* dst)
{
    // Equal layouts need no unpacking, which also spares the values a round trip through float.
    if (srcLayout.getHash() == dstLayout.getHash() && srcLayout.getStride() == dstLayout.getStride())
    {
        memcpy(dst, src, size_t(numVertices) * srcLayout.getStride());
        return;
    }
    // Bytes that no attribute covers would otherwise stay uninitialised. The block is cleared
    // before src is read, so src and dst must not overlap.
    memset(dst, 0, size_t(numVertices) * dstLayout.getStride());
    for (int attrib = 0; attrib < kgfx::Attrib::Count; ++attrib)
    {
        const auto a = kgfx::Attrib::Enum(attrib);
        // The destination decides what is written; attributes found only in the source are
        // dropped.
        if (!dstLayout.has(a))
            continue;
        float value[4];
        for (uint32_t i = 0; i < numVertices; ++i)
        {
            kgfx::vertexUnpack(value, a, srcLayout, src, i);
            kgfx::vertexPack(value, false, a, dstLayout, dst, i);
        }
    }
}

const kgfx::Memory* VertexLayoutSystem::CreateBgfxMemory(const kgfx::VertexLayout& srcLayout, const void* data,
                                                         uint32_t size, const kgfx::VertexLayout& dstLayout)
{
    // A zero stride counts as no vertices and avoids a division by zero. Otherwise a trailing
    // partial vertex is ignored: 100 bytes at stride 24 give 4 vertices.
    const uint32_t numVertices = srcLayout.getStride() == 0 ? 0 : size / srcLayout.getStride();
    const kgfx::Memory* memory = kgfx::alloc(numVertices * dstLayout.getStride());
    if (memory != nullptr && numVertices != 0)
        ConvertVertices(srcLayout, static_cast<const uint8_t*>(data), numVertices, dstLayout, memory->data);
    return memory;
}

ke::vector<uint8_t> VertexLayoutSystem::ConvertVertexBuffer(const kgfx::VertexLayout& srcLayout, const void* data,
                                                            uint32_t size, const kgfx::VertexLayout& dstLayout)
{
    const uint32_t numVertices = srcLayout.getStride() == 0 ? 0 : size / srcLayout.getStride();
    ke::vector<uint8_t> out;
    out.resize(size_t(numVertices) * dstLayout.getStride());
    // With no vertices data is not touched, so it may be null then.
    if (numVertices != 0)
        ConvertVertices(srcLayout, static_cast<const uint8_t*>(data), numVertices, dstLayout, out.data());
    return out;
}

static SystemRegistrator<VertexLayoutSystem> vertexLayoutSystemRegistrator("VertexLayoutSystem");
