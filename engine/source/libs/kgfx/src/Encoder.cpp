// Per-draw state, submission, blits and screenshot requests.

#include <algorithm>
#include <cstring>

#include "Backend.h"
#include "Resources.h"

namespace kgfx
{
    namespace
    {
        // Limits a requested count to what remains after start: start 10 and a request of
        // UINT32_MAX out of 36 give 26. Comparing start first keeps the subtraction from wrapping,
        // and start + requested is never formed because it could overflow.
        uint32_t clampCount(uint32_t start, uint32_t requested, uint32_t available)
        {
            return start >= available ? 0 : std::min(requested, available - start);
        }

        bool checkStream(uint8_t stream, const char* call)
        {
            if (stream == 0)
                return true;
            KGFX_ERROR("%s: only vertex stream 0 exists, got %u", call, stream);
            return false;
        }

        // Shared end of the setVertexBuffer overloads. firstVertex is where the usable range
        // begins inside the buffer, while start and available are relative to it: a range at 100
        // holding 10 vertices with start 4 gives startVertex 104 and at most 6 vertices. A start
        // past the end leaves an empty range instead of an error. g_context must already have been
        // checked.
        void setVertexStream(BufferId id, uint16_t layout, uint32_t firstVertex, uint32_t start, uint32_t num,
                             uint32_t available)
        {
            DrawCall& draw = g_context->draw;
            draw.vertexBuffer = id;
            draw.layout = layout;
            draw.startVertex = firstVertex + std::min(start, available);
            draw.numVertices = clampCount(start, num, available);
        }

        // Index counterpart of setVertexStream, with the same clamping. All positions and counts
        // are in indices, not bytes, so callers convert first.
        void setIndices(BufferId id, bool index32, uint32_t firstIndex, uint32_t first, uint32_t num, uint32_t available)
        {
            DrawCall& draw = g_context->draw;
            draw.indexBuffer = id;
            draw.index32 = index32;
            draw.firstIndex = firstIndex + std::min(first, available);
            draw.numIndices = clampCount(first, num, available);
        }

        // Turns the pending draw into a recorded one by copying it into the frame. The draw owns
        // the uniform writes appended since the previous record, as a half-open range: after 3
        // writes the first draw gets [0, 3), and 2 more give the next one [3, 5).
        void recordSubmit(ViewId id, ProgramHandle program, uint32_t depth, uint8_t flags)
        {
            Context& ctx = *g_context;
            DrawCall& draw = ctx.draw;
            draw.view = id;
            draw.program = program;
            draw.depth = depth;
            // Taken before the push, so seq equals the draw's own index in the frame's list.
            draw.seq = uint32_t(ctx.frame.draws.size());
            draw.uniformBegin = ctx.drawUniformBegin;
            draw.uniformEnd = uint32_t(ctx.frame.uniformWrites.size());
            ctx.frame.draws.push_back(draw);
            // The next draw's range starts where this one ended, whatever the discard flags say.
            ctx.drawUniformBegin = draw.uniformEnd;
            // Must follow the push, since it resets fields of the pending draw that the copy still
            // needs.
            discard(flags);
        }

        // Stores the values in one flat float array and a small record that points into it. num
        // counts uniform elements and floats counts the floats to copy, so values must hold at
        // least that many.
        void appendUniformWrite(UniformHandle handle, const float* values, uint16_t num, uint32_t floats)
        {
            Frame& frame = g_context->frame;
            // The offset is read before the data is appended: with 8 floats stored, a 4-float
            // write is recorded at 8 and the array grows to 12.
            frame.uniformWrites.push_back({handle, num, uint32_t(frame.uniformData.size())});
            frame.uniformData.insert(frame.uniformData.end(), values, values + floats);
        }
    }

    // Replaces the whole state word and blend factor; nothing is merged with the earlier state.
    void setState(uint64_t state, uint32_t rgba)
    {
        if (!checkContext("setState"))
            return;
        g_context->draw.state = state;
        g_context->draw.blendFactor = rgba;
    }

