// Start-up, frames and the view table.

#include <algorithm>
#include <cstring>

#include "Backend.h"
#include "Log.h"
#include "Matrix.h"
#include "kgfx/Png.h"

namespace kgfx
{
    // The one live context that the public functions work on. It is null before init() has fully
    // succeeded and again during the last steps of shutdown(), so every entry point tests it
    // before use. Nothing here locks it.
    Context* g_context = nullptr;

    namespace
    {
        // Indexed directly by RendererType, so the order has to follow the enum. The slot at index
        // Count holds "Unknown", which getRendererName() reaches by clamping. If the enum grows
        // without a new name here, that last slot becomes a null pointer.
        const char* const kRendererNames[RendererType::Count + 1] = {
            "Noop", "AGC", "Direct3D 11", "Direct3D 12", "GNM", "Metal", "NVN", "OpenGL ES", "OpenGL 3.3",
            "Vulkan", "Unknown",
        };

        // Guards the per-view setters. It logs under the caller's name and returns false when
        // there is no context or the id is not below kMaxViews, so a setter that gets false must
        // return before indexing the view table.
        bool checkView(ViewId id, const char* call)
        {
            if (!g_context)
            {
                KGFX_ERROR("%s: the layer is not initialised", call);
                return false;
            }
            if (id >= kMaxViews)
            {
                KGFX_ERROR("%s: view id %u out of range", call, id);
                return false;
            }
            return true;
        }

        // Turns the requested type into one that init() can build. Noop and OpenGL pass through,
        // and Count means no preference and silently becomes OpenGL. A request for another
        // renderer, such as Vulkan, also becomes OpenGL but logs a warning.
        RendererType::Enum chooseRenderer(RendererType::Enum requested)
        {
            if (requested == RendererType::Noop || requested == RendererType::OpenGL)
                return requested;
            if (requested != RendererType::Count)
                KGFX_WARN("requested renderer %s not available, using OpenGL", getRendererName(requested));
            return RendererType::OpenGL;
        }

        // Fills the limits that come from this layer's fixed tables and not from the device.
        // init() calls it before the backend's fillCaps(), so a backend may overwrite any of them.
        void fillCommonCaps(Caps& caps)
        {
            caps.limits.maxDrawCalls = UINT32_MAX;
            caps.limits.maxBlits = UINT32_MAX;
            caps.limits.maxViews = kMaxViews;
            caps.limits.maxFrameBuffers = kMaxFrameBuffers - 1;
            caps.limits.maxFBAttachments = kMaxFrameBufferAttachments;
            caps.limits.maxPrograms = kMaxPrograms - 1;
            caps.limits.maxShaders = kMaxShaders - 1;
            caps.limits.maxTextures = kMaxTextures - 1;
            caps.limits.maxTextureSamplers = kMaxTextureSamplers;
            caps.limits.maxVertexLayouts = kMaxVertexLayouts;
            // A draw call carries a single vertex buffer plus an optional instance buffer, which
            // is why one stream is reported.
            caps.limits.maxVertexStreams = 1;
            caps.limits.maxIndexBuffers = kMaxBuffers - 1;
            caps.limits.maxVertexBuffers = kMaxBuffers - 1;
            caps.limits.maxDynamicIndexBuffers = kMaxBuffers - 1;
            caps.limits.maxDynamicVertexBuffers = kMaxBuffers - 1;
            caps.limits.maxUniforms = kMaxUniforms - 1;
            caps.limits.maxEncoders = 1;
        }

        // Copies the recorded writes with indices in [begin, end) into the uniforms' stored
        // values, in recording order, so the later of two writes to one uniform wins. The values
        // stay until overwritten, which is how a uniform set once keeps serving later draws.
        void applyUniformWrites(Context& ctx, uint32_t begin, uint32_t end)
        {
            const Frame& frame = ctx.frame;
            for (uint32_t i = begin; i < end; ++i)
            {
                const UniformWrite& write = frame.uniformWrites[i];
                UniformRecord& uniform = ctx.uniforms[write.handle.idx];
                // The copy is cut to what the uniform can hold. With 4 floats per element, a write
                // of 3 elements to a uniform storing 8 floats copies 8 and not 12. A shorter write
                // leaves the remaining elements as they were.
                const size_t floats = std::min<size_t>(size_t(write.num) * uniformElementFloats(uniform.type), uniform.value.size());
                std::copy_n(frame.uniformData.begin() + write.offset, floats, uniform.value.begin());
            }
        }

