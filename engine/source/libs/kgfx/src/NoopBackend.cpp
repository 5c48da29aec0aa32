// The backend that draws nothing: it accepts every object and keeps a
// capture of each frame it runs, which tests read.

#include <cstring>

#include "Backend.h"
#include "kgfx/NoopCapture.h"

namespace kgfx
{
    namespace
    {
        // Points into the running backend's m_last and owns nothing: init sets it and shutdown
        // clears it.
        FrameCapture* s_lastCapture = nullptr;
        // Checked on entry by each recording method, but not by beginFrame and endFrame, so
        // switching it off mid-frame keeps what was already recorded.
        bool s_captureEnabled = true;

        // Work is recorded into m_current, and endFrame moves the result to m_last, so readers see
        // finished frames and not one in progress. Blits, view starts and draws go through
        // viewRecord, which files them under the latest view, while updates sit beside the views.
        // Creation calls store nothing, because names and states are read from the Context as the
        // frame runs.
        class NoopBackend final : public Backend
        {
        public:
            bool init(Context&) override
            {
                s_lastCapture = &m_last;
                return true;
            }

            void shutdown() override
            {
                // Must run before the backend is destroyed, or getNoopCapture would return a
                // pointer to freed memory.
                s_lastCapture = nullptr;
            }

            RendererType::Enum type() const override { return RendererType::Noop; }

            // Fixed caps, chosen to match what the OpenGL backend reports on llvmpipe.
            void fillCaps(Caps& caps) override
            {
                caps.supported = KGFX_CAPS_INDEX32 | KGFX_CAPS_INSTANCING | KGFX_CAPS_TEXTURE_BLIT
                                 | KGFX_CAPS_TEXTURE_COMPARE_LEQUAL | KGFX_CAPS_TEXTURE_COMPARE_RESERVED
                                 | KGFX_CAPS_VERTEX_ATTRIB_HALF | KGFX_CAPS_FRAGMENT_DEPTH | KGFX_CAPS_VERTEX_ID;
                caps.homogeneousDepth = true;
                caps.originBottomLeft = true;
                caps.limits.maxTextureSize = 16384;
                caps.limits.maxSamples = 4;
                for (uint32_t format = 0; format < TextureFormat::Count; ++format)
                {
                    if (format == TextureFormat::Unknown || format == TextureFormat::UnknownDepth)
                        continue;
                    uint16_t bits = KGFX_CAPS_FORMAT_TEXTURE_2D | KGFX_CAPS_FORMAT_TEXTURE_CUBE;
                    // A format of 4 bits per pixel gets just the 2D and cube bits; from 8 bits
                    // upwards a format also reports framebuffer and MSAA use.
                    if (textureFormatBitsPerPixel(TextureFormat::Enum(format)) >= 8)
                        bits |= KGFX_CAPS_FORMAT_TEXTURE_FRAMEBUFFER | KGFX_CAPS_FORMAT_TEXTURE_FRAMEBUFFER_MSAA
                                | KGFX_CAPS_FORMAT_TEXTURE_MSAA;
                    caps.formats[format] = bits;
                }
            }

            void reset(uint32_t, uint32_t, uint32_t) override {}

            bool createTexture(TextureHandle, const TextureRecord&, const Memory*) override { return true; }

            // The pixel bytes are copied, so the capture does not need update.mem after the call.
            // update.mem must not be null while capture is on.
            void updateTexture(TextureHandle handle, const ResourceUpdate& update) override
            {
                if (!s_captureEnabled)
                    return;
                CapturedUpdate& captured = m_current.updates.emplace_back();
                captured.kind = CapturedUpdate::Kind::Texture;
                captured.handle = handle.idx;
                captured.x = update.x;
                captured.y = update.y;
                captured.width = update.width;
                captured.height = update.height;
                captured.bytes.assign(update.mem->data, update.mem->data + update.mem->size);
                // One counter numbers updates and view records alike, so a reader can interleave
                // them: an update, a new view and another update get 0, 1 and 2.
                captured.order = m_order++;
            }

            void destroyTexture(TextureHandle) override {}
            bool createFrameBuffer(FrameBufferHandle, const FrameBufferRecord&) override { return true; }
            void destroyFrameBuffer(FrameBufferHandle) override {}
            bool createBuffer(BufferId, const void*, uint32_t, bool) override { return true; }

