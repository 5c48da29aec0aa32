// Static, dynamic and transient vertex and index buffers.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "Backend.h"
#include "Resources.h"

namespace kgfx
{
    namespace
    {
        // Compares the members only: the padding bytes of two equal layouts may differ.
        bool sameLayout(const VertexLayout& a, const VertexLayout& b)
        {
            // Offsets and attributes are compared over their whole arrays, so slots a layout does
            // not use must hold equal values too for two layouts to match.
            return a.m_stride == b.m_stride && std::equal(std::begin(a.m_offset), std::end(a.m_offset), b.m_offset)
                   && std::equal(std::begin(a.m_attributes), std::end(a.m_attributes), b.m_attributes);
        }
    }

    // An id is the layout's position in ctx.layouts. Buffer records and transient buffers keep
    // that id, so entries must not be moved or removed while any of them refers to one. The search
    // is linear, which the limit of 256 layouts keeps short.
    uint16_t registerLayout(Context& ctx, const VertexLayout& layout)
    {
        for (uint16_t i = 0; i < ctx.layouts.size(); ++i)
            if (sameLayout(ctx.layouts[i], layout))
                return i;
        // The search has already run, so a full table still serves the layouts it holds and only a
        // new one fails. UINT16_MAX is far above the limit and cannot be mistaken for an id.
        if (ctx.layouts.size() >= kMaxVertexLayouts)
        {
            KGFX_ERROR("too many vertex layouts");
            return UINT16_MAX;
        }
        ctx.layouts.push_back(layout);
        return uint16_t(ctx.layouts.size() - 1);
    }

    namespace
    {
        // The limit is 2147483647 bytes, so a checked size or end offset fits in uint32_t without
        // loss.
        constexpr uint64_t kMaxBufferBytes = UINT32_MAX / 2;

        uint32_t indexSize(uint16_t flags)
        {
            return (flags & KGFX_BUFFER_INDEX32) != 0 ? 4 : 2;
        }

        // Sizes a new buffer of record.count elements; refuses empty ones and sizes past the update limit.
        bool setCapacity(BufferRecord& record, uint32_t elementSize, const char* call)
        {
            // The product is taken in 64 bits so that a huge count cannot wrap into a small,
            // valid-looking size: 0x40000001 elements of 4 bytes would come out as 4 in 32 bits.
            const uint64_t bytes = uint64_t(record.count) * elementSize;
            if (bytes == 0 || bytes > kMaxBufferBytes)
            {
                KGFX_ERROR("%s: %u elements of %u bytes is not a valid buffer size", call, record.count, elementSize);
                return false;
            }
            record.capacityBytes = uint32_t(bytes);
            return true;
        }

        // Creates the record and the backend buffer; returns the index or UINT16_MAX.
        uint16_t createBuffer(HandlePool Context::*pool, std::vector<BufferRecord> Context::*records, BufferKind kind,
                              BufferRecord record, const void* data, const char* call)
        {
            Context& ctx = *g_context;
            // The index is reserved first because the backend needs it as part of the buffer's id.
            const uint16_t idx = (ctx.*pool).alloc();
            if (idx == UINT16_MAX)
            {
                KGFX_ERROR("%s: too many buffers", call);
                return UINT16_MAX;
            }
            const bool dynamic = kind == BufferKind::DynamicVertex || kind == BufferKind::DynamicIndex;
            // The record is stored only after the backend has accepted the buffer, so a refusal
            // leaves the table slot untouched. The index can then go straight back to the pool
            // without the deferred destroy, as no caller has seen it and no draw can use it.
            if (!ctx.backend->createBuffer({kind, idx}, data, record.capacityBytes, dynamic))
            {
                (ctx.*pool).kill(idx);
                (ctx.*pool).release(idx);
                return UINT16_MAX;
            }
            (ctx.*records)[idx] = std::move(record);
            return idx;
        }

        // Shared path of static and dynamic vertex buffers. With mem the vertex count comes from
        // its size and numVertices is ignored; without mem numVertices counts and the buffer
        // starts without data.
        uint16_t createVertexBufferOf(BufferKind kind, uint32_t numVertices, const Memory* mem, const VertexLayout& layout,
                                      uint16_t flags, const char* call)
        {
            // The guard is set up before the first check so that it spans each early return as
            // well as the successful path.
            MemoryGuard guard{mem};
            if (!checkContext(call))
                return UINT16_MAX;
            // A stride of zero has to be refused before the count below divides by it.
            if (layout.getStride() == 0)
            {
                KGFX_ERROR("%s: empty vertex layout", call);
                return UINT16_MAX;
            }
            BufferRecord record;
            record.layout = registerLayout(*g_context, layout);
            record.flags = flags;
            // The division drops a trailing partial vertex: 100 bytes at a stride of 24 give 4
            // vertices and a capacity of 96 bytes. Data shorter than one vertex gives 0, which
            // setCapacity refuses.
            record.count = mem ? mem->size / layout.getStride() : numVertices;
            // A full layout table is caught here too, so a stored vertex buffer record has a
            // layout id that update can look up without checking.
            if (!setCapacity(record, layout.getStride(), call) || record.layout == UINT16_MAX)
                return UINT16_MAX;
            const bool dynamic = kind == BufferKind::DynamicVertex;
            // The pool and the record table must be picked by the same kind, since one index
            // addresses both.
            return createBuffer(dynamic ? &Context::dynamicVertexBufferPool : &Context::vertexBufferPool,
                                dynamic ? &Context::dynamicVertexBuffers : &Context::vertexBuffers, kind, record,
                                mem ? mem->data : nullptr, call);
        }