        // Applies the texture and dynamic buffer updates in the order they were recorded, then
        // gives up the memory that each one held. frame() runs this before any view, so all draws
        // of the frame see the final contents, even those submitted before the update.
        void applyResourceUpdates(Context& ctx)
        {
            for (ResourceUpdate& update : ctx.frame.updates)
            {
                switch (update.kind)
                {
                case ResourceUpdate::Kind::Texture:
                    ctx.backend->updateTexture(TextureHandle{update.handle}, update);
                    break;
                case ResourceUpdate::Kind::DynamicVertex:
                    ctx.backend->updateBuffer({BufferKind::DynamicVertex, update.handle}, update.offsetBytes,
                                              update.mem->data, update.mem->size);
                    break;
                case ResourceUpdate::Kind::DynamicIndex:
                    ctx.backend->updateBuffer({BufferKind::DynamicIndex, update.handle}, update.offsetBytes,
                                              update.mem->data, update.mem->size);
                    break;
                }
                // The backend has to be done with the bytes when its update call returns, because
                // the memory is released right here.
                releaseMemory(update.mem);
                update.mem = nullptr;
            }
            ctx.frame.updates.clear();
        }

        // Sends only the part of each transient buffer that this frame filled, in one upload per
        // buffer. Must run before executeViews(), whose draws read that data.
        void uploadTransientBuffers(Context& ctx)
        {
            Frame& frame = ctx.frame;
            if (frame.transientVbUsed > 0)
                ctx.backend->updateBuffer({BufferKind::TransientVertex, 0}, 0, frame.transientVb.data(), frame.transientVbUsed);
            if (frame.transientIbUsed > 0)
                ctx.backend->updateBuffer({BufferKind::TransientIndex, 0}, 0, frame.transientIb.data(), frame.transientIbUsed);
        }

        // Builds the key that orders draws. The view id takes the top 8 bits, so draws are grouped
        // by view before anything else, and the bits below depend on the view's mode. The mode is
        // read when the frame executes, so the last setViewMode() before frame() decides for all
        // draws of the view.
        uint64_t sortKey(const Context& ctx, const DrawCall& draw)
        {
            const uint64_t view = uint64_t(draw.view) << 56;
            switch (ctx.views[draw.view].mode)
            {
            case ViewMode::Sequential:
                return view | draw.seq;
            case ViewMode::DepthAscending:
                return view | (uint64_t(draw.depth) << 16) | draw.program.idx;
            case ViewMode::DepthDescending:
                // Inverting the depth bits makes larger depths sort first while the radix sort
                // still runs in ascending order. The program in the low bits only breaks ties
                // between equal depths.
                return view | (uint64_t(~draw.depth) << 16) | draw.program.idx;
            default: {
                // Default mode puts the blend bit at 48, the program at 32 and the depth below it.
                // Opaque draws therefore come before blended ones, and each class is grouped by
                // program before depth. View 2, blended, program 5 gives 0x0201000500000000 plus
                // the depth.
                const uint64_t blended = (draw.state & KGFX_STATE_BLEND_MASK) != 0 ? 1 : 0;
                return view | (blended << 48) | (uint64_t(draw.program.idx) << 32) | draw.depth;
            }
            }
        }