            void updateBuffer(BufferId id, uint32_t offset, const void* data, uint32_t size) override
            {
                // Other buffer kinds are dropped before the counter moves, so they leave no gap in
                // the order values.
                if (!s_captureEnabled || (id.kind != BufferKind::DynamicVertex && id.kind != BufferKind::DynamicIndex))
                    return;
                CapturedUpdate& captured = m_current.updates.emplace_back();
                captured.kind = id.kind == BufferKind::DynamicVertex ? CapturedUpdate::Kind::DynamicVertexBuffer
                                                                     : CapturedUpdate::Kind::DynamicIndexBuffer;
                captured.handle = id.idx;
                captured.offset = offset;
                const uint8_t* bytes = static_cast<const uint8_t*>(data);
                captured.bytes.assign(bytes, bytes + size);
                captured.order = m_order++;
            }

            void destroyBuffer(BufferId) override {}
            bool createShader(ShaderHandle, const ShaderBinary&) override { return true; }
            void destroyShader(ShaderHandle) override {}
            bool createProgram(ProgramHandle, ShaderHandle, ShaderHandle) override { return true; }
            void destroyProgram(ProgramHandle) override {}

            void setObjectName(NamedObject, uint16_t, const std::string&) override {}

            // Runs even with capture off. The fresh FrameCapture discards whatever was recorded
            // since the last endFrame, and order values restart at 0.
            void beginFrame(const Context& ctx) override
            {
                m_current = FrameCapture{};
                m_current.frame = ctx.frameNumber;
                m_order = 0;
            }

            void blit(const Context& ctx, const BlitCommand& blit) override
            {
                if (!s_captureEnabled)
                    return;
                // A blit can be the first work to reach a view. It then creates the record, and
                // ran is left for beginView to set.
                CapturedBlit& captured = viewRecord(ctx, blit.view).blits.emplace_back();
                captured.dst = blit.dst;
                captured.src = blit.src;
                captured.dstX = blit.dstX;
                captured.dstY = blit.dstY;
                captured.srcX = blit.srcX;
                captured.srcY = blit.srcY;
                captured.width = blit.width;
                captured.height = blit.height;
            }

            void beginView(const Context& ctx, ViewId id) override
            {
                if (!s_captureEnabled)
                    return;
                CapturedView& view = viewRecord(ctx, id);
                const ViewState& state = ctx.views[id];
                view.ran = true;
                view.clearFlags = state.clearFlags;
                view.clearDepth = state.clearDepth;
                view.clearStencil = state.clearStencil;
                // Without a colour clear the per-attachment fields keep their initial values; the
                // depth and stencil values are recorded whatever the flags say.
                if ((state.clearFlags & KGFX_CLEAR_COLOR) == 0)
                    return;
                for (uint32_t i = 0; i < 8; ++i)
                {
                    if (state.clearUsesPalette)
                    {
                        // Index 255 marks an attachment that is not cleared. Other indices are
                        // masked to 0..15, so 17 reads palette entry 1.
                        const uint8_t index = state.clearPalette[i];
                        view.clearsAttachment[i] = index != UINT8_MAX;
                        if (view.clearsAttachment[i])
                            memcpy(view.clearColor[i], ctx.palette[index & 15], sizeof(float) * 4);
                    }
                    else
                    {
                        view.clearsAttachment[i] = true;
                        // Red is in the top byte and alpha in the lowest: 0x336699ff is shifted by
                        // 24, 16, 8 and 0 and gives 0.2, 0.4, 0.6, 1.0. All eight attachments get
                        // this same colour.
                        for (uint32_t c = 0; c < 4; ++c)
                            view.clearColor[i][c] = float((state.clearRgba >> (24 - 8 * c)) & 0xff) / 255.0f;
                    }
                }
            }