        uint16_t createIndexBufferOf(BufferKind kind, uint32_t numIndices, const Memory* mem, uint16_t flags, const char* call)
        {
            MemoryGuard guard{mem};
            if (!checkContext(call))
                return UINT16_MAX;
            BufferRecord record;
            record.flags = flags;
            // An odd trailing byte or half index is dropped: 10 bytes give 5 indices of 16 bits,
            // but only 2 of 32 bits.
            record.count = mem ? mem->size / indexSize(flags) : numIndices;
            if (!setCapacity(record, indexSize(flags), call))
                return UINT16_MAX;
            const bool dynamic = kind == BufferKind::DynamicIndex;
            return createBuffer(dynamic ? &Context::dynamicIndexBufferPool : &Context::indexBufferPool,
                                dynamic ? &Context::dynamicIndexBuffers : &Context::indexBuffers, kind, record,
                                mem ? mem->data : nullptr, call);
        }

        // Takes over mem: a refused update releases it here, an accepted one passes it on in the
        // frame's update list. Both checks come before any change to the record, so a refused
        // update leaves the buffer as it was. The caller has to validate the handle and mem first.
        void queueBufferUpdate(BufferRecord& buffer, ResourceUpdate::Kind kind, uint16_t idx, uint32_t start,
                               uint32_t elementSize, const Memory* mem, const char* call)
        {
            const uint64_t offset = uint64_t(start) * elementSize;
            const uint64_t end = offset + mem->size;
            // Only a buffer created with KGFX_BUFFER_ALLOW_RESIZE may be written past its end. An
            // update that ends exactly at the capacity fits.
            if (end > buffer.capacityBytes && (buffer.flags & KGFX_BUFFER_ALLOW_RESIZE) == 0)
            {
                KGFX_ERROR("%s: %u bytes at element %u exceed buffer '%s' of %u bytes, not resizable", call,
                           mem->size, start, buffer.name.c_str(), buffer.capacityBytes);
                releaseMemory(mem);
                return;
            }
            // This check matters for resizable buffers, which got past the one above, and it makes
            // the narrowing casts below lossless.
            if (end > kMaxBufferBytes)
            {
                KGFX_ERROR("%s: update too large", call);
                releaseMemory(mem);
                return;
            }
            // The record grows when the update is queued, not when the backend runs it, so later
            // calls in the same frame are checked against the new size. Writing 8 bytes at element
            // 10 of a 16-bit index buffer gives offset 20 and end 28: capacity becomes at least 28
            // bytes and count at least 14. A smaller update never shrinks either.
            buffer.capacityBytes = std::max(buffer.capacityBytes, uint32_t(end));
            buffer.count = std::max(buffer.count, uint32_t(end / elementSize));
            ResourceUpdate update;
            update.kind = kind;
            update.handle = idx;
            update.offsetBytes = uint32_t(offset);
            update.mem = mem;
            g_context->frame.updates.push_back(update);
        }

        // The handle dies at once, but the record, the backend buffer and the index stay until
        // flushDestroys, because draws already recorded this frame may still refer to them.
        // Without a running context the call does nothing and logs nothing, so handles may outlive
        // the layer.
        void destroyBuffer(HandlePool Context::*pool, BufferKind kind, uint16_t idx, const char* what)
        {
            if (!g_context)
                return;
            if (!checkHandle(pool, idx, "destroy", what))
                return;
            (g_context->*pool).kill(idx);
            g_context->destroyedBuffers.push_back({kind, idx});
        }
    }

    VertexBufferHandle createVertexBuffer(const Memory* mem, const VertexLayout& layout, uint16_t flags)
    {
        // Static buffers must come with their contents, as no update overload takes their handles.
        if (!mem)
        {
            KGFX_ERROR("createVertexBuffer: no data");
            return invalidHandle<VertexBufferHandle>();
        }
        return VertexBufferHandle{createVertexBufferOf(BufferKind::Vertex, 0, mem, layout, flags, "createVertexBuffer")};
    }