    // Copies 16 floats per matrix into the frame, so the caller's memory is free afterwards. The
    // result is a matrix index that the other overload accepts, letting several draws share one
    // upload. A null pointer or a count of 0 returns 0 and leaves the draw's transform alone.
    uint32_t setTransform(const void* mtx, uint16_t num)
    {
        if (!checkContext("setTransform") || !mtx || num == 0)
            return 0;
        if (num > kMaxBones)
        {
            KGFX_ERROR("setTransform: %u matrices, at most %u are kept", num, kMaxBones);
            num = kMaxBones;
        }
        std::vector<float>& matrices = g_context->frame.matrices;
        // Has to be computed before the insert: with 48 floats stored, the new matrices begin at
        // index 3.
        const uint32_t first = uint32_t(matrices.size() / 16);
        const float* values = static_cast<const float*>(mtx);
        matrices.insert(matrices.end(), values, values + size_t(num) * 16);
        g_context->draw.matrix = first;
        g_context->draw.numMatrices = num;
        return first;
    }

    // Points the draw at matrices already stored in this frame, without copying. On a bad range
    // the draw keeps its previous transform.
    void setTransform(uint32_t cache, uint16_t num)
    {
        if (!checkContext("setTransform"))
            return;
        const uint32_t available = uint32_t(g_context->frame.matrices.size() / 16);
        // With 10 matrices stored, cache 8 and num 3 reach 11 and are refused. Testing cache alone
        // first also keeps the sum from wrapping for huge values.
        if (cache >= available || cache + num > available)
        {
            KGFX_ERROR("setTransform: cached matrix %u out of range", cache);
            return;
        }
        g_context->draw.matrix = cache;
        g_context->draw.numMatrices = num;
    }

    // Appends a write rather than changing the uniform at once; the write belongs to the next draw
    // that is recorded. Samplers are refused because their value is a texture stage, which
    // setTexture supplies.
    void setUniform(UniformHandle handle, const void* value, uint16_t num)
    {
        if (!checkHandle(&Context::uniformPool, handle.idx, "setUniform", "uniform") || !value)
            return;
        const UniformRecord& uniform = g_context->uniforms[handle.idx];
        if (uniform.type == UniformType::Sampler)
        {
            KGFX_ERROR("setUniform: '%s' is a sampler; use setTexture", uniform.name.c_str());
            return;
        }
        // UINT16_MAX means the whole declared array. Other counts are cut to the declared size, so
        // asking for 10 elements of a 4-element uniform writes 4.
        const uint16_t count = num == UINT16_MAX ? uniform.num : std::min(num, uniform.num);
        appendUniformWrite(handle, static_cast<const float*>(value), count,
                           uint32_t(count) * uniformElementFloats(uniform.type));
    }

    void setVertexBuffer(uint8_t stream, VertexBufferHandle handle, uint32_t startVertex, uint32_t numVertices)
    {
        if (!checkStream(stream, "setVertexBuffer")
            || !checkHandle(&Context::vertexBufferPool, handle.idx, "setVertexBuffer", "vertex buffer"))
            return;
        const BufferRecord& buffer = g_context->vertexBuffers[handle.idx];
        // The kind is stored next to the index because each buffer type has its own pool, and the
        // same index can be in use in more than one of them.
        setVertexStream({BufferKind::Vertex, handle.idx}, buffer.layout, 0, startVertex, numVertices, buffer.count);
    }

    // Differs from the static overload only in the pool and records it reads; the count is the one
    // the buffer has at the time of this call.
    void setVertexBuffer(uint8_t stream, DynamicVertexBufferHandle handle, uint32_t startVertex, uint32_t numVertices)
    {
        if (!checkStream(stream, "setVertexBuffer")
            || !checkHandle(&Context::dynamicVertexBufferPool, handle.idx, "setVertexBuffer", "dynamic vertex buffer"))
            return;
        const BufferRecord& buffer = g_context->dynamicVertexBuffers[handle.idx];
        setVertexStream({BufferKind::DynamicVertex, handle.idx}, buffer.layout, 0, startVertex, numVertices, buffer.count);
    }

