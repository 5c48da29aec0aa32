// OpenGL 3.3 core backend on an SDL2 window, functions loaded by libepoxy.

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "Backend.h"
#include "GlFormats.h"
#include "Log.h"
#include "Matrix.h"

namespace kgfx
{
    namespace
    {
        // Per-instance data reaches the shader as up to five vec4 attributes, 16 bytes each, so at
        // most 80 bytes per instance can be read.
        constexpr uint32_t kInstanceChunks = 5;
        const char* const kInstanceNames[kInstanceChunks] = {"i_data0", "i_data1", "i_data2", "i_data3", "i_data4"};

        // Uniforms that the backend fills by itself from the view and the draw. The order must
        // match kPredefinedNames, because createProgram() casts the index of the matching name
        // straight to this type.
        enum class Predefined : uint8_t
        {
            ViewRect, ViewTexel, View, InvView, Proj, InvProj, ViewProj, InvViewProj, Model, ModelView,
            ModelViewProj, AlphaRef4, Count
        };
        const char* const kPredefinedNames[] = {
            "u_viewRect", "u_viewTexel", "u_view", "u_invView", "u_proj", "u_invProj", "u_viewProj",
            "u_invViewProj", "u_model", "u_modelView", "u_modelViewProj", "u_alphaRef4",
        };

        // One texture handle in GL terms. A plain texture has only id, a write-only render target
        // has only the renderbuffer, and a multisampled target that can be sampled has both: it is
        // drawn into the renderbuffer and resolved into id.
        struct GlTexture
        {
            GLuint id = 0;             // sampled texture (resolve target of MSAA textures)
            GLuint renderbuffer = 0;   // MSAA or write-only storage
            GLenum target = GL_TEXTURE_2D;
            GLsizei samples = 1;
            TextureFormat::Enum format = TextureFormat::Unknown;
            GLenum internalFormat = 0;
            uint8_t numMips = 1;
            uint16_t width = 0, height = 0;
            uint32_t samplerFlags = 0;     // the texture's own flags
            // The sampler settings last written into the GL texture. They belong to the texture
            // object and not to a texture unit, so bindTextures() compares them per texture and
            // sends them again only on a change.
            uint32_t appliedSampler = UINT32_MAX;
            float appliedAnisotropy = 0.0f;
            bool depth = false;
            bool integer = false;
        };

        // A frame buffer handle in GL terms. Draws go to fbo, and endView() copies the result to
        // resolveFbo when that one exists.
        struct GlFrameBuffer
        {
            GLuint fbo = 0;
            GLuint resolveFbo = 0;         // set when an attachment is multisampled
            uint8_t numColor = 0;
            TextureHandle attachments[kMaxFrameBufferAttachments];
            uint8_t num = 0;
            uint16_t width = 0, height = 0;
            GLbitfield resolveMask = 0;
        };

        struct GlBuffer
        {
            GLuint id = 0;
            uint32_t size = 0;
        };

        // A uniform of one program that is fed from the layer's uniform table. GL keeps uniform
        // values per program, so the record of what was sent has to be kept per program too.
        struct GlUniform
        {
            GLint location;
            UniformHandle handle;
            UniformType::Enum type;
            GLsizei count;
            // What the program holds: a value is sent again only when it changed.
            std::vector<float> sent;
        };

        // A uniform found under one of the predefined names. It has no record of sent values, so
        // uploadUniforms() sends it with each draw.
        struct GlPredefined
        {
            GLint location;
            Predefined kind;
            GLsizei count;
        };

        // Locations are looked up once after linking. A location of -1 means the shader does not
        // use that attribute, and bindVertexInput() skips it.
        struct GlProgram
        {
            GLuint id = 0;
            GLint attribLocation[Attrib::Count];
            GLint instanceLocation[kInstanceChunks];
            std::vector<GlUniform> uniforms;
            std::vector<GlPredefined> predefined;
        };

        // The current view's matrices, with the products and inverses worked out once in
        // beginView() and then read by all draws of the view.
        struct ViewMatrices
        {
            float view[16], proj[16], viewProj[16], invView[16], invProj[16], invViewProj[16];
            float rect[4];
        };

        bool isMultisampled(const GlTexture& texture) { return texture.samples > 1; }

        void GLAPIENTRY reportDebugMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message, const void*)
        {
            // Other message types, such as performance hints and notifications, are dropped to
            // keep the log readable.
            if (type == GL_DEBUG_TYPE_ERROR)
                KGFX_ERROR("OpenGL debug: %s", message);
        }

        // Vertices between two flushes of a long pass (GlBackend::flushLongPass).
        constexpr uint32_t kVerticesPerFlush = 32768;

        // Keeps the GL objects in tables indexed by handle and caches the last state sent, so
        // repeated draws skip calls that change nothing. The caches are right only if all changes
        // to the same GL state go through this class or are followed by invalidateState().
        class GlBackend final : public Backend
        {
        public:
            bool init(Context& ctx) override;
            void shutdown() override;
            RendererType::Enum type() const override { return RendererType::OpenGL; }
            void fillCaps(Caps& caps) override;
            void reset(uint32_t width, uint32_t height, uint32_t flags) override;

            bool createTexture(TextureHandle handle, const TextureRecord& texture, const Memory* mem) override;
            void updateTexture(TextureHandle handle, const ResourceUpdate& update) override;
            void destroyTexture(TextureHandle handle) override;
            bool createFrameBuffer(FrameBufferHandle handle, const FrameBufferRecord& fb) override;
            void destroyFrameBuffer(FrameBufferHandle handle) override;
            bool createBuffer(BufferId id, const void* data, uint32_t size, bool dynamic) override;
            void updateBuffer(BufferId id, uint32_t offset, const void* data, uint32_t size) override;
            void destroyBuffer(BufferId id) override;
            bool createShader(ShaderHandle handle, const ShaderBinary& binary) override;
            void destroyShader(ShaderHandle handle) override;
            bool createProgram(ProgramHandle handle, ShaderHandle vsh, ShaderHandle fsh) override;
            void destroyProgram(ProgramHandle handle) override;

            void setObjectName(NamedObject kind, uint16_t idx, const std::string& name) override;
            void beginFrame(const Context& ctx) override;
            void blit(const Context& ctx, const BlitCommand& blit) override;
            void beginView(const Context& ctx, ViewId id) override;
            void draw(const Context& ctx, const DrawCall& draw) override;
            void endView(const Context& ctx, ViewId id) override;
            bool readBackBuffer(std::vector<uint8_t>& pixels, uint32_t& width, uint32_t& height) override;
            void endFrame(const Context& ctx) override;

        private:
            // Each buffer kind has its own table, so the same idx in two kinds names two different
            // buffers.
            GlBuffer& buffer(BufferId id) { return m_buffers[size_t(id.kind)][id.idx]; }
            void uploadImage(const GlTexture& texture, const Memory* mem);
            void attach(GLenum attachment, const GlTexture& texture, bool resolveTarget);
            void applyState(uint64_t state, uint32_t blendFactor);
            void bindTextures(const DrawCall& draw);
            void uploadUniforms(const Context& ctx, GlProgram& program, const DrawCall& draw);
            void bindVertexInput(const Context& ctx, const GlProgram& program, const DrawCall& draw);
            void resolve(const GlFrameBuffer& fb);
            // Forces the next draw to send its whole render state and vertex input again. Must
            // follow any GL call that changes state behind applyState() or bindVertexInput().
            void invalidateState()
            {
                m_stateValid = false;
                m_vertexInputValid = false;
            }
            void drawInstances(const DrawCall& draw, uint32_t first, uint32_t count);
            void flushLongPass(uint64_t vertices);

            // Borrowed, not owned. init() stores the address, and the context object stays at it
            // for as long as the backend lives.
            Context* m_ctx = nullptr;
            SDL_Window* m_window = nullptr;
            SDL_GLContext m_glContext = nullptr;
            GLuint m_vao = 0;
            GLuint m_blitFbo[2] = {};
            GLint m_maxSamples = 1;
            GLint m_maxTextureSize = 0;
            float m_maxAnisotropy = 0.0f;   // 0: no anisotropic filtering
            float m_anisotropy = 0.0f;      // what anisotropic samplers get under the current reset flags
            bool m_khrDebug = false;
            bool m_s3tc = false;
            bool m_bptc = false;
            bool m_baseInstance = false;
            // Starts at a value that reset() never computes, so the first reset() always sets the
            // swap interval.
            int m_swapInterval = -1;