    IndexBufferHandle createIndexBuffer(const Memory* mem, uint16_t flags)
    {
        if (!mem)
        {
            KGFX_ERROR("createIndexBuffer: no data");
            return invalidHandle<IndexBufferHandle>();
        }
        return IndexBufferHandle{createIndexBufferOf(BufferKind::Index, 0, mem, flags, "createIndexBuffer")};
    }

    void setName(VertexBufferHandle handle, const char* name, int32_t length)
    {
        if (checkHandle(&Context::vertexBufferPool, handle.idx, "setName", "vertex buffer"))
            storeName(g_context->vertexBuffers[handle.idx], NamedObject::VertexBuffer, handle.idx, name, length);
    }

    void setName(IndexBufferHandle handle, const char* name, int32_t length)
    {
        if (checkHandle(&Context::indexBufferPool, handle.idx, "setName", "index buffer"))
            storeName(g_context->indexBuffers[handle.idx], NamedObject::IndexBuffer, handle.idx, name, length);
    }

    void destroy(VertexBufferHandle handle)
    {
        destroyBuffer(&Context::vertexBufferPool, BufferKind::Vertex, handle.idx, "vertex buffer");
    }

    void destroy(IndexBufferHandle handle)
    {
        destroyBuffer(&Context::indexBufferPool, BufferKind::Index, handle.idx, "index buffer");
    }

    DynamicVertexBufferHandle createDynamicVertexBuffer(uint32_t num, const VertexLayout& layout, uint16_t flags)
    {
        // With null data the count alone sets the size, and the contents are undefined until an
        // update writes them.
        return DynamicVertexBufferHandle{
            createVertexBufferOf(BufferKind::DynamicVertex, num, nullptr, layout, flags, "createDynamicVertexBuffer")};
    }

    DynamicVertexBufferHandle createDynamicVertexBuffer(const Memory* mem, const VertexLayout& layout, uint16_t flags)
    {
        if (!mem)
        {
            KGFX_ERROR("createDynamicVertexBuffer: no data");
            return invalidHandle<DynamicVertexBufferHandle>();
        }
        return DynamicVertexBufferHandle{
            createVertexBufferOf(BufferKind::DynamicVertex, 0, mem, layout, flags, "createDynamicVertexBuffer")};
    }

    DynamicIndexBufferHandle createDynamicIndexBuffer(uint32_t num, uint16_t flags)
    {
        return DynamicIndexBufferHandle{
            createIndexBufferOf(BufferKind::DynamicIndex, num, nullptr, flags, "createDynamicIndexBuffer")};
    }

    DynamicIndexBufferHandle createDynamicIndexBuffer(const Memory* mem, uint16_t flags)
    {
        if (!mem)
        {
            KGFX_ERROR("createDynamicIndexBuffer: no data");
            return invalidHandle<DynamicIndexBufferHandle>();
        }
        return DynamicIndexBufferHandle{
            createIndexBufferOf(BufferKind::DynamicIndex, 0, mem, flags, "createDynamicIndexBuffer")};
    }

    void update(DynamicVertexBufferHandle handle, uint32_t startVertex, const Memory* mem)
    {
        if (!mem)
            return;
        // Once mem is non-null, this function has to dispose of it, so a bad handle releases it
        // here; after that queueBufferUpdate takes over the duty.
        if (!checkHandle(&Context::dynamicVertexBufferPool, handle.idx, "update", "dynamic vertex buffer"))
        {
            releaseMemory(mem);
            return;
        }
        BufferRecord& buffer = g_context->dynamicVertexBuffers[handle.idx];
        // The start is counted in vertices of the layout given at creation, so the stride comes
        // from the stored layout id.
        queueBufferUpdate(buffer, ResourceUpdate::Kind::DynamicVertex, handle.idx, startVertex,
                          g_context->layouts[buffer.layout].getStride(), mem, "update");
    }

    void update(DynamicIndexBufferHandle handle, uint32_t startIndex, const Memory* mem)
    {
        if (!mem)
            return;
        if (!checkHandle(&Context::dynamicIndexBufferPool, handle.idx, "update", "dynamic index buffer"))
        {
            releaseMemory(mem);
            return;
        }
        BufferRecord& buffer = g_context->dynamicIndexBuffers[handle.idx];
        // The index width was fixed by the flags at creation; data in an update must use the same
        // width.
        queueBufferUpdate(buffer, ResourceUpdate::Kind::DynamicIndex, handle.idx, startIndex, indexSize(buffer.flags),
                          mem, "update");
    }

    void destroy(DynamicVertexBufferHandle handle)
    {
        destroyBuffer(&Context::dynamicVertexBufferPool, BufferKind::DynamicVertex, handle.idx, "dynamic vertex buffer");
    }