    // Transient buffers have no handle to check, so the struct itself is validated.
    void setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb, uint32_t startVertex, uint32_t numVertices)
    {
        if (!checkStream(stream, "setVertexBuffer") || !checkContext("setVertexBuffer"))
            return;
        // The frame number ties the allocation to the frame it was made in, so a struct kept from
        // an earlier frame is refused. Rejecting a zero stride also protects the division below.
        if (!tvb || tvb->stride == 0 || tvb->frame != g_context->frameNumber)
        {
            KGFX_ERROR("setVertexBuffer: transient vertex buffer not allocated this frame");
            return;
        }
        // The caller's startVertex counts from the start of its own allocation, and
        // tvb->startVertex is added as the base. The vertex count comes from bytes: 480 at a
        // stride of 24 is 20.
        setVertexStream({BufferKind::TransientVertex, 0}, tvb->layoutHandle.idx, tvb->startVertex, startVertex,
                        numVertices, tvb->size / tvb->stride);
    }

    void setIndexBuffer(IndexBufferHandle handle, uint32_t firstIndex, uint32_t numIndices)
    {
        if (!checkHandle(&Context::indexBufferPool, handle.idx, "setIndexBuffer", "index buffer"))
            return;
        const BufferRecord& buffer = g_context->indexBuffers[handle.idx];
        // The index width is fixed by the buffer's creation flag, not chosen per draw.
        setIndices({BufferKind::Index, handle.idx}, (buffer.flags & KGFX_BUFFER_INDEX32) != 0, 0, firstIndex,
                   numIndices, buffer.count);
    }

    void setIndexBuffer(DynamicIndexBufferHandle handle, uint32_t firstIndex, uint32_t numIndices)
    {
        if (!checkHandle(&Context::dynamicIndexBufferPool, handle.idx, "setIndexBuffer", "dynamic index buffer"))
            return;
        const BufferRecord& buffer = g_context->dynamicIndexBuffers[handle.idx];
        setIndices({BufferKind::DynamicIndex, handle.idx}, (buffer.flags & KGFX_BUFFER_INDEX32) != 0, 0, firstIndex,
                   numIndices, buffer.count);
    }

    void setIndexBuffer(const TransientIndexBuffer* tib, uint32_t firstIndex, uint32_t numIndices)
    {
        if (!checkContext("setIndexBuffer"))
            return;
        // An empty allocation gets the same error as a stale one.
        if (!tib || tib->size == 0 || tib->frame != g_context->frameNumber)
        {
            KGFX_ERROR("setIndexBuffer: transient index buffer not allocated this frame");
            return;
        }
        // Converts the byte size to an index count: 120 bytes hold 60 16-bit indices or 30 32-bit
        // ones.
        const uint32_t size = tib->isIndex16 ? 2 : 4;
        setIndices({BufferKind::TransientIndex, 0}, !tib->isIndex16, tib->startIndex, firstIndex, numIndices,
                   tib->size / size);
    }

    // Uses a dynamic vertex buffer as per-instance data, where one vertex of its layout is one
    // instance.
    void setInstanceDataBuffer(DynamicVertexBufferHandle handle, uint32_t startVertex, uint32_t num)
    {
        if (!checkHandle(&Context::dynamicVertexBufferPool, handle.idx, "setInstanceDataBuffer", "dynamic vertex buffer"))
            return;
        const BufferRecord& buffer = g_context->dynamicVertexBuffers[handle.idx];
        const uint16_t stride = g_context->layouts[buffer.layout].getStride();
        DrawCall& draw = g_context->draw;
        draw.instanceBuffer = {BufferKind::DynamicVertex, handle.idx};
        draw.instanceStride = stride;
        // Unlike the vertex and index starts, this is a byte offset: starting at 10 of 100 with a
        // stride of 64 gives offset 640 and at most 90 instances. Clamping the start keeps the
        // offset within the buffer.
        draw.instanceOffset = std::min(startVertex, buffer.count) * stride;
        draw.numInstances = clampCount(startVertex, num, buffer.count);
    }

    // Makes two linked changes: the texture goes into the draw's stage slot, and the sampler
    // uniform receives the stage number. Both happen only after the sampler and stage have been
    // accepted.
    void setTexture(uint8_t stage, UniformHandle sampler, TextureHandle handle, uint32_t flags)
    {
        if (!checkHandle(&Context::uniformPool, sampler.idx, "setTexture", "sampler uniform"))
            return;
        if (stage >= kMaxTextureSamplers)
        {
            KGFX_ERROR("setTexture: stage %u out of range", stage);
            return;
        }
        if (g_context->uniforms[sampler.idx].type != UniformType::Sampler)
        {
            KGFX_ERROR("setTexture: '%s' is not a sampler", g_context->uniforms[sampler.idx].name.c_str());
            return;
        }
        // An invalid handle is accepted silently and leaves the stage empty. A handle that looks
        // valid but is no longer alive is reported, then treated the same way, so the stage does
        // not keep an older texture.
        if (isValid(handle) && !g_context->texturePool.isAlive(handle.idx))
        {
            KGFX_ERROR("setTexture: invalid texture handle %u", handle.idx);
            handle = invalidHandle<TextureHandle>();
        }
        g_context->draw.bindings[stage] = {handle, flags};
        // The sampler's value is its stage, so the last binding of a sampler wins.
        const float stageValue = float(stage);
        appendUniformWrite(sampler, &stageValue, 1, 1);
    }

    // Completes the draw built up by the set calls. The flags select which parts of that state are
    // reset; the rest carries over to the next submit.
    void submit(ViewId id, ProgramHandle program, uint32_t depth, uint8_t flags)
    {
        if (!checkContext("submit"))
            return;
        if (id >= kMaxViews)
        {
            KGFX_ERROR("submit: view id %u out of range", id);
            // No draw is recorded, but the discard still happens, so state meant for this draw
            // does not slip into the next one.
            discard(flags);
            return;
        }
        // A dead program is swapped for the invalid handle rather than dropping the call, so the
        // view still gets its record.
        if (isValid(program) && !g_context->programPool.isAlive(program.idx))
        {
            KGFX_ERROR("submit: invalid program handle %u", program.idx);
            program = invalidHandle<ProgramHandle>();
        }
        // A submit without a program still runs the view, like touch.
        recordSubmit(id, program, depth, flags);
    }

    // Records through the same pending draw as submit and then discards with KGFX_DISCARD_ALL.
    // Call it between draws, as state set up beforehand goes into this record and is reset.
    void touch(ViewId id)
    {
        if (!checkContext("touch"))
            return;
        if (id >= kMaxViews)
        {
            KGFX_ERROR("touch: view id %u out of range", id);
            return;
        }
        recordSubmit(id, invalidHandle<ProgramHandle>(), 0, KGFX_DISCARD_ALL);
    }

    // Resets the selected groups of the pending draw to the defaults of a newly constructed
    // DrawCall. View, program, depth, sequence and uniform range belong to no group, because
    // recordSubmit sets them anew for each draw. A new DrawCall field needs a place in one of
    // these groups or in recordSubmit, or it will persist between draws.
    void discard(uint8_t flags)
    {
        if (!g_context)
            return;
        DrawCall& draw = g_context->draw;
        const DrawCall fresh;
        if (flags & KGFX_DISCARD_STATE)
        {
            draw.state = fresh.state;
            draw.blendFactor = fresh.blendFactor;
        }
        if (flags & KGFX_DISCARD_TRANSFORM)
        {
            // Only the reference is reset; the matrices stay in the frame, where recorded draws
            // still point at them and setTransform can select them again.
            draw.matrix = fresh.matrix;
            draw.numMatrices = fresh.numMatrices;
        }
        if (flags & KGFX_DISCARD_VERTEX_STREAMS)
        {
            draw.vertexBuffer = fresh.vertexBuffer;
            draw.layout = fresh.layout;
            draw.startVertex = fresh.startVertex;
            draw.numVertices = fresh.numVertices;
        }
        if (flags & KGFX_DISCARD_INDEX_BUFFER)
        {
            draw.indexBuffer = fresh.indexBuffer;
            draw.index32 = fresh.index32;
            draw.firstIndex = fresh.firstIndex;
            draw.numIndices = fresh.numIndices;
        }
        if (flags & KGFX_DISCARD_INSTANCE_DATA)
        {
            draw.instanceBuffer = fresh.instanceBuffer;
            draw.instanceOffset = fresh.instanceOffset;
            draw.numInstances = fresh.numInstances;
            draw.instanceStride = fresh.instanceStride;
        }
        if (flags & KGFX_DISCARD_BINDINGS)
            std::copy(std::begin(fresh.bindings), std::end(fresh.bindings), std::begin(draw.bindings));
    }

    // Short form for the top mip level of both textures, with both z origins and the depth set to
    // 0.
    void blit(ViewId id, TextureHandle dst, uint16_t dstX, uint16_t dstY, TextureHandle src, uint16_t srcX,
              uint16_t srcY, uint16_t width, uint16_t height)
    {
        blit(id, dst, 0, dstX, dstY, 0, src, 0, srcX, srcY, 0, width, height, 0);
    }

    // Checks the request and queues it in the frame under the given view; no pixels are copied
    // here. A request that fails any check is reported and not queued.
    void blit(ViewId id, TextureHandle dst, uint8_t dstMip, uint16_t dstX, uint16_t dstY, uint16_t dstZ,
              TextureHandle src, uint8_t srcMip, uint16_t srcX, uint16_t srcY, uint16_t srcZ, uint16_t width,
              uint16_t height, uint16_t depth)
    {
        if (!checkHandle(&Context::texturePool, dst.idx, "blit", "destination texture")
            || !checkHandle(&Context::texturePool, src.idx, "blit", "source texture"))
            return;
        Context& ctx = *g_context;
        if (id >= kMaxViews)
        {
            KGFX_ERROR("blit: view id %u out of range", id);
            return;
        }
        const TextureRecord& dstTexture = ctx.textures[dst.idx];
        const TextureRecord& srcTexture = ctx.textures[src.idx];
        // Either flag group is enough: a texture made as a render target needs no separate blit
        // flag.
        if ((dstTexture.flags & (KGFX_TEXTURE_BLIT_DST | KGFX_TEXTURE_RT_MASK)) == 0)
        {
            KGFX_ERROR("blit: texture '%s' is not a blit destination", dstTexture.name.c_str());
            return;
        }
        if (isDepthFormat(dstTexture.info.format) != isDepthFormat(srcTexture.info.format))
        {
            KGFX_ERROR("blit: '%s' and '%s' are not both colour or both depth", srcTexture.name.c_str(),
                       dstTexture.name.c_str());
            return;
        }
        // Must come before the extents below, which are computed from these mip levels.
        if (srcMip >= srcTexture.info.numMips || dstMip >= dstTexture.info.numMips)
        {
            KGFX_ERROR("blit: mip %u of '%s' or mip %u of '%s' does not exist", srcMip, srcTexture.name.c_str(), dstMip,
                       dstTexture.name.c_str());
            return;
        }
        const uint32_t srcWidth = mipExtent(srcTexture.info.width, srcMip), srcHeight = mipExtent(srcTexture.info.height, srcMip);
        const uint32_t dstWidth = mipExtent(dstTexture.info.width, dstMip), dstHeight = mipExtent(dstTexture.info.height, dstMip);
        // Origins strictly inside both levels guarantee that the subtractions in the size clamp
        // leave at least 1 and cannot wrap.
        if (srcX >= srcWidth || srcY >= srcHeight || dstX >= dstWidth || dstY >= dstHeight)
        {
            KGFX_ERROR("blit: origin outside '%s' or '%s'", srcTexture.name.c_str(), dstTexture.name.c_str());
            return;
        }
        BlitCommand command;
        command.view = id;
        command.dst = dst;
        command.dstMip = dstMip;
        command.dstX = dstX;
        command.dstY = dstY;
        command.dstZ = dstZ;
        command.src = src;
        command.srcMip = srcMip;
        command.srcX = srcX;
        command.srcY = srcY;
        command.srcZ = srcZ;
        // One size serves both sides, so the region is cropped and not scaled. A width of 65535
        // from a 256-wide source at x 64 into a 128-wide destination at x 0 gives min(65535, 192,
        // 128) = 128. The result never exceeds the 16-bit argument, so the cast loses nothing.
        command.width = uint16_t(std::min<uint32_t>({width, srcWidth - srcX, dstWidth - dstX}));
        command.height = uint16_t(std::min<uint32_t>({height, srcHeight - srcY, dstHeight - dstY}));
        command.depth = depth;
        ctx.frame.blits.push_back(command);
    }

    // The back buffer is named by an invalid handle, which is why a valid one is the error case
    // here.
    void requestScreenShot(FrameBufferHandle handle, const char* filePath)
    {
        if (!checkContext("requestScreenShot"))
            return;
        if (isValid(handle))
        {
            KGFX_ERROR("requestScreenShot: only the back buffer can be captured");
            return;
        }
        if (!filePath || !*filePath)
        {
            KGFX_ERROR("requestScreenShot: no file path");
            return;
        }
        // The frame has a single request slot, so a second call in the same frame replaces the
        // path of the first.
        g_context->frame.screenShotRequested = true;
        g_context->frame.screenShotPath = filePath;
    }
}