            std::vector<GlTexture> m_textures{kMaxTextures};
            std::vector<GlFrameBuffer> m_frameBuffers{kMaxFrameBuffers};
            std::vector<GlBuffer> m_buffers[7];
            // The parentheses matter: with braces these two numbers would be taken as the elements
            // of the list.
            std::vector<GLuint> m_shaders = std::vector<GLuint>(kMaxShaders, 0);
            std::vector<GlProgram> m_programs{kMaxPrograms};

            // Per-view and per-draw caches.
            ViewMatrices m_viewMatrices{};
            // The target of the view being drawn, which endView() needs for the resolve. Invalid
            // stands for the back buffer.
            FrameBufferHandle m_viewFrameBuffer{UINT16_MAX};
            bool m_stateValid = false;
            uint64_t m_state = 0;
            uint32_t m_blendFactor = 0;
            GLuint m_currentProgram = 0;
            // One bit per attribute location that is enabled in the single vertex array object. It
            // must always mirror GL, since bindVertexInput() switches only the locations that
            // differ.
            uint32_t m_enabledAttribs = 0;
            // The vertex input last specified (see bindVertexInput): a run of draws of one mesh and
            // program specifies it once. Deleting a buffer or program clears it, as GL reuses names.
            struct VertexInput
            {
                // All values that decide the attribute pointers. The program is part of it because
                // attribute locations may differ between programs, even for the same mesh.
                GLuint program, vertexBuffer, instanceBuffer;
                uint16_t layout;
                uint32_t startVertex, instanceStride, instanceOffset;
                bool operator==(const VertexInput&) const = default;
            };
            VertexInput m_vertexInput{};
            bool m_vertexInputValid = false;
            // Vertices drawn since the last glFlush (see flushLongPass).
            uint64_t m_verticesSinceFlush = 0;
            // The texture last bound on each unit by bindTextures(). A value of 0 means unknown,
            // which makes the next draw bind again, so code that binds on unit 0 for its own use
            // clears that entry.
            GLuint m_boundTextures[kMaxTextureSamplers] = {};
        };

        // Creates the GL context on the caller's window and reads what the driver offers. It
        // returns false with the context removed if the version is too low. No other method may
        // run before this one has succeeded.
        bool GlBackend::init(Context& ctx)
        {
            m_ctx = &ctx;
            m_window = static_cast<SDL_Window*>(ctx.init.platformData.nwh);
            if (!m_window)
            {
                KGFX_ERROR("OpenGL: no window given (platformData.nwh)");
                return false;
            }
            // SDL reads these attributes when the context is created, so setting them later would
            // have no effect.
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
            m_glContext = SDL_GL_CreateContext(m_window);
            if (!m_glContext)
            {
                KGFX_ERROR("OpenGL: cannot create a 3.3 core context: %s", SDL_GetError());
                return false;
            }
            SDL_GL_MakeCurrent(m_window, m_glContext);
            // epoxy encodes versions as major times 10 plus minor, so 33 is 3.3. It asks the
            // current context, hence the SDL_GL_MakeCurrent() before it.
            if (epoxy_gl_version() < 33)
            {
                KGFX_ERROR("OpenGL: version %d.%d is below 3.3", epoxy_gl_version() / 10, epoxy_gl_version() % 10);
                // The vertex array and blit frame buffers do not exist yet and their names are
                // still 0, which GL ignores on deletion.
                shutdown();
                return false;
            }
            glGetIntegerv(GL_MAX_SAMPLES, &m_maxSamples);
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_maxTextureSize);
            if (epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic") || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
                glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &m_maxAnisotropy);
            m_s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
            m_khrDebug = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug");
            if (m_khrDebug && ctx.init.debug)
            {
                glEnable(GL_DEBUG_OUTPUT);
                // Synchronous output makes the callback run inside the call that caused the
                // message, so a breakpoint there shows the culprit on the stack.
                glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
                glDebugMessageCallback(reportDebugMessage, nullptr);
            }
            // Both features are core from 4.2, so the extension strings matter only for older
            // contexts. m_baseInstance decides whether draw() may split instanced draws.
            m_bptc = epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_compression_bptc");
            m_baseInstance = epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_base_instance");
            KGFX_INFO("OpenGL: %s, %s, max samples %d", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                      reinterpret_cast<const char*>(glGetString(GL_RENDERER)), m_maxSamples);