    void destroy(DynamicIndexBufferHandle handle)
    {
        destroyBuffer(&Context::dynamicIndexBufferPool, BufferKind::DynamicIndex, handle.idx, "dynamic index buffer");
    }

    // Returns how many of the num vertices still fit, possibly fewer than asked, and reserves
    // nothing.
    uint32_t getAvailTransientVertexBuffer(uint32_t num, const VertexLayout& layout)
    {
        if (!g_context || layout.getStride() == 0)
            return 0;
        const Frame& frame = g_context->frame;
        const uint32_t stride = layout.getStride();
        // The start is rounded up to a whole vertex, because draws address the shared buffer by
        // vertex number and layouts of different strides mix in it. With 100 bytes used and a
        // stride of 24 the start is vertex 5, at byte 120. A buffer of 1000 bytes holds 41 such
        // vertices, so 36 remain.
        const uint32_t start = (frame.transientVbUsed + stride - 1) / stride;
        const uint32_t available = uint32_t(frame.transientVb.size()) / stride;
        return start >= available ? 0 : std::min(num, available - start);
    }

    uint32_t getAvailTransientIndexBuffer(uint32_t num, bool index32)
    {
        if (!g_context)
            return 0;
        const Frame& frame = g_context->frame;
        const uint32_t size = index32 ? 4 : 2;
        // Indices of 2 and 4 bytes share the buffer, so the start is aligned to the index size:
        // with 6 bytes used, 32-bit indices begin at index 2, byte 8.
        const uint32_t start = (frame.transientIbUsed + size - 1) / size;
        const uint32_t available = uint32_t(frame.transientIb.size()) / size;
        // The comparison comes before the subtraction, which would wrap around when rounding up
        // has moved the start past the end.
        return start >= available ? 0 : std::min(num, available - start);
    }

    bool allocTransientVertexBuffer(TransientVertexBuffer* tvb, uint32_t num, const VertexLayout& layout)
    {
        // The order matters: with num known to be non-zero, a missing context or an empty layout
        // makes the available count 0 and fails here, so g_context can be used below.
        if (!tvb || num == 0 || getAvailTransientVertexBuffer(num, layout) < num)
            return false;
        Frame& frame = g_context->frame;
        const uint16_t layoutId = registerLayout(*g_context, layout);
        // A failed registration returns before transientVbUsed moves, so no space is lost.
        if (layoutId == UINT16_MAX)
            return false;
        const uint32_t stride = layout.getStride();
        const uint32_t start = (frame.transientVbUsed + stride - 1) / stride;
        // The pointer goes straight into the frame's storage for the caller to fill. Frame::reset
        // makes the same bytes available again, so it is good for the current frame only; the
        // frame number is stored alongside.
        tvb->data = frame.transientVb.data() + size_t(start) * stride;
        tvb->size = num * stride;
        tvb->startVertex = start;
        tvb->stride = uint16_t(stride);
        tvb->layoutHandle = VertexLayoutHandle{layoutId};
        tvb->frame = g_context->frameNumber;
        // Counted from the aligned start, so skipped padding bytes count as used. The availability
        // check keeps this within the buffer size.
        frame.transientVbUsed = (start + num) * stride;
        return true;
    }

    bool allocTransientIndexBuffer(TransientIndexBuffer* tib, uint32_t num, bool index32)
    {
        if (!tib || num == 0 || getAvailTransientIndexBuffer(num, index32) < num)
            return false;
        Frame& frame = g_context->frame;
        const uint32_t size = index32 ? 4 : 2;
        const uint32_t start = (frame.transientIbUsed + size - 1) / size;
        tib->data = frame.transientIb.data() + size_t(start) * size;
        tib->size = num * size;
        tib->startIndex = start;
        tib->isIndex16 = !index32;
        tib->frame = g_context->frameNumber;
        // As with vertices, the used mark includes the alignment gap: 3 indices of 4 bytes after 6
        // used bytes start at byte 8 and leave the mark at 20.
        frame.transientIbUsed = (start + num) * size;
        return true;
    }

    bool allocTransientBuffers(TransientVertexBuffer* tvb, const VertexLayout& layout, uint32_t numVertices,
                               TransientIndexBuffer* tib, uint32_t numIndices, bool index32)
    {
        // Room for both parts is checked before either is taken, so a shortage of index space does
        // not use up vertex space. The two live in separate buffers, so the vertex allocation
        // cannot spoil the index check.
        if (getAvailTransientVertexBuffer(numVertices, layout) < numVertices
            || getAvailTransientIndexBuffer(numIndices, index32) < numIndices)
            return false;
        return allocTransientVertexBuffer(tvb, numVertices, layout) && allocTransientIndexBuffer(tib, numIndices, index32);
    }
}