        // Stable LSD radix sort on the 64-bit keys; bytes equal in every key are skipped.
        void radixSort(std::vector<SortItem>& items, std::vector<SortItem>& scratch)
        {
            scratch.resize(items.size());
            for (uint32_t shift = 0; shift < 64; shift += 8)
            {
                uint32_t counts[256] = {};
                for (const SortItem& item : items)
                    ++counts[(item.key >> shift) & 0xff];
                // When the first key's byte accounts for all items, this pass would not move
                // anything. An empty list also leaves here, since its count of 0 equals its size
                // of 0, so items[0] is never read.
                if (counts[(items.empty() ? 0 : items[0].key >> shift) & 0xff] == items.size())
                    continue;
                // Turns the counts into start positions. Counts of 3, 0, 2 for the first three
                // byte values become starts 0, 3, 3.
                uint32_t offset = 0;
                for (uint32_t& count : counts)
                {
                    const uint32_t start = offset;
                    offset += count;
                    count = start;
                }
                // Walking the items front to back and advancing each start keeps equal bytes in
                // their earlier order. The passes over higher bytes rely on this stability to
                // preserve the order set by the lower ones.
                for (const SortItem& item : items)
                    scratch[counts[(item.key >> shift) & 0xff]++] = item;
                // The result always ends up in items, however many passes were skipped, because
                // each pass that runs swaps the vectors back.
                items.swap(scratch);
            }
        }

        // The part of a Default view's key that one group of draws shares: view, blend class, program.
        uint64_t groupOf(uint64_t key)
        {
            return key >> 32;
        }

        // Takes the group apart again: after the shift by 32 in groupOf(), the view sits at bit 24
        // and the blend bit at bit 16. These shifts must change together with the Default layout
        // in sortKey(). Blended groups are refused because their order affects the picture.
        bool isOpaqueDefaultGroup(const Context& ctx, uint64_t group)
        {
            const ViewId view = ViewId(group >> 24);
            return ctx.views[view].mode == ViewMode::Default && ((group >> 16) & 1) == 0;
        }

        // In a Default view the opaque draws of one program stay together and the programs with
        // fewer draws go first (ties by program). A tiling rasteriser that bins a pass before drawing
        // it (llvmpipe) then draws the few large surfaces, a ground or the walls, while the many
        // small draws of a crowd are still being submitted; a GPU sees the same state changes.
        void orderProgramGroups(const Context& ctx, Frame& frame)
        {
            // Expects the order already sorted by key. It moves whole groups inside one run and
            // leaves the order of draws within a group alone.
            std::vector<SortItem>& order = frame.order;
            std::vector<DrawGroup>& groups = frame.drawGroups;
            std::vector<SortItem>& scratch = frame.sortScratch;
            scratch.resize(order.size());
            uint32_t runBegin = 0;
            while (runBegin < order.size())
            {
                // A run: the opaque groups of one Default view, or one group of anything else.
                const uint64_t first = groupOf(order[runBegin].key);
                const bool reorderable = isOpaqueDefaultGroup(ctx, first);
                groups.clear();
                uint32_t end = runBegin;
                while (end < order.size())
                {
                    const uint64_t group = groupOf(order[end].key);
                    // Comparing from bit 16 upwards ignores the program, so a reorderable run goes
                    // on across programs but stops when the view or the blend class changes.
                    if (group != first && (!reorderable || (group >> 16) != (first >> 16)))
                        break;
                    // A new group opens when the program part changes. Groups store positions in
                    // the order vector, which stays unmodified until the run has been collected.
                    if (groups.empty() || groupOf(order[groups.back().begin].key) != group)
                        groups.push_back({end, 0});
                    ++groups.back().count;
                    ++end;
                }
                if (groups.size() > 1)
                {
                    // Stable, so programs with equal counts keep their ascending program order.
                    // Groups of 40, 2 and 2 draws for programs 1, 3 and 7 come out as 3, 7, 1.
                    std::stable_sort(groups.begin(), groups.end(),
                                     [](const DrawGroup& a, const DrawGroup& b) { return a.count < b.count; });
                    uint32_t out = runBegin;
                    for (const DrawGroup& group : groups)
                        for (uint32_t i = 0; i < group.count; ++i)
                            scratch[out++] = order[group.begin + i];
                    // The groups are assembled in scratch first, since writing them directly into
                    // the order would overwrite draws that are still to be copied.
                    std::copy(scratch.begin() + runBegin, scratch.begin() + end, order.begin() + runBegin);
                }
                runBegin = end;
            }
        }