            for (std::vector<GlBuffer>& list : m_buffers)
                list.resize(kMaxBuffers);
            // A core profile does not draw without a vertex array object. This one stays bound and
            // is respecified as draws change.
            glGenVertexArrays(1, &m_vao);
            glBindVertexArray(m_vao);
            glGenFramebuffers(2, m_blitFbo);
            // The image data has no padding between rows. With GL's default alignment of 4, a row
            // of three RGB8 pixels would be read as 12 bytes and not 9, which would skew the
            // picture.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            // Filters across the edges of cube faces; otherwise seams show in the smaller mips.
            glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
            return true;
        }

        // Does nothing without a context, so it may be called twice. The window was passed in by
        // the caller and is left alone.
        void GlBackend::shutdown()
        {
            if (m_glContext)
            {
                glDeleteFramebuffers(2, m_blitFbo);
                glDeleteVertexArrays(1, &m_vao);
                SDL_GL_DeleteContext(m_glContext);
                m_glContext = nullptr;
            }
        }

        // Assigns the supported bits outright, so anything set before is lost; init() masks them
        // afterwards. The device limits were read in init().
        void GlBackend::fillCaps(Caps& caps)
        {
            caps.supported = KGFX_CAPS_INDEX32 | KGFX_CAPS_INSTANCING | KGFX_CAPS_TEXTURE_BLIT
                             | KGFX_CAPS_TEXTURE_COMPARE_LEQUAL | KGFX_CAPS_TEXTURE_COMPARE_RESERVED
                             | KGFX_CAPS_VERTEX_ATTRIB_HALF | KGFX_CAPS_VERTEX_ATTRIB_UINT10
                             | KGFX_CAPS_FRAGMENT_DEPTH | KGFX_CAPS_VERTEX_ID;
            // Clip-space depth runs from -1 to 1 in OpenGL, and texture rows start at the bottom.
            // Code that builds projections or full-screen quads needs to know both.
            caps.homogeneousDepth = true;
            caps.originBottomLeft = true;
            caps.limits.maxTextureSize = uint32_t(m_maxTextureSize);
            caps.limits.maxSamples = uint32_t(std::max(1, m_maxSamples));
            for (uint32_t format = 0; format < TextureFormat::Count; ++format)
            {
                const gl::TextureFormatInfo& info = gl::textureFormat(TextureFormat::Enum(format));
                // An internal format of 0 marks a format without a GL counterpart, and its
                // capability bits stay untouched.
                if (info.internalFormat == 0)
                    continue;
                if (info.compressed)
                {
                    // Relies on the order of the enum: formats up to BC3 need the S3TC extension,
                    // those up to BC5 are core in GL 3, and the later ones need BPTC. A compressed
                    // format inserted elsewhere would be tested against the wrong flag.
                    const bool available = format <= TextureFormat::BC3 ? m_s3tc
                                           : format <= TextureFormat::BC5 ? true : m_bptc;
                    if (available)
                        caps.formats[format] = KGFX_CAPS_FORMAT_TEXTURE_2D | KGFX_CAPS_FORMAT_TEXTURE_CUBE;
                    continue;
                }
                uint16_t bits = KGFX_CAPS_FORMAT_TEXTURE_2D | KGFX_CAPS_FORMAT_TEXTURE_CUBE;
                // RGB8 counts as a render target even where GL cannot draw to it, because
                // createTexture() stores such targets as RGBA8.
                if (info.renderable || format == TextureFormat::RGB8)
                    bits |= KGFX_CAPS_FORMAT_TEXTURE_FRAMEBUFFER;
                // Integer formats can be drawn to but are not offered with multisampling.
                if (info.renderable && !info.integer)
                    bits |= KGFX_CAPS_FORMAT_TEXTURE_FRAMEBUFFER_MSAA | KGFX_CAPS_FORMAT_TEXTURE_MSAA;
                caps.formats[format] = bits;
            }
        }

        // Anisotropy ends up as 0 without the extension, 1 when it is available but not requested,
        // and the device maximum with the flag. Textures pick up a new value when next bound,
        // because bindTextures() compares it with the value each texture was given.
        void GlBackend::reset(uint32_t, uint32_t, uint32_t flags)
        {
            // Back-buffer MSAA would need a new context; only vsync and anisotropy (at bind) apply.
            m_anisotropy = m_maxAnisotropy > 0.0f ? ((flags & KGFX_RESET_MAXANISOTROPY) ? m_maxAnisotropy : 1.0f) : 0.0f;
            const int swapInterval = (flags & KGFX_RESET_VSYNC) ? 1 : 0;
            if (swapInterval != m_swapInterval)
                SDL_GL_SetSwapInterval(swapInterval);
            m_swapInterval = swapInterval;
        }

        // Defines the storage of each face and mip of the texture that is currently bound. The
        // data is read as one block, face by face, and within a face from the largest mip to the
        // smallest.
        void GlBackend::uploadImage(const GlTexture& texture, const Memory* mem)
        {
            const gl::TextureFormatInfo& info = gl::textureFormat(texture.format);
            const uint32_t sides = texture.target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
            const GLenum internal = texture.internalFormat;
            uint32_t offset = 0;
            for (uint32_t side = 0; side < sides; ++side)
                for (uint8_t mip = 0; mip < texture.numMips; ++mip)
                {
                    const GLenum target = sides == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + side : GL_TEXTURE_2D;
                    // A side never drops below one pixel. A 4x2 texture has mips of 4x2, 2x1 and
                    // 1x1; as RGBA8 these take 32, 8 and 4 bytes, so they start at offsets 0, 32
                    // and 40.
                    const GLsizei width = std::max(1, texture.width >> mip), height = std::max(1, texture.height >> mip);
                    const uint32_t size = textureStorageSize(texture.format, uint32_t(width), uint32_t(height));
                    // Without data, glTexImage2D gets null and only reserves storage with
                    // undefined contents, which is what render targets need.
                    const void* data = mem ? mem->data + offset : nullptr;
                    if (info.compressed)
                    {
                        if (data)
                            glCompressedTexImage2D(target, mip, internal, width, height, 0, GLsizei(size), data);
                    }
                    else
                        glTexImage2D(target, mip, GLint(internal), width, height, 0, info.format, info.type, data);
                    offset += size;
                }
        }

        // Builds the GL objects in a local record and stores it in the table only after GL has
        // reported no error, so a failed call leaves the slot as it was.
        bool GlBackend::createTexture(TextureHandle handle, const TextureRecord& record, const Memory* mem)
        {
            const gl::TextureFormatInfo& info = gl::textureFormat(record.info.format);
            GlTexture texture;
            texture.format = record.info.format;
            texture.numMips = record.info.numMips;
            texture.width = record.info.width;
            texture.height = record.info.height;
            texture.target = record.info.cubeMap ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
            texture.samplerFlags = uint32_t(record.flags);
            texture.depth = isDepthFormat(record.info.format);
            texture.integer = info.integer;
            const uint32_t msaa = uint32_t((record.flags & KGFX_TEXTURE_RT_MSAA_MASK) >> KGFX_TEXTURE_RT_MSAA_SHIFT);
            const bool renderTarget = (record.flags & KGFX_TEXTURE_RT_MASK) != 0;
            const bool writeOnly = (record.flags & KGFX_TEXTURE_RT_WRITE_ONLY) != 0;
            // The flag field holds an exponent: 0 and 1 mean no multisampling, 2 means 2 samples,
            // 3 means 4 and 4 means 8. The result is capped at what the device supports.
            texture.samples = msaa > 1 ? std::min<GLsizei>(1 << (msaa - 1), m_maxSamples) : 1;
            // uploadImage() skips compressed levels that have no data, so the texture would be
            // left without storage.
            if (info.compressed && !mem)
            {
                KGFX_ERROR("OpenGL: compressed texture without data");
                return false;
            }

            // Empties the queue of older errors, so that the check further down reports only what
            // this function caused.
            while (glGetError() != GL_NO_ERROR) {}
            // RGB8 is not colour-renderable everywhere: targets store RGBA8.
            texture.internalFormat = texture.format == TextureFormat::RGB8 && renderTarget ? GL_RGBA8 : info.internalFormat;
            // Multisampled and write-only targets get a renderbuffer. A sample count of 0 requests
            // ordinary single-sample storage.
            if (renderTarget && (texture.samples > 1 || writeOnly))
            {
                glGenRenderbuffers(1, &texture.renderbuffer);
                glBindRenderbuffer(GL_RENDERBUFFER, texture.renderbuffer);
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, texture.samples > 1 ? texture.samples : 0, texture.internalFormat,
                                                 texture.width, texture.height);
            }
            // All textures except write-only targets also need a texture object to be sampled. For
            // a multisampled target it is single-sampled and receives the resolved image.
            if (!writeOnly || !renderTarget)
            {
                glGenTextures(1, &texture.id);
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(texture.target, texture.id);
                // The bind above replaced whatever unit 0 held, so the cached entry no longer
                // holds and the next draw must bind again.
                m_boundTextures[0] = 0;
                // Initial data for a render target is ignored; its contents start out undefined.
                uploadImage(texture, renderTarget ? nullptr : mem);
                gl::applySampler(texture.target, texture.samplerFlags, texture.numMips, texture.integer, m_anisotropy);
                texture.appliedSampler = texture.samplerFlags;
                texture.appliedAnisotropy = m_anisotropy;
            }
            const GLenum error = glGetError();
            if (error != GL_NO_ERROR)
            {
                KGFX_ERROR("OpenGL: texture %ux%u %s failed (0x%x)", texture.width, texture.height,
                           textureFormatName(texture.format), error);
                // Whichever of the two names was not created is still 0, and GL ignores 0 on
                // deletion.
                glDeleteTextures(1, &texture.id);
                glDeleteRenderbuffers(1, &texture.renderbuffer);
                return false;
            }
            m_textures[handle.idx] = texture;
            return true;
        }

        // Replaces a rectangle of one mip, and of one face for cube maps. Write-only targets have
        // no texture object and are skipped.
        void GlBackend::updateTexture(TextureHandle handle, const ResourceUpdate& update)
        {
            const GlTexture& texture = m_textures[handle.idx];
            if (texture.id == 0)
                return;
            const gl::TextureFormatInfo& info = gl::textureFormat(texture.format);
            const uint32_t bytesPerPixel = textureFormatBitsPerPixel(texture.format) / 8;
            const GLenum target = texture.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + update.side : GL_TEXTURE_2D;
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(texture.target, texture.id);
            m_boundTextures[0] = 0;
            const uint8_t* pixels = update.mem->data;
            std::vector<uint8_t> packed;
            // With 4 bytes per pixel, a pitch of 64 becomes a row length of 16 pixels, whatever
            // the width of the rectangle. A pitch of 50 is no multiple of 4 and takes the packing
            // branch. A pitch of 0 gives row length 0, which GL takes as rows without gaps.
            if (bytesPerPixel && update.pitch % bytesPerPixel == 0)
                glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(update.pitch / bytesPerPixel));
            else
            {
                // GL counts row lengths in pixels: rows of any other pitch are packed tight first.
                const size_t rowBytes = textureStorageSize(texture.format, update.width, 1);
                packed.resize(rowBytes * update.height);
                for (uint32_t row = 0; row < update.height; ++row)
                    memcpy(packed.data() + row * rowBytes, pixels + size_t(row) * update.pitch, rowBytes);
                // The packed copy is declared outside the branch because it has to live until
                // glTexSubImage2D() has read it.
                pixels = packed.data();
            }
            glTexSubImage2D(target, update.mip, update.x, update.y, update.width, update.height, info.format, info.type,
                            pixels);
            // The row length is global GL state. Left in place, it would distort the next upload
            // in uploadImage(), which expects rows without gaps.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        }

        void GlBackend::destroyTexture(TextureHandle handle)
        {
            GlTexture& texture = m_textures[handle.idx];
            // GL may hand out the same name again for a new texture. A stale entry would then look
            // like a match, and bindTextures() would skip a bind that is needed.
            for (GLuint& bound : m_boundTextures)
                if (bound == texture.id)
                    bound = 0;
            glDeleteTextures(1, &texture.id);
            glDeleteRenderbuffers(1, &texture.renderbuffer);
            texture = GlTexture{};
        }

        // Attaches to the frame buffer bound at GL_FRAMEBUFFER. Drawing prefers the renderbuffer,
        // while the resolve side always takes the texture. A plain texture has no renderbuffer, so
        // both cases attach its mip 0.
        void GlBackend::attach(GLenum attachment, const GlTexture& texture, bool resolveTarget)
        {
            if (!resolveTarget && texture.renderbuffer)
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, texture.renderbuffer);
            else
                glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture.id, 0);
        }

        // Builds one frame buffer for drawing and, if a sampled attachment is multisampled, a
        // second one with the textures to resolve into. The attached textures must exist already,
        // since their GL names are read here.
        bool GlBackend::createFrameBuffer(FrameBufferHandle handle, const FrameBufferRecord& record)
        {
            GlFrameBuffer fb;
            fb.num = record.num;
            fb.width = record.width;
            fb.height = record.height;
            std::copy_n(record.attachments, record.num, fb.attachments);
            bool multisampled = false;
            for (uint8_t i = 0; i < record.num; ++i)
            {
                const GlTexture& texture = m_textures[record.attachments[i].idx];
                if (texture.target != GL_TEXTURE_2D)
                {
                    KGFX_ERROR("OpenGL: cube textures cannot be frame buffer attachments");
                    return false;
                }
                // A multisampled attachment that is write-only has no texture to resolve into, so
                // by itself it does not call for a second frame buffer.
                multisampled |= isMultisampled(texture) && texture.id != 0;
            }

            GLenum drawBuffers[kMaxFrameBufferAttachments];
            const GLuint count = multisampled ? 2 : 1;
            GLuint fbos[2] = {};
            glGenFramebuffers(GLsizei(count), fbos);
            // Pass 0 sets up the drawing side and pass 1 the resolve side. The second pass leaves
            // out attachments that have no texture.
            for (GLuint pass = 0; pass < count; ++pass)
            {
                glBindFramebuffer(GL_FRAMEBUFFER, fbos[pass]);
                uint8_t numColor = 0;
                for (uint8_t i = 0; i < record.num; ++i)
                {
                    const GlTexture& texture = m_textures[record.attachments[i].idx];
                    if (pass == 1 && texture.id == 0)
                        continue;
                    if (texture.depth)
                    {
                        // Only D24S8 carries stencil; attaching another depth format at the
                        // combined point would leave the frame buffer incomplete.
                        const GLenum attachment = texture.format == TextureFormat::D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
                        attach(attachment, texture, pass == 1);
                        if (pass == 0)
                            fb.resolveMask |= texture.format == TextureFormat::D24S8 ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : GL_DEPTH_BUFFER_BIT;
                    }
                    else
                    {
                        // Colour attachments are numbered separately from the list, so a depth
                        // texture in between leaves no gap: colour, depth, colour become colour 0,
                        // depth and colour 1.
                        drawBuffers[numColor] = GL_COLOR_ATTACHMENT0 + numColor;
                        attach(drawBuffers[numColor], texture, pass == 1);
                        ++numColor;
                    }
                }
                if (numColor > 0)
                    glDrawBuffers(numColor, drawBuffers);
                else
                {
                    // A frame buffer with depth only, such as a shadow map, must not name a colour
                    // buffer to draw or read, or it may count as incomplete.
                    glDrawBuffer(GL_NONE);
                    glReadBuffer(GL_NONE);
                }
                const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
                if (status != GL_FRAMEBUFFER_COMPLETE)
                {
                    KGFX_ERROR("OpenGL: frame buffer incomplete (0x%x)", status);
                    // Both names are deleted on failure, even if the second pass was never
                    // reached, as they were generated together.
                    glBindFramebuffer(GL_FRAMEBUFFER, 0);
                    glDeleteFramebuffers(GLsizei(count), fbos);
                    return false;
                }
                fb.numColor = numColor;
            }
            // Leaves the back buffer bound. Views do not depend on this, since beginView() binds
            // its own target each time.
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            fb.fbo = fbos[0];
            fb.resolveFbo = multisampled ? fbos[1] : 0;
            if (fb.numColor > 0)
                fb.resolveMask |= GL_COLOR_BUFFER_BIT;
            m_frameBuffers[handle.idx] = fb;
            return true;
        }

        void GlBackend::destroyFrameBuffer(FrameBufferHandle handle)
        {
            GlFrameBuffer& fb = m_frameBuffers[handle.idx];
            glDeleteFramebuffers(1, &fb.fbo);
            if (fb.resolveFbo)
                glDeleteFramebuffers(1, &fb.resolveFbo);
            fb = GlFrameBuffer{};
        }

        // Allocates storage of the given size. A null data pointer leaves the contents undefined,
        // which is how init() creates the transient buffers.
        bool GlBackend::createBuffer(BufferId id, const void* data, uint32_t size, bool dynamic)
        {
            GlBuffer& gb = buffer(id);
            glGenBuffers(1, &gb.id);
            // The copy target is used for uploads because binding an index buffer at its usual
            // target would change the vertex array object.
            glBindBuffer(GL_COPY_WRITE_BUFFER, gb.id);
            glBufferData(GL_COPY_WRITE_BUFFER, size, data, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
            gb.size = size;
            return true;
        }

        // Writes a range and chooses by kind how to get storage: transient buffers get fresh
        // storage on each upload, and other buffers grow when the range does not fit.
        void GlBackend::updateBuffer(BufferId id, uint32_t offset, const void* data, uint32_t size)
        {
            GlBuffer& gb = buffer(id);
            const bool transient = id.kind == BufferKind::TransientVertex || id.kind == BufferKind::TransientIndex;
            if (transient)
            {
                // Orphan last frame's storage so the upload never waits for it.
                glBindBuffer(GL_COPY_WRITE_BUFFER, gb.id);
                glBufferData(GL_COPY_WRITE_BUFFER, gb.size, nullptr, GL_STREAM_DRAW);
            }
            else if (offset + size > gb.size)
            {
                GLuint grown = 0;
                // At least doubling keeps a buffer that grows step by step from being copied on
                // each update. For 100 bytes, a write of 30 at offset 90 needs 120, and the buffer
                // becomes 200.
                const uint32_t newSize = std::max(offset + size, gb.size * 2);
                glGenBuffers(1, &grown);
                glBindBuffer(GL_COPY_WRITE_BUFFER, grown);
                glBufferData(GL_COPY_WRITE_BUFFER, newSize, nullptr, GL_DYNAMIC_DRAW);
                glBindBuffer(GL_COPY_READ_BUFFER, gb.id);
                // The old contents are copied on the GPU, since the update covers only a part of
                // the buffer and the rest must survive.
                glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, gb.size);
                glDeleteBuffers(1, &gb.id);
                // The buffer now has another GL name, and the attribute pointers still refer to
                // the old one. The transient branch keeps its name and so does not need this.
                m_vertexInputValid = false;
                gb.id = grown;
                gb.size = newSize;
            }
            glBindBuffer(GL_COPY_WRITE_BUFFER, gb.id);
            glBufferSubData(GL_COPY_WRITE_BUFFER, offset, size, data);
        }

        void GlBackend::destroyBuffer(BufferId id)
        {
            GlBuffer& gb = buffer(id);
            glDeleteBuffers(1, &gb.id);
            // The freed name may come back for another buffer and would then compare equal to the
            // cached vertex input.
            m_vertexInputValid = false;
            gb = GlBuffer{};
        }

        // Compiles the GLSL source held in the binary. On failure it logs the driver's message and
        // deletes the shader object, and the table entry is not written.
        bool GlBackend::createShader(ShaderHandle handle, const ShaderBinary& binary)
        {
            const GLuint shader = glCreateShader(binary.stage == ShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
            const char* source = binary.source.c_str();
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            GLint ok = 0;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
            if (!ok)
            {
                // Zero-filled and read with one byte less than its size, so the text is terminated
                // even if the driver writes nothing. Longer logs are cut.
                char log[1024] = {};
                glGetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
                KGFX_ERROR("OpenGL: shader '%s' failed to compile: %s", binary.name.c_str(), log);
                glDeleteShader(shader);
                return false;
            }
            m_shaders[handle.idx] = shader;
            return true;
        }

        // Programs that were linked from this shader go on working, because createProgram()
        // detaches its shaders after linking.
        void GlBackend::destroyShader(ShaderHandle handle)
        {
            glDeleteShader(m_shaders[handle.idx]);
            m_shaders[handle.idx] = 0;
        }

        // Searches the shaders in the order given, so for a name in both tables the vertex
        // shader's entry is returned. An invalid handle means that neither table has the name.
        UniformHandle findTableUniform(const Context& ctx, std::initializer_list<ShaderHandle> shaders, const char* name)
        {
            for (ShaderHandle shader : shaders)
                for (UniformHandle uniform : ctx.shaders[shader.idx].uniforms)
                    if (ctx.uniforms[uniform.idx].name == name)
                        return uniform;
            return invalidHandle<UniformHandle>();
        }

        // Links the two shaders and then sorts each active uniform into one of two lists:
        // predefined ones, which the backend computes, and those fed from the uniform table. A
        // uniform that fits neither is logged and left unset, but the program is still created.
        bool GlBackend::createProgram(ProgramHandle handle, ShaderHandle vsh, ShaderHandle fsh)
        {
            GlProgram program;
            program.id = glCreateProgram();
            glAttachShader(program.id, m_shaders[vsh.idx]);
            glAttachShader(program.id, m_shaders[fsh.idx]);
            glLinkProgram(program.id);
            GLint ok = 0;
            glGetProgramiv(program.id, GL_LINK_STATUS, &ok);
            // Once linked, the program no longer needs the shader objects. Without detaching, a
            // deleted shader would stay in memory until the program goes as well.
            glDetachShader(program.id, m_shaders[vsh.idx]);
            glDetachShader(program.id, m_shaders[fsh.idx]);
            if (!ok)
            {
                char log[1024] = {};
                glGetProgramInfoLog(program.id, sizeof(log) - 1, nullptr, log);
                KGFX_ERROR("OpenGL: program '%s' + '%s' failed to link: %s", m_ctx->shaders[vsh.idx].binaryName.c_str(),
                           m_ctx->shaders[fsh.idx].binaryName.c_str(), log);
                glDeleteProgram(program.id);
                return false;
            }
            for (uint32_t a = 0; a < Attrib::Count; ++a)
                program.attribLocation[a] = glGetAttribLocation(program.id, attribName(Attrib::Enum(a)));
            for (uint32_t c = 0; c < kInstanceChunks; ++c)
                program.instanceLocation[c] = glGetAttribLocation(program.id, kInstanceNames[c]);

            GLint numUniforms = 0;
            glGetProgramiv(program.id, GL_ACTIVE_UNIFORMS, &numUniforms);
            for (GLint i = 0; i < numUniforms; ++i)
            {
                char name[256];
                GLint size = 0;
                GLenum type = 0;
                glGetActiveUniform(program.id, GLuint(i), sizeof(name), nullptr, &size, &type, name);
                // GL reports an array under the name of its first element, such as "u_model[0]".
                // Cutting at the bracket gives the plain name used by the tables.
                if (char* bracket = strchr(name, '['))
                    *bracket = '\0';
                const GLint location = glGetUniformLocation(program.id, name);
                if (location < 0)
                    continue;   // block member
                const auto* found = std::find_if(std::begin(kPredefinedNames), std::end(kPredefinedNames),
                                                 [&name](const char* p) { return strcmp(p, name) == 0; });
                if (found != std::end(kPredefinedNames))
                {
                    // The position in the name table is the enum value. The size is the array
                    // length in the shader, which limits how many model matrices are uploaded.
                    program.predefined.push_back({location, Predefined(found - std::begin(kPredefinedNames)), size});
                    continue;
                }
                // Only the shaders' own tables count: their references keep those uniforms alive.
                const UniformHandle registered = findTableUniform(*m_ctx, {vsh, fsh}, name);
                if (!isValid(registered))
                {
                    KGFX_WARN("OpenGL: uniform '%s' of '%s' is not in the shader's uniform table", name,
                              m_ctx->shaders[fsh.idx].binaryName.c_str());
                    continue;
                }
                const UniformRecord& uniform = m_ctx->uniforms[registered.idx];
                // A type mismatch would make the glUniform call fail on each draw, so it is
                // reported once here and the uniform is dropped.
                if (!gl::matchesUniformType(type, uniform.type))
                {
                    KGFX_ERROR("OpenGL: uniform '%s' of '%s' does not match its declared type", name,
                               m_ctx->shaders[fsh.idx].binaryName.c_str());
                    continue;
                }
                // The smaller count wins: a shader array of 8 fed by a uniform of 4 elements
                // uploads 4, so the upload does not read past the stored values. The empty last
                // member makes the first draw send the value, as it differs from any stored one.
                program.uniforms.push_back({location, registered, uniform.type,
                                            std::min<GLsizei>(size, uniform.num), {}});
            }
            m_programs[handle.idx] = std::move(program);
            return true;
        }

        void GlBackend::destroyProgram(ProgramHandle handle)
        {
            GlProgram& program = m_programs[handle.idx];
            // If a new program received the freed name, draw() would believe it was already in use
            // and skip glUseProgram().
            if (m_currentProgram == program.id)
                m_currentProgram = 0;
            glDeleteProgram(program.id);
            m_vertexInputValid = false;
            program = GlProgram{};
        }

        // Attaches a readable label for GL debugging tools. Needs the debug extension and is
        // skipped without it.
        void GlBackend::setObjectName(NamedObject kind, uint16_t idx, const std::string& name)
        {
            if (!m_khrDebug)
                return;
            auto label = [&name](GLenum type, GLuint id) {
                // A name of 0 means that the object does not exist, for instance the renderbuffer
                // of a plain texture, and GL would raise an error for it.
                if (id != 0)
                    glObjectLabel(type, id, GLsizei(name.size()), name.c_str());
            };
            switch (kind)
            {
            case NamedObject::Texture:
                label(GL_TEXTURE, m_textures[idx].id);
                label(GL_RENDERBUFFER, m_textures[idx].renderbuffer);
                break;
            case NamedObject::FrameBuffer: label(GL_FRAMEBUFFER, m_frameBuffers[idx].fbo); break;
            case NamedObject::Shader: label(GL_SHADER, m_shaders[idx]); break;
            case NamedObject::Program: label(GL_PROGRAM, m_programs[idx].id); break;
            case NamedObject::VertexBuffer: label(GL_BUFFER, buffer({BufferKind::Vertex, idx}).id); break;
            case NamedObject::IndexBuffer: label(GL_BUFFER, buffer({BufferKind::Index, idx}).id); break;
            }
        }

        // Makes the context and the vertex array current, then drops the cached state, so GL calls
        // made elsewhere between two frames cannot leave the render state or vertex input caches
        // wrong.
        void GlBackend::beginFrame(const Context&)
        {
            SDL_GL_MakeCurrent(m_window, m_glContext);
            glBindVertexArray(m_vao);
            invalidateState();
        }

        // Copies a rectangle by attaching both textures to two helper frame buffers. Whether
        // colour or depth is copied follows from the source alone, so the destination has to be of
        // the same kind.
        void GlBackend::blit(const Context&, const BlitCommand& blit)
        {
            const GlTexture& src = m_textures[blit.src.idx];
            const GlTexture& dst = m_textures[blit.dst.idx];
            const bool depth = src.depth;
            const GLenum attachment = depth ? (src.format == TextureFormat::D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT)
                                            : GL_COLOR_ATTACHMENT0;
            const GLbitfield mask = depth ? (src.format == TextureFormat::D24S8 ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : GL_DEPTH_BUFFER_BIT)
                                          : GL_COLOR_BUFFER_BIT;
            // Prefers the texture over the renderbuffer. For a multisampled target this picks the
            // resolved image, which is up to date once endView() has run for the view that drew
            // it.
            auto bindAttachment = [attachment](GLenum target, const GlTexture& texture, uint8_t mip) {
                if (texture.id)
                    glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, texture.id, mip);
                else
                    glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, texture.renderbuffer);
            };
            glBindFramebuffer(GL_READ_FRAMEBUFFER, m_blitFbo[0]);
            bindAttachment(GL_READ_FRAMEBUFFER, src, blit.srcMip);
            glReadBuffer(depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_blitFbo[1]);
            bindAttachment(GL_DRAW_FRAMEBUFFER, dst, blit.dstMip);
            glDrawBuffer(depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
            // The scissor test also cuts blits, and the previous view may have left it enabled.
            glDisable(GL_SCISSOR_TEST);
            // GL takes two corners and not a size: origin 10, 20 with size 30x40 becomes 10, 20,
            // 40, 60. Both sides have the same size, so nothing is scaled, and depth data may only
            // be copied with GL_NEAREST.
            glBlitFramebuffer(blit.srcX, blit.srcY, blit.srcX + blit.width, blit.srcY + blit.height, blit.dstX, blit.dstY,
                              blit.dstX + blit.width, blit.dstY + blit.height, mask, GL_NEAREST);
            // Attaching texture 0 removes whatever was attached, a renderbuffer too. Left
            // attached, a deleted texture would keep its storage, and a depth attachment would
            // still be there for the next colour blit.
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            // The copy changed the frame buffer binding, so no view's target is bound any more.
            m_viewFrameBuffer = invalidHandle<FrameBufferHandle>();
        }

        // Prepares everything that the draws of a view share: matrices, target, viewport, clear
        // and scissor. Must come before the view's first draw, because uploadUniforms() reads the
        // matrices stored here.
        void GlBackend::beginView(const Context& ctx, ViewId id)
        {
            const ViewState& view = ctx.views[id];
            ViewMatrices& m = m_viewMatrices;
            memcpy(m.view, view.view, sizeof(m.view));
            memcpy(m.proj, view.proj, sizeof(m.proj));
            // The order is view first and then projection; uploadUniforms() multiplies the model
            // matrix in front in the same way.
            mtxMul(m.viewProj, m.view, m.proj);
            mtxInverse(m.invView, m.view);
            mtxInverse(m.invProj, m.proj);
            mtxInverse(m.invViewProj, m.viewProj);
            for (int i = 0; i < 4; ++i)
                m.rect[i] = float(view.rect[i]);

            m_viewFrameBuffer = view.frameBuffer;
            // The height is needed to flip the rect, so it must be that of the bound target. For
            // the back buffer it is the size last given to reset().
            uint32_t targetHeight = ctx.height;
            uint8_t numColor = 1;
            if (isValid(view.frameBuffer))
            {
                const GlFrameBuffer& fb = m_frameBuffers[view.frameBuffer.idx];
                glBindFramebuffer(GL_FRAMEBUFFER, fb.fbo);
                targetHeight = fb.height;
                numColor = fb.numColor;
            }
            else
                glBindFramebuffer(GL_FRAMEBUFFER, 0);

            // View rects count from the top; GL windows from the bottom.
            const GLint x = view.rect[0];
            // With a target 720 high, a rect at y 20 with height 100 starts at 720 - 20 - 100 =
            // 600 counted from the bottom.
            const GLint y = GLint(targetHeight) - view.rect[1] - view.rect[3];
            glViewport(x, y, view.rect[2], view.rect[3]);

            // The clear covers only the view's rect, so several views can share one target without
            // wiping each other's area.
            if (view.clearFlags & (KGFX_CLEAR_COLOR | KGFX_CLEAR_DEPTH | KGFX_CLEAR_STENCIL))
            {
                // glClear() ignores the viewport but obeys the scissor and the write masks. The
                // last draw may have switched masks off, so they are all opened first.
                glEnable(GL_SCISSOR_TEST);
                glScissor(x, y, view.rect[2], view.rect[3]);
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                glDepthMask(GL_TRUE);
                glStencilMask(0xff);
                GLbitfield mask = 0;
                if (view.clearFlags & KGFX_CLEAR_COLOR)
                {
                    // On a frame buffer object each attachment gets its own palette colour,
                    // written at once and not through the mask below. Index 255 leaves that
                    // attachment as it is.
                    if (view.clearUsesPalette && isValid(view.frameBuffer))
                    {
                        for (uint8_t i = 0; i < numColor; ++i)
                            if (view.clearPalette[i] != UINT8_MAX)
                                glClearBufferfv(GL_COLOR, i, ctx.palette[view.clearPalette[i] & 15]);
                    }
                    else if (!view.clearUsesPalette || view.clearPalette[0] != UINT8_MAX)
                    {
                        // Mesa ignores glClearBuffer on the window's frame buffer; glClear works everywhere.
                        float color[4];
                        if (view.clearUsesPalette)
                            memcpy(color, ctx.palette[view.clearPalette[0] & 15], sizeof(color));
                        else
                            for (int c = 0; c < 4; ++c)
                                color[c] = float((view.clearRgba >> (24 - 8 * c)) & 0xff) / 255.0f;
                        glClearColor(color[0], color[1], color[2], color[3]);
                        mask |= GL_COLOR_BUFFER_BIT;
                    }
                }
                if (view.clearFlags & KGFX_CLEAR_DEPTH)
                {
                    glClearDepth(view.clearDepth);
                    mask |= GL_DEPTH_BUFFER_BIT;
                }
                if (view.clearFlags & KGFX_CLEAR_STENCIL)
                {
                    glClearStencil(view.clearStencil);
                    mask |= GL_STENCIL_BUFFER_BIT;
                }
                // The mask is empty when the view clears only palette colours on a frame buffer
                // object, as those have been written already.
                if (mask)
                    glClear(mask);
                // The write masks were changed without applyState(), so the next draw must send
                // its state even if it equals the cached one.
                invalidateState();
            }
            const uint16_t* scissor = view.scissor;
            // Both branches set the test explicitly, because the clear above may have enabled it
            // and a scissor from an earlier view would otherwise carry over. The rectangle is
            // flipped in the same way as the view rect.
            if (scissor[2] != 0 && scissor[3] != 0)
            {
                glEnable(GL_SCISSOR_TEST);
                glScissor(scissor[0], GLint(targetHeight) - scissor[1] - scissor[3], scissor[2], scissor[3]);
            }
            else
                glDisable(GL_SCISSOR_TEST);
        }

        // Translates the packed state bits into GL calls. The whole word is compared, so a draw
        // with the same state and blend factor as the last one costs nothing here, while a change
        // in one bit sends everything again.
        void GlBackend::applyState(uint64_t state, uint32_t blendFactor)
        {
            if (m_stateValid && state == m_state && blendFactor == m_blendFactor)
                return;
            m_stateValid = true;
            m_state = state;
            m_blendFactor = blendFactor;

            glColorMask((state & KGFX_STATE_WRITE_R) != 0, (state & KGFX_STATE_WRITE_G) != 0,
                        (state & KGFX_STATE_WRITE_B) != 0, (state & KGFX_STATE_WRITE_A) != 0);
            const bool writeZ = (state & KGFX_STATE_WRITE_Z) != 0;
            glDepthMask(writeZ);
            const GLenum depthFunc = gl::depthFunc(state);
            // GL writes no depth while the depth test is disabled. A draw that writes depth
            // without asking for a comparison therefore keeps the test on with GL_ALWAYS.
            if (depthFunc != GL_NONE || writeZ)
            {
                glEnable(GL_DEPTH_TEST);
                glDepthFunc(depthFunc != GL_NONE ? depthFunc : GL_ALWAYS);
            }
            else
                glDisable(GL_DEPTH_TEST);

            const uint64_t cull = (state & KGFX_STATE_CULL_MASK) >> KGFX_STATE_CULL_SHIFT;
            if (cull == 0)
                glDisable(GL_CULL_FACE);
            else
            {
                glEnable(GL_CULL_FACE);
                glCullFace(cull == 1 ? GL_FRONT : GL_BACK);
            }
            // Front faces are clockwise unless FRONT_CCW; CULL_CW then culls the front.
            glFrontFace((state & KGFX_STATE_FRONT_CCW) ? GL_CCW : GL_CW);

            if (state & KGFX_STATE_BLEND_MASK)
            {
                const gl::BlendState blend = gl::blendState(state);
                glEnable(GL_BLEND);
                glBlendFuncSeparate(blend.srcRgb, blend.dstRgb, blend.srcAlpha, blend.dstAlpha);
                glBlendEquationSeparate(blend.equationRgb, blend.equationAlpha);
                // The blend constant is packed with red in the top byte and alpha in the lowest.
                glBlendColor(float((blendFactor >> 24) & 0xff) / 255.0f, float((blendFactor >> 16) & 0xff) / 255.0f,
                             float((blendFactor >> 8) & 0xff) / 255.0f, float(blendFactor & 0xff) / 255.0f);
            }
            else
                glDisable(GL_BLEND);

            if (state & KGFX_STATE_MSAA)
                glEnable(GL_MULTISAMPLE);
            else
                glDisable(GL_MULTISAMPLE);
            if (state & KGFX_STATE_BLEND_ALPHA_TO_COVERAGE)
                glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
            else
                glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
            const uint64_t pointSize = (state & KGFX_STATE_POINT_SIZE_MASK) >> KGFX_STATE_POINT_SIZE_SHIFT;
            // A field of 0 means not set and becomes 1, since GL rejects a point size of 0.
            glPointSize(pointSize ? float(pointSize) : 1.0f);
        }

        // Binds the draw's textures and brings their sampler settings up to date. A stage without
        // a texture keeps whatever was bound before.
        void GlBackend::bindTextures(const DrawCall& draw)
        {
            for (uint8_t stage = 0; stage < kMaxTextureSamplers; ++stage)
            {
                const TextureBinding& binding = draw.bindings[stage];
                if (!isValid(binding.texture))
                    continue;
                GlTexture& texture = m_textures[binding.texture.idx];
                if (texture.id == 0)
                    continue;
                // A binding can carry its own sampler flags, or a marker that selects the flags
                // the texture was created with.
                const uint32_t flags = binding.flags == KGFX_SAMPLER_FROM_TEXTURE ? texture.samplerFlags : binding.flags;
                const bool samplerCurrent = texture.appliedSampler == flags && texture.appliedAnisotropy == m_anisotropy;
                if (m_boundTextures[stage] == texture.id && samplerCurrent)
                    continue;
                glActiveTexture(GL_TEXTURE0 + stage);
                // The bind is also needed when only the sampler differs, as applySampler() changes
                // the texture bound on the active unit.
                glBindTexture(texture.target, texture.id);
                m_boundTextures[stage] = texture.id;
                if (!samplerCurrent)
                {
                    gl::applySampler(texture.target, flags, texture.numMips, texture.integer, m_anisotropy);
                    texture.appliedSampler = flags;
                    texture.appliedAnisotropy = m_anisotropy;
                }
            }
        }

        // Sends the table uniforms that changed and then all predefined ones. The program must
        // already be in use, because glUniform calls act on the current program.
        void GlBackend::uploadUniforms(const Context& ctx, GlProgram& program, const DrawCall& draw)
        {
            for (GlUniform& u : program.uniforms)
            {
                const std::vector<float>& values = ctx.uniforms[u.handle.idx].value;
                // Compares the whole stored value with what this program received last. Programs
                // that share a uniform each get it once after a change, at the time they are next
                // used.
                if (u.sent == values)
                    continue;
                u.sent = values;
                const float* value = values.data();
                switch (u.type)
                {
                // The table stores all values as floats, so the texture unit of a sampler is
                // converted back to an integer.
                case UniformType::Sampler: glUniform1i(u.location, GLint(value[0])); break;
                case UniformType::Vec4: glUniform4fv(u.location, u.count, value); break;
                case UniformType::Mat3: glUniformMatrix3fv(u.location, u.count, GL_FALSE, value); break;
                case UniformType::Mat4: glUniformMatrix4fv(u.location, u.count, GL_FALSE, value); break;
                default: break;
                }
            }
            if (program.predefined.empty())
                return;
            const ViewMatrices& m = m_viewMatrices;
            // Matrices lie one after another, 16 floats each, so matrix index 3 starts at float
            // 48.
            const float* model = &ctx.frame.matrices[size_t(draw.matrix) * 16];
            float temp[16];
            for (const GlPredefined& p : program.predefined)
            {
                switch (p.kind)
                {
                case Predefined::ViewRect: glUniform4fv(p.location, 1, m.rect); break;
                case Predefined::ViewTexel: {
                    const float texel[4] = {1.0f / m.rect[2], 1.0f / m.rect[3], 0.0f, 0.0f};
                    glUniform4fv(p.location, 1, texel);
                    break;
                }
                case Predefined::View: glUniformMatrix4fv(p.location, 1, GL_FALSE, m.view); break;
                case Predefined::InvView: glUniformMatrix4fv(p.location, 1, GL_FALSE, m.invView); break;
                case Predefined::Proj: glUniformMatrix4fv(p.location, 1, GL_FALSE, m.proj); break;
                case Predefined::InvProj: glUniformMatrix4fv(p.location, 1, GL_FALSE, m.invProj); break;
                case Predefined::ViewProj: glUniformMatrix4fv(p.location, 1, GL_FALSE, m.viewProj); break;
                case Predefined::InvViewProj: glUniformMatrix4fv(p.location, 1, GL_FALSE, m.invViewProj); break;
                case Predefined::Model:
                    // Sends as many matrices as both sides allow, and at least one: a shader array
                    // of 32 with a draw of 4 sends 4, and a draw with a count of 0 still sends its
                    // one model matrix.
                    glUniformMatrix4fv(p.location, std::min<GLsizei>(p.count, std::max<GLsizei>(draw.numMatrices, 1)), GL_FALSE, model);
                    break;
                case Predefined::ModelView:
                    mtxMul(temp, model, m.view);
                    glUniformMatrix4fv(p.location, 1, GL_FALSE, temp);
                    break;
                case Predefined::ModelViewProj:
                    mtxMul(temp, model, m.viewProj);
                    glUniformMatrix4fv(p.location, 1, GL_FALSE, temp);
                    break;
                case Predefined::AlphaRef4: {
                    // The reference value is stored as 0 to 255 in the state bits, so 128 reaches
                    // the shader as about 0.502.
                    const float ref = float((draw.state & KGFX_STATE_ALPHA_REF_MASK) >> KGFX_STATE_ALPHA_REF_SHIFT) / 255.0f;
                    const float value[4] = {ref, 0.0f, 0.0f, 0.0f};
                    glUniform4fv(p.location, 1, value);
                    break;
                }
                default: break;
                }
            }
        }

        // Points the vertex attributes at the draw's buffers. It first gathers all values that
        // matter into a key and returns if the key equals the last one, which saves the calls for
        // a run of draws with the same mesh and program.
        void GlBackend::bindVertexInput(const Context& ctx, const GlProgram& program, const DrawCall& draw)
        {
            const bool instanced = draw.instanceBuffer.kind != BufferKind::None;
            // Zeroed first, so the instance fields of two draws without instancing compare equal.
            VertexInput input{};
            input.program = program.id;
            input.vertexBuffer = buffer(draw.vertexBuffer).id;
            input.layout = draw.layout;
            input.startVertex = draw.startVertex;
            if (instanced)
            {
                input.instanceBuffer = buffer(draw.instanceBuffer).id;
                input.instanceStride = draw.instanceStride;
                input.instanceOffset = draw.instanceOffset;
            }
            if (m_vertexInputValid && input == m_vertexInput)
                return;
            m_vertexInput = input;
            m_vertexInputValid = true;
            uint32_t enabled = 0;
            const VertexLayout& layout = ctx.layouts[draw.layout];
            glBindBuffer(GL_ARRAY_BUFFER, input.vertexBuffer);
            // The start vertex goes into the attribute offsets: vertex 10 with a stride of 32
            // starts at byte 320. Draw calls can then begin at 0, and indices count from the start
            // vertex.
            const size_t base = size_t(draw.startVertex) * layout.getStride();
            for (uint32_t a = 0; a < Attrib::Count; ++a)
            {
                const GLint location = program.attribLocation[a];
                // An attribute that the shader uses but the layout lacks stays disabled, and the
                // shader reads GL's constant value for that location.
                if (location < 0 || !layout.has(Attrib::Enum(a)))
                    continue;
                uint8_t num;
                AttribType::Enum type;
                bool normalized, asInt;
                layout.decode(Attrib::Enum(a), num, type, normalized, asInt);
                const void* offset = reinterpret_cast<const void*>(base + layout.getOffset(Attrib::Enum(a)));
                // Normalized integers reach the shader as floats; plain integers as integers.
                if (asInt && !normalized && type != AttribType::Float && type != AttribType::Half)
                    glVertexAttribIPointer(GLuint(location), num, gl::attribType(type), layout.getStride(), offset);
                else
                    glVertexAttribPointer(GLuint(location), type == AttribType::Uint10 ? 4 : num, gl::attribType(type),
                                          normalized, layout.getStride(), offset);
                // The divisor belongs to the location. Another program may have used the same
                // location for instance data, so it has to be set back to 0.
                glVertexAttribDivisor(GLuint(location), 0);
                enabled |= 1u << location;
            }
            if (instanced)
            {
                glBindBuffer(GL_ARRAY_BUFFER, input.instanceBuffer);
                // Each full 16 bytes of the stride fill one vec4. A stride of 64 gives 4 of them,
                // 70 also gives 4, and 96 is limited to 5.
                const uint32_t chunks = std::min<uint32_t>(kInstanceChunks, draw.instanceStride / 16);
                for (uint32_t c = 0; c < chunks; ++c)
                {
                    const GLint location = program.instanceLocation[c];
                    if (location < 0)
                        continue;
                    glVertexAttribPointer(GLuint(location), 4, GL_FLOAT, GL_FALSE, draw.instanceStride,
                                          reinterpret_cast<const void*>(size_t(draw.instanceOffset) + c * 16));
                    // A divisor of 1 moves on once per instance and not once per vertex.
                    glVertexAttribDivisor(GLuint(location), 1);
                    enabled |= 1u << location;
                }
            }
            // The exclusive or leaves the locations that need a switch. Going from 0101 to 0110
            // gives 0011, so location 0 is disabled, location 1 is enabled and location 2 is left
            // alone.
            const uint32_t changed = enabled ^ m_enabledAttribs;
            for (uint32_t location = 0; location < 32; ++location)
                if (changed & (1u << location))
                {
                    if (enabled & (1u << location))
                        glEnableVertexAttribArray(location);
                    else
                        glDisableVertexAttribArray(location);
                }
            m_enabledAttribs = enabled;
        }

        // Brings program, state, textures, uniforms and vertex input in line with the draw and
        // then issues it. The program comes first, since the uniform upload writes to the program
        // in use. A draw without vertex buffer, layout or instances returns before any GL call.
        void GlBackend::draw(const Context& ctx, const DrawCall& draw)
        {
            if (draw.vertexBuffer.kind == BufferKind::None || draw.layout == UINT16_MAX || draw.numInstances == 0)
                return;
            GlProgram& program = m_programs[draw.program.idx];
            if (m_currentProgram != program.id)
            {
                glUseProgram(program.id);
                m_currentProgram = program.id;
            }
            applyState(draw.state, draw.blendFactor);
            bindTextures(draw);
            uploadUniforms(ctx, program, draw);
            bindVertexInput(ctx, program, draw);
            const bool indexed = draw.indexBuffer.kind != BufferKind::None;
            const uint32_t perInstance = indexed ? draw.numIndices : draw.numVertices;
            // An empty draw has to leave here, because the piece size below divides by this count.
            if (perInstance == 0)
                return;
            // The index buffer binding is not part of the cached vertex input, so it is set for
            // each indexed draw.
            if (indexed)
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer(draw.indexBuffer).id);
            // Many instances go in pieces, each flushed (see flushLongPass).
            const uint32_t piece = m_baseInstance ? std::max<uint32_t>(1, kVerticesPerFlush / perInstance) : draw.numInstances;
            // With 1000 vertices per instance a piece holds 32768 / 1000 = 32 instances, so 100
            // instances go as 32, 32, 32 and 4. A mesh above 32768 vertices still goes one
            // instance at a time. Without base instance support the whole draw is a single piece.
            for (uint32_t first = 0; first < draw.numInstances; first += piece)
            {
                const uint32_t count = std::min(piece, draw.numInstances - first);
                drawInstances(draw, first, count);
                flushLongPass(uint64_t(perInstance) * count);
            }
        }

        // Issues one piece of a draw, starting at instance first. Only pieces after the first use
        // the base instance calls, which 3.3 lacks, so draw() must not pass a first above 0 unless
        // m_baseInstance is set.
        void GlBackend::drawInstances(const DrawCall& draw, uint32_t first, uint32_t count)
        {
            const GLenum mode = gl::primitive(draw.state);
            if (draw.indexBuffer.kind == BufferKind::None)
            {
                if (first == 0)
                    glDrawArraysInstanced(mode, 0, GLsizei(draw.numVertices), GLsizei(count));
                else
                    glDrawArraysInstancedBaseInstance(mode, 0, GLsizei(draw.numVertices), GLsizei(count), first);
                return;
            }
            const GLenum type = draw.index32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
            // GL expects the index start in bytes: first index 6 is byte 12 with 16-bit indices
            // and byte 24 with 32-bit ones.
            const void* offset = reinterpret_cast<const void*>(size_t(draw.firstIndex) * (draw.index32 ? 4 : 2));
            if (first == 0)
                glDrawElementsInstanced(mode, GLsizei(draw.numIndices), type, offset, GLsizei(count));
            else
                glDrawElementsInstancedBaseInstance(mode, GLsizei(draw.numIndices), type, offset, GLsizei(count), first);
        }

        // A software rasteriser such as llvmpipe bins a pass's triangles first and starts drawing
        // them only when it is flushed; handing it a long pass in pieces lets it draw one while the
        // next is still being submitted. A GPU driver only gets its commands a little sooner.
        void GlBackend::flushLongPass(uint64_t vertices)
        {
            // The count runs on across draws, views and frames and is reset only by a flush. Draws
            // of 20000 and 15000 vertices add up to 35000 and cause a flush after the second one.
            m_verticesSinceFlush += vertices;
            if (m_verticesSinceFlush < kVerticesPerFlush)
                return;
            glFlush();
            m_verticesSinceFlush = 0;
        }

        // Copies the multisampled frame buffer into its single-sampled partner, so the textures
        // hold the finished picture. Source and destination rectangles are equal, as GL does not
        // scale when it resolves.
        void GlBackend::resolve(const GlFrameBuffer& fb)
        {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, fb.fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb.resolveFbo);
            // A scissor left by the view would limit the copy to its rectangle.
            glDisable(GL_SCISSOR_TEST);
            const GLbitfield depthMask = fb.resolveMask & ~GLbitfield(GL_COLOR_BUFFER_BIT);
            // Depth and stencil are copied once, apart from the colours, as the loop below would
            // otherwise repeat that work for each attachment.
            if (depthMask)
                glBlitFramebuffer(0, 0, fb.width, fb.height, 0, 0, fb.width, fb.height, depthMask, GL_NEAREST);
            for (uint8_t i = 0; i < fb.numColor; ++i)
            {
                // A blit reads from one colour buffer and writes to all selected draw buffers.
                // Each attachment therefore needs its own copy with a single source and a single
                // destination.
                glReadBuffer(GL_COLOR_ATTACHMENT0 + i);
                const GLenum drawBuffer = GL_COLOR_ATTACHMENT0 + i;
                glDrawBuffers(1, &drawBuffer);
                glBlitFramebuffer(0, 0, fb.width, fb.height, 0, 0, fb.width, fb.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            }
            if (fb.numColor > 1)
            {
                GLenum drawBuffers[kMaxFrameBufferAttachments];
                for (uint8_t i = 0; i < fb.numColor; ++i)
                    drawBuffers[i] = GL_COLOR_ATTACHMENT0 + i;
                // The selection of draw buffers is stored in the frame buffer object, and the loop
                // left only the last attachment selected.
                glDrawBuffers(fb.numColor, drawBuffers);
            }
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }

        // Relies on the target that beginView() remembered. The back buffer and frame buffers
        // without a resolve partner need no work.
        void GlBackend::endView(const Context&, ViewId)
        {
            if (isValid(m_viewFrameBuffer))
            {
                const GlFrameBuffer& fb = m_frameBuffers[m_viewFrameBuffer.idx];
                if (fb.resolveFbo)
                    resolve(fb);
            }
        }

        // Reads the window's image as four bytes per pixel in BGRA order, with the bottom row
        // first as GL delivers it. Returns false when the window has no area, for example while it
        // is minimised, and leaves the outputs untouched.
        bool GlBackend::readBackBuffer(std::vector<uint8_t>& pixels, uint32_t& width, uint32_t& height)
        {
            int w = 0, h = 0;
            // The size is asked in pixels, which on high-density displays can be larger than the
            // window size.
            SDL_GL_GetDrawableSize(m_window, &w, &h);
            if (w <= 0 || h <= 0)
                return false;
            width = uint32_t(w);
            height = uint32_t(h);
            pixels.resize(size_t(width) * height * 4);
            // A view may have left another frame buffer bound, so the window's own one is selected
            // for reading first.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            glReadBuffer(GL_BACK);
            glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
            return true;
        }

        // Presents the back buffer. With vsync on, this call may wait for the display.
        void GlBackend::endFrame(const Context&)
        {
            SDL_GL_SwapWindow(m_window);
        }
    }

    // Only constructs the object with its empty tables. No GL call happens before init(), so this
    // works without a window or context.
    std::unique_ptr<Backend> createGlBackend()
    {
        return std::make_unique<GlBackend>();
    }
}