            void draw(const Context& ctx, const DrawCall& draw) override
            {
                if (!s_captureEnabled)
                    return;
                CapturedDraw& captured = viewRecord(ctx, draw.view).draws.emplace_back();
                const ProgramRecord& program = ctx.programs[draw.program.idx];
                captured.program = draw.program;
                captured.programName = program.name;
                captured.state = draw.state;
                captured.depth = draw.depth;
                captured.submitIndex = draw.seq;
                captured.numVertices = draw.numVertices;
                captured.numIndices = draw.numIndices;
                captured.numInstances = draw.numInstances;
                captured.instanceStride = draw.instanceStride;
                captured.numMatrices = draw.numMatrices;
                // draw.matrix counts whole matrices, so index 2 starts at float 32 of the frame's
                // array.
                memcpy(captured.model, &ctx.frame.matrices[size_t(draw.matrix) * 16], sizeof(captured.model));
                for (uint8_t stage = 0; stage < kMaxTextureSamplers; ++stage)
                {
                    const TextureBinding& binding = draw.bindings[stage];
                    if (!isValid(binding.texture))
                        continue;
                    const TextureRecord& texture = ctx.textures[binding.texture.idx];
                    // With the sentinel value the binding has no flags of its own, so those of the
                    // texture record are stored in their place.
                    const uint32_t flags = binding.flags == KGFX_SAMPLER_FROM_TEXTURE ? uint32_t(texture.flags) : binding.flags;
                    captured.bindings.push_back({stage, binding.texture, flags, texture.name});
                }
                // Fragment shader uniforms come first, then those the vertex shader adds. The
                // findUniform check keeps a uniform used by both from being listed twice.
                for (ShaderHandle shader : {program.fsh, program.vsh})
                    for (UniformHandle handle : ctx.shaders[shader.idx].uniforms)
                    {
                        const UniformRecord& uniform = ctx.uniforms[handle.idx];
                        if (captured.findUniform(uniform.name.c_str()))
                            continue;
                        captured.uniforms.push_back({uniform.name, uniform.type, uniform.value});
                    }
            }

            void endView(const Context&, ViewId) override {}

            bool readBackBuffer(std::vector<uint8_t>&, uint32_t&, uint32_t&) override
            {
                return false; // nothing is drawn, so there is no image
            }

            // Runs with capture off too, so the last capture is then replaced by one with a frame
            // number and screenshot request but no views.
            void endFrame(const Context& ctx) override
            {
                m_current.screenShotRequested = ctx.frame.screenShotRequested;
                m_current.screenShotPath = ctx.frame.screenShotPath;
                m_last = std::move(m_current);
                // A moved-from FrameCapture has no guaranteed contents, so a fresh one takes its
                // place.
                m_current = FrameCapture{};
            }

        private:
            // Returns the record for a run of consecutive work on one view. Only the last record
            // is compared, so work for views 1, 1, 2, 1 gives three records. The reference points
            // into the views container and may dangle once another view is added.
            CapturedView& viewRecord(const Context& ctx, ViewId id)
            {
                if (m_current.views.empty() || m_current.views.back().id != id)
                {
                    CapturedView& view = m_current.views.emplace_back();
                    const ViewState& state = ctx.views[id];
                    view.id = id;
                    view.name = state.name;
                    view.frameBuffer = state.frameBuffer;
                    if (isValid(state.frameBuffer))
                        view.frameBufferName = ctx.frameBuffers[state.frameBuffer.idx].name;
                    memcpy(view.rect, state.rect, sizeof(view.rect));
                    view.mode = state.mode;
                    memcpy(view.view, state.view, sizeof(view.view));
                    memcpy(view.proj, state.proj, sizeof(view.proj));
                    view.order = m_order++;
                }
                return m_current.views.back();
            }

            FrameCapture m_current;
            FrameCapture m_last;
            uint32_t m_order = 0;
        };
    }

    const CapturedUniform* CapturedDraw::findUniform(const char* name) const
    {
        for (const CapturedUniform& uniform : uniforms)
            if (uniform.name == name)
                return &uniform;
        return nullptr;
    }

    // An id can occur more than once in a frame. The first record wins, so later ones are reached
    // by walking views.
    const CapturedView* FrameCapture::findView(ViewId id) const
    {
        for (const CapturedView& view : views)
            if (view.id == id)
                return &view;
        return nullptr;
    }

    // Null before init and after shutdown. The next endFrame overwrites the capture in place, so
    // copy whatever must outlast a frame.
    const FrameCapture* getNoopCapture()
    {
        return s_lastCapture;
    }

    // Takes effect at the next backend call; init and shutdown do not reset it.
    void setNoopCaptureEnabled(bool enabled)
    {
        s_captureEnabled = enabled;
    }

    std::unique_ptr<Backend> createNoopBackend()
    {
        return std::make_unique<NoopBackend>();
    }
}