        // Sorts the frame's draws and blits, then walks both lists together in ascending view id.
        // A view appears only if it has at least one draw or blit, so a view that has nothing
        // submitted is not cleared either.
        void executeViews(Context& ctx)
        {
            Frame& frame = ctx.frame;
            std::vector<SortItem>& order = frame.order;   // kept across frames: no allocation per frame
            order.resize(frame.draws.size());
            for (uint32_t i = 0; i < frame.draws.size(); ++i)
                order[i] = {sortKey(ctx, frame.draws[i]), i};
            radixSort(order, frame.sortScratch);
            orderProgramGroups(ctx, frame);
            // Stable sorting keeps the blits of one view in the order they were recorded, which
            // matters when one blit reads what another wrote.
            std::stable_sort(frame.blits.begin(), frame.blits.end(),
                             [](const BlitCommand& a, const BlitCommand& b) { return a.view < b.view; });

            ctx.stats = Stats{};
            size_t drawPos = 0, blitPos = 0;
            while (drawPos < order.size() || blitPos < frame.blits.size())
            {
                // A list that has run out reports kMaxViews, which is above all valid ids, so the
                // minimum below picks the other list. The loop condition ensures that at least one
                // of them still has an entry.
                const ViewId drawView = drawPos < order.size() ? frame.draws[order[drawPos].index].view : kMaxViews;
                const ViewId blitView = blitPos < frame.blits.size() ? frame.blits[blitPos].view : kMaxViews;
                const ViewId view = std::min(drawView, blitView);
                if (ctx.callback)
                    ctx.callback->profilerBegin(ctx.views[view].name.c_str(), 0xffffffff, __FILE__, __LINE__);

                // A view's blits run before its draws, so a draw can sample the copied result. To
                // copy what a view has drawn, the blit has to go into a view with a higher id.
                for (; blitPos < frame.blits.size() && frame.blits[blitPos].view == view; ++blitPos, ++ctx.stats.numBlit)
                    ctx.backend->blit(ctx, frame.blits[blitPos]);

                // beginView() does the clearing, so a view that only has blits is neither bound
                // nor cleared.
                if (drawView == view)
                {
                    ctx.backend->beginView(ctx, view);
                    for (; drawPos < order.size() && frame.draws[order[drawPos].index].view == view; ++drawPos)
                    {
                        const DrawCall& draw = frame.draws[order[drawPos].index];
                        // The uniform writes are applied even when the draw has no valid program,
                        // so such an entry can still change values for later draws. They take
                        // effect in sorted order, not in submission order.
                        applyUniformWrites(ctx, draw.uniformBegin, draw.uniformEnd);
                        if (isValid(draw.program))
                        {
                            ctx.backend->draw(ctx, draw);
                            ++ctx.stats.numDraw;
                        }
                    }
                    ctx.backend->endView(ctx, view);
                }
                ++ctx.stats.numViews;
                if (ctx.callback)
                    ctx.callback->profilerEnd();
            }
        }

        // Hands the finished image to the callback if there is one and otherwise writes a PNG. It
        // has to run before endFrame(), because the back buffer's contents are no longer defined
        // once the buffers have been swapped.
        void deliverScreenShot(Context& ctx)
        {
            if (!ctx.frame.screenShotRequested)
                return;
            std::vector<uint8_t> pixels;
            uint32_t width = 0, height = 0;
            if (!ctx.backend->readBackBuffer(pixels, width, height))
                return;
            const char* path = ctx.frame.screenShotPath.c_str();
            if (ctx.callback)
                ctx.callback->screenShot(path, width, height, width * 4, pixels.data(), uint32_t(pixels.size()), true);
            else if (!writePngBgra8(path, width, height, width * 4, pixels.data(), uint32_t(pixels.size()), true))
                KGFX_ERROR("screenshot: cannot write '%s'", path);
        }
    }

    bool init(const Init& desc)
    {
        if (g_context)
        {
            KGFX_ERROR("init: the layer is already initialised");
            return false;
        }
        // The context stays in this local pointer until all steps have succeeded. Each early
        // return then frees it and leaves g_context null, so init() can be called again.
        std::unique_ptr<Context> ctx = std::make_unique<Context>();
        ctx->init = desc;
        ctx->callback = desc.callback;
        ctx->rendererType = chooseRenderer(desc.type);
        ctx->backend = ctx->rendererType == RendererType::Noop ? createNoopBackend() : createGlBackend();
        if (!ctx->backend || !ctx->backend->init(*ctx))
        {
            KGFX_ERROR("init: the %s renderer could not start", getRendererName(ctx->rendererType));
            if (ctx->callback)
                ctx->callback->fatal(__FILE__, uint16_t(__LINE__), Fatal::UnableToInitialize, "Failed to initialize renderer.");
            return false;
        }
        // The order of these steps matters: the common limits come first, the backend then assigns
        // the supported bits, and only after that are they masked with what the caller allows.
        // Masking earlier would be undone by fillCaps().
        fillCommonCaps(ctx->caps);
        ctx->caps.rendererType = ctx->rendererType;
        ctx->backend->fillCaps(ctx->caps);
        ctx->caps.supported &= desc.capabilities;
        ctx->caps.limits.transientVbSize = desc.limits.transientVbSize;
        ctx->caps.limits.transientIbSize = desc.limits.transientIbSize;

        // The CPU side is allocated once at full size. frame() uploads the used part of these
        // arrays into the two GPU buffers created below.
        ctx->frame.transientVb.resize(desc.limits.transientVbSize);
        ctx->frame.transientIb.resize(desc.limits.transientIbSize);
        const bool transientOk =
            ctx->backend->createBuffer({BufferKind::TransientVertex, 0}, nullptr, desc.limits.transientVbSize, true)
            && ctx->backend->createBuffer({BufferKind::TransientIndex, 0}, nullptr, desc.limits.transientIbSize, true);
        if (!transientOk)
        {
            KGFX_ERROR("init: cannot create the transient buffers");
            ctx->backend->shutdown();
            return false;
        }
        ctx->width = desc.resolution.width;
        ctx->height = desc.resolution.height;
        ctx->resetFlags = desc.resolution.reset;
        // Called directly and not through the public reset(), which does nothing while g_context
        // is null and would also skip a call with unchanged values.
        ctx->backend->reset(ctx->width, ctx->height, ctx->resetFlags);
        g_context = ctx.release();
        return true;
    }

    // Tears down in reverse order: pending updates, then resources, then the transient buffers,
    // and the backend last, since deleting GPU objects needs its context. Without a live context
    // the call does nothing.
    void shutdown()
    {
        if (!g_context)
            return;
        Context* ctx = g_context;
        // Updates recorded since the last frame() still hold their memory and will not be applied
        // any more, so it has to be released here.
        for (ResourceUpdate& update : ctx->frame.updates)
            releaseMemory(update.mem);
        ctx->frame.updates.clear();
        destroyAllResources(*ctx);
        ctx->backend->destroyBuffer({BufferKind::TransientVertex, 0});
        ctx->backend->destroyBuffer({BufferKind::TransientIndex, 0});
        ctx->backend->shutdown();
        g_context = nullptr;
        delete ctx;
    }

    // Acts only when the size or the flags differ from the current ones, so it can be called each
    // frame. The format argument is ignored.
    void reset(uint32_t width, uint32_t height, uint32_t flags, TextureFormat::Enum)
    {
        if (!g_context)
            return;
        if (width == g_context->width && height == g_context->height && flags == g_context->resetFlags)
            return;
        g_context->width = width;
        g_context->height = height;
        g_context->resetFlags = flags;
        g_context->backend->reset(width, height, flags);
    }

    // Runs everything recorded since the previous call, on the calling thread, and returns the
    // incremented frame number. It returns 0 when there is no context. The steps depend on their
    // order: resources are brought up to date first, then the views execute, then the image is
    // read and shown.
    uint32_t frame(bool)
    {
        if (!g_context)
            return 0;
        Context& ctx = *g_context;
        ctx.backend->beginFrame(ctx);
        applyResourceUpdates(ctx);
        uploadTransientBuffers(ctx);
        executeViews(ctx);
        // Writes after the last submit still become the sticky values.
        applyUniformWrites(ctx, ctx.drawUniformBegin, uint32_t(ctx.frame.uniformWrites.size()));
        deliverScreenShot(ctx);
        ctx.backend->endFrame(ctx);
        // Comes after the views have executed and the frame has ended, so whatever it releases was
        // still there for this frame's draws.
        flushDestroys(ctx);

        ctx.stats.width = uint16_t(ctx.width);
        ctx.stats.height = uint16_t(ctx.height);
        // Drops the recorded commands and the half-built draw, and restarts the uniform range at
        // 0. The start index has to go back together with the list, or it would point past the end
        // of the emptied writes.
        ctx.frame.reset();
        ctx.draw = DrawCall{};
        ctx.drawUniformBegin = 0;
        return ++ctx.frameNumber;
    }

    // All rendering happens inside frame(), so there is nothing to run here and the result only
    // tells whether a context exists.
    RenderFrame::Enum renderFrame(int32_t)
    {
        return g_context ? RenderFrame::Render : RenderFrame::NoContext;
    }

    RendererType::Enum getRendererType()
    {
        return g_context ? g_context->rendererType : RendererType::Noop;
    }

    // Any value from Count upwards is clamped to the "Unknown" entry, so the table is never read
    // out of range. Works without a context.
    const char* getRendererName(RendererType::Enum type)
    {
        return kRendererNames[std::min<uint32_t>(type, RendererType::Count)];
    }

    const Caps* getCaps()
    {
        return g_context ? &g_context->caps : nullptr;
    }

    // Points at the live counters, not at a copy. executeViews() zeroes them and counts anew in
    // each frame, so a caller that wants to keep numbers has to copy them.
    const Stats* getStats()
    {
        return g_context ? &g_context->stats : nullptr;
    }

    void setDebug(uint32_t debugFlags)
    {
        if (g_context)
            g_context->debugFlags = debugFlags;
    }

    void dbgTextClear(uint8_t, bool)
    {
    }

    void dbgTextPrintf(uint16_t, uint16_t, uint8_t, const char*, ...)
    {
    }

    void setViewName(ViewId id, const char* name, int32_t length)
    {
        if (!checkView(id, "setViewName"))
            return;
        // At most length characters are read, so the name need not be terminated if length covers
        // it. A null name or a negative length gives an empty name.
        const size_t size = name ? strnlen(name, length < 0 ? 0 : size_t(length)) : 0;
        g_context->views[id].name.assign(name ? name : "", size);
    }

    void setViewRect(ViewId id, uint16_t x, uint16_t y, uint16_t width, uint16_t height)
    {
        if (!checkView(id, "setViewRect"))
            return;
        ViewState& view = g_context->views[id];
        view.rect[0] = x;
        view.rect[1] = y;
        // A width or height of 0 is raised to 1. The OpenGL backend divides by both for the
        // u_viewTexel uniform.
        view.rect[2] = std::max<uint16_t>(width, 1);
        view.rect[3] = std::max<uint16_t>(height, 1);
    }

    // Sizes the rect from the back buffer as it is now, so it does not follow a later reset().
    // Ratios without a case keep the full size.
    void setViewRect(ViewId id, uint16_t x, uint16_t y, BackbufferRatio::Enum ratio)
    {
        if (!checkView(id, "setViewRect"))
            return;
        uint32_t width = g_context->width, height = g_context->height;
        switch (ratio)
        {
        case BackbufferRatio::Half: width /= 2; height /= 2; break;
        case BackbufferRatio::Quarter: width /= 4; height /= 4; break;
        case BackbufferRatio::Eighth: width /= 8; height /= 8; break;
        case BackbufferRatio::Sixteenth: width /= 16; height /= 16; break;
        case BackbufferRatio::Double: width *= 2; height *= 2; break;
        default: break;
        }
        // Clamped before narrowing, as a cast alone would wrap: a doubled 40000 is 80000 and
        // becomes 65535, not 14464. A division that ends at 0 is raised to 1 by the other
        // overload.
        setViewRect(id, x, y, uint16_t(std::min<uint32_t>(width, UINT16_MAX)), uint16_t(std::min<uint32_t>(height, UINT16_MAX)));
    }

    // A width or height of 0 switches the scissor off, which is how the OpenGL backend reads these
    // values in beginView().
    void setViewScissor(ViewId id, uint16_t x, uint16_t y, uint16_t width, uint16_t height)
    {
        if (!checkView(id, "setViewScissor"))
            return;
        uint16_t* scissor = g_context->views[id].scissor;
        scissor[0] = x;
        scissor[1] = y;
        scissor[2] = width;
        scissor[3] = height;
    }

    void setViewClear(ViewId id, uint16_t flags, uint32_t rgba, float depth, uint8_t stencil)
    {
        if (!checkView(id, "setViewClear"))
            return;
        ViewState& view = g_context->views[id];
        view.clearFlags = flags;
        view.clearUsesPalette = false;
        view.clearRgba = rgba;
        view.clearDepth = depth;
        view.clearStencil = stencil;
    }

    // Stores one palette index per colour attachment in place of a colour. The palette is looked
    // up when the view begins, so a palette change before frame() still counts. The OpenGL backend
    // takes index 255 as "do not clear this attachment".
    void setViewClear(ViewId id, uint16_t flags, float depth, uint8_t stencil, uint8_t c0, uint8_t c1, uint8_t c2,
                      uint8_t c3, uint8_t c4, uint8_t c5, uint8_t c6, uint8_t c7)
    {
        if (!checkView(id, "setViewClear"))
            return;
        ViewState& view = g_context->views[id];
        view.clearFlags = flags;
        view.clearUsesPalette = true;
        view.clearDepth = depth;
        view.clearStencil = stencil;
        const uint8_t indices[8] = {c0, c1, c2, c3, c4, c5, c6, c7};
        memcpy(view.clearPalette, indices, sizeof(indices));
    }

    void setPaletteColor(uint8_t index, const float rgba[4])
    {
        if (!g_context || index >= 16 || !rgba)
        {
            KGFX_ERROR("setPaletteColor: invalid palette index %u", index);
            return;
        }
        memcpy(g_context->palette[index], rgba, sizeof(float) * 4);
    }

    void setPaletteColor(uint8_t index, uint32_t rgba)
    {
        // Red is in the top byte and alpha in the lowest: 0xff8000ff becomes 1.0, 0.502, 0.0, 1.0.
        const float color[4] = {float((rgba >> 24) & 0xff) / 255.0f, float((rgba >> 16) & 0xff) / 255.0f,
                                float((rgba >> 8) & 0xff) / 255.0f, float(rgba & 0xff) / 255.0f};
        setPaletteColor(index, color);
    }

    void setViewMode(ViewId id, ViewMode::Enum mode)
    {
        if (!checkView(id, "setViewMode"))
            return;
        // An unknown mode falls back to Default so that the sort key always has a defined layout.
        g_context->views[id].mode = mode < ViewMode::Count ? mode : ViewMode::Default;
    }

    void setViewFrameBuffer(ViewId id, FrameBufferHandle handle)
    {
        if (!checkView(id, "setViewFrameBuffer"))
            return;
        // An invalid handle is accepted on purpose of selecting the back buffer. Only a handle
        // that looks valid but is not alive is refused, and the view then keeps its previous
        // target.
        if (isValid(handle) && !g_context->frameBufferPool.isAlive(handle.idx))
        {
            KGFX_ERROR("setViewFrameBuffer: invalid frame buffer handle %u", handle.idx);
            return;
        }
        g_context->views[id].frameBuffer = handle;
    }

    // Copies both matrices, so the caller's memory may go away after the call. A null pointer
    // stands for the identity, not for "leave unchanged".
    void setViewTransform(ViewId id, const void* view, const void* proj)
    {
        if (!checkView(id, "setViewTransform"))
            return;
        ViewState& state = g_context->views[id];
        if (view)
            memcpy(state.view, view, sizeof(state.view));
        else
            mtxIdentity(state.view);
        if (proj)
            memcpy(state.proj, proj, sizeof(state.proj));
        else
            mtxIdentity(state.proj);
    }

    // Puts back the defaults for everything the view stores, including its name, matrices, target
    // and sort mode.
    void resetView(ViewId id)
    {
        if (checkView(id, "resetView"))
            g_context->views[id] = ViewState{};
    }

    // Never returns null. The pointer refers to the view's own string, so it goes stale when the
    // view is renamed or reset.
    const char* getViewName(ViewId id)
    {
        return g_context && id < kMaxViews ? g_context->views[id].name.c_str() : "";
    }
}
