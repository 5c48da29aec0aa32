#pragma once
// kgfx: the engine's graphics layer. A small flat API in the shape of bgfx:
// commands are recorded on the calling (main) thread and run view by view,
// in view id order, when frame() is called. Handles are 16-bit indices with
// all bits set meaning invalid; index 0 is never handed out, so a texture
// index can double as a Dear ImGui texture id.
//
// Every call is tolerant of bad input: invalid or stale handles are ignored
// with a logged error, creation failures give an invalid handle.

#include <cstdint>

#include "kgfx/defines.h"
#include "kgfx/Callback.h"
#include "kgfx/Types.h"
#include "kgfx/VertexLayout.h"

namespace kgfx
{
    // --- Logging -----------------------------------------------------------
    enum class LogLevel : uint8_t { Info, Warning, Error };
    using LogFunction = void (*)(LogLevel level, const char* message);
    // Sets where the layer's messages go (stderr when null).
    void setLogFunction(LogFunction function);

    // --- Initialisation and frames -----------------------------------------
    struct PlatformData
    {
        void* ndt = nullptr;          // unused
        void* nwh = nullptr;          // the SDL_Window* (created with SDL_WINDOW_OPENGL)
        void* context = nullptr;      // unused: kgfx creates its own GL context
    };

    struct Resolution
    {
        TextureFormat::Enum format = TextureFormat::RGBA8;
        uint32_t width = 1280;
        uint32_t height = 720;
        uint32_t reset = KGFX_RESET_NONE;
    };

    struct Limits
    {
        uint16_t maxEncoders = 1;
        uint32_t transientVbSize = 6 << 20;
        uint32_t transientIbSize = 2 << 20;
    };

    struct Init
    {
        RendererType::Enum type = RendererType::Count;   // Count: the best available (OpenGL)
        uint16_t vendorId = 0;
        uint16_t deviceId = 0;
        uint64_t capabilities = UINT64_MAX;              // mask applied to Caps::supported
        bool debug = false;
        bool profile = false;
        PlatformData platformData;
        Resolution resolution;
        Limits limits;
        uint8_t debugTextScale = 0;
        CallbackI* callback = nullptr;                   // null: PNG screenshots written directly
    };

    // Starts the layer. Vulkan or Direct3D requests fall back to OpenGL.
    bool init(const Init& init);
    // Releases every object; later calls are ignored until the next init.
    void shutdown();
    // Cheap when nothing changed; called every frame by the renderer.
    void reset(uint32_t width, uint32_t height, uint32_t flags = KGFX_RESET_NONE,
               TextureFormat::Enum format = TextureFormat::Count);
    // Runs the recorded frame and returns the number of the next frame.
    uint32_t frame(bool capture = false);
    // The layer is single-threaded; this only reports the state.
    RenderFrame::Enum renderFrame(int32_t msecs = -1);

    RendererType::Enum getRendererType();
    const char* getRendererName(RendererType::Enum type);
    // Null before init.
    const Caps* getCaps();
    const Stats* getStats();

    void setDebug(uint32_t debugFlags);
    // Debug text is drawn by the engine's own overlay; these do nothing.
    void dbgTextClear(uint8_t attr = 0, bool small = false);
    void dbgTextPrintf(uint16_t x, uint16_t y, uint8_t attr, const char* format, ...);

    // --- Memory --------------------------------------------------------------
    // A block owned by the layer until the call that receives it consumes it.
    const Memory* alloc(uint32_t size);
    const Memory* copy(const void* data, uint32_t size);
    // Refers to caller memory that must stay valid until releaseFn is called.
    const Memory* makeRef(const void* data, uint32_t size, ReleaseFn releaseFn = nullptr, void* userData = nullptr);

    // --- Views ---------------------------------------------------------------
    void setViewName(ViewId id, const char* name, int32_t length = INT32_MAX);
    void setViewRect(ViewId id, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
    void setViewRect(ViewId id, uint16_t x, uint16_t y, BackbufferRatio::Enum ratio);
    void setViewScissor(ViewId id, uint16_t x = 0, uint16_t y = 0, uint16_t width = 0, uint16_t height = 0);
    void setViewClear(ViewId id, uint16_t flags, uint32_t rgba = 0x000000ff, float depth = 1.0f, uint8_t stencil = 0);
    // Palette clear: colour attachment i is cleared with palette entry ci (UINT8_MAX: not cleared).
    void setViewClear(ViewId id, uint16_t flags, float depth, uint8_t stencil,
                      uint8_t c0 = UINT8_MAX, uint8_t c1 = UINT8_MAX, uint8_t c2 = UINT8_MAX, uint8_t c3 = UINT8_MAX,
                      uint8_t c4 = UINT8_MAX, uint8_t c5 = UINT8_MAX, uint8_t c6 = UINT8_MAX, uint8_t c7 = UINT8_MAX);
    void setPaletteColor(uint8_t index, const float rgba[4]);
    void setPaletteColor(uint8_t index, uint32_t rgba);
    void setViewMode(ViewId id, ViewMode::Enum mode = ViewMode::Default);
    void setViewFrameBuffer(ViewId id, FrameBufferHandle handle);
    void setViewTransform(ViewId id, const void* view, const void* proj);
    void resetView(ViewId id);
    // Makes the view run this frame (its clear included) even with no draw.
    void touch(ViewId id);
    const char* getViewName(ViewId id);

    // --- Textures ------------------------------------------------------------
    bool isTextureValid(uint16_t depth, bool cubeMap, uint16_t numLayers, TextureFormat::Enum format, uint64_t flags);
    TextureHandle createTexture2D(uint16_t width, uint16_t height, bool hasMips, uint16_t numLayers,
                                  TextureFormat::Enum format, uint64_t flags = KGFX_TEXTURE_NONE,
                                  const Memory* mem = nullptr);
    // Initial data holds the faces in the order +X, -X, +Y, -Y, +Z, -Z, each with its mips.
    TextureHandle createTextureCube(uint16_t size, bool hasMips, uint16_t numLayers, TextureFormat::Enum format,
                                    uint64_t flags = KGFX_TEXTURE_NONE, const Memory* mem = nullptr);
    // Takes effect before the first view of the frame.
    void updateTexture2D(TextureHandle handle, uint16_t layer, uint8_t mip, uint16_t x, uint16_t y,
                         uint16_t width, uint16_t height, const Memory* mem, uint16_t pitch = UINT16_MAX);
    void updateTextureCube(TextureHandle handle, uint16_t layer, uint8_t side, uint8_t mip, uint16_t x, uint16_t y,
                           uint16_t width, uint16_t height, const Memory* mem, uint16_t pitch = UINT16_MAX);
    void setName(TextureHandle handle, const char* name, int32_t length = INT32_MAX);
    const char* getName(TextureHandle handle);
    const TextureInfo* getTextureInfo(TextureHandle handle);
    void destroy(TextureHandle handle);

    // --- Frame buffers -------------------------------------------------------
    FrameBufferHandle createFrameBuffer(uint16_t width, uint16_t height, TextureFormat::Enum format,
                                        uint64_t textureFlags = KGFX_SAMPLER_U_CLAMP | KGFX_SAMPLER_V_CLAMP);
    // Colour and/or depth attachments; with destroyTextures the frame buffer owns them.
    FrameBufferHandle createFrameBuffer(uint8_t num, const TextureHandle* handles, bool destroyTextures = false);
    TextureHandle getTexture(FrameBufferHandle handle, uint8_t attachment = 0);
    void setName(FrameBufferHandle handle, const char* name, int32_t length = INT32_MAX);
    const char* getName(FrameBufferHandle handle);
    void destroy(FrameBufferHandle handle);

    // --- Buffers -------------------------------------------------------------
    VertexBufferHandle createVertexBuffer(const Memory* mem, const VertexLayout& layout, uint16_t flags = KGFX_BUFFER_NONE);
    IndexBufferHandle createIndexBuffer(const Memory* mem, uint16_t flags = KGFX_BUFFER_NONE);
    void setName(VertexBufferHandle handle, const char* name, int32_t length = INT32_MAX);
    void setName(IndexBufferHandle handle, const char* name, int32_t length = INT32_MAX);
    void destroy(VertexBufferHandle handle);
    void destroy(IndexBufferHandle handle);

    DynamicVertexBufferHandle createDynamicVertexBuffer(uint32_t num, const VertexLayout& layout, uint16_t flags = KGFX_BUFFER_NONE);
    DynamicVertexBufferHandle createDynamicVertexBuffer(const Memory* mem, const VertexLayout& layout, uint16_t flags = KGFX_BUFFER_NONE);
    DynamicIndexBufferHandle createDynamicIndexBuffer(uint32_t num, uint16_t flags = KGFX_BUFFER_NONE);
    DynamicIndexBufferHandle createDynamicIndexBuffer(const Memory* mem, uint16_t flags = KGFX_BUFFER_NONE);
    // Writes at an element offset; grows the buffer when it was created with KGFX_BUFFER_ALLOW_RESIZE.
    // Takes effect before the first view of the frame.
    void update(DynamicVertexBufferHandle handle, uint32_t startVertex, const Memory* mem);
    void update(DynamicIndexBufferHandle handle, uint32_t startIndex, const Memory* mem);
    void destroy(DynamicVertexBufferHandle handle);
    void destroy(DynamicIndexBufferHandle handle);

    // Transient buffers live for the current frame. When space runs out the
    // allocation fails and the caller is told; nothing asserts.
    uint32_t getAvailTransientVertexBuffer(uint32_t num, const VertexLayout& layout);
    uint32_t getAvailTransientIndexBuffer(uint32_t num, bool index32 = false);
    bool allocTransientVertexBuffer(TransientVertexBuffer* tvb, uint32_t num, const VertexLayout& layout);
    bool allocTransientIndexBuffer(TransientIndexBuffer* tib, uint32_t num, bool index32 = false);
    bool allocTransientBuffers(TransientVertexBuffer* tvb, const VertexLayout& layout, uint32_t numVertices,
                               TransientIndexBuffer* tib, uint32_t numIndices, bool index32 = false);

    // --- Shaders, programs and uniforms --------------------------------------
    // Accepts a kgfx shader binary (kgfx/ShaderBinary.h); invalid when it does not parse or compile.
    ShaderHandle createShader(const Memory* mem);
    // Fills up to max handles of the shader's uniforms in table order; returns the count.
    uint16_t getShaderUniforms(ShaderHandle handle, UniformHandle* uniforms = nullptr, uint16_t max = 0);
    void setName(ShaderHandle handle, const char* name, int32_t length = INT32_MAX);
    const char* getName(ShaderHandle handle);
    void destroy(ShaderHandle handle);

    ProgramHandle createProgram(ShaderHandle vsh, ShaderHandle fsh, bool destroyShaders = false);
    void setName(ProgramHandle handle, const char* name, int32_t length = INT32_MAX);
    const char* getName(ProgramHandle handle);
    void destroy(ProgramHandle handle);

    // One uniform per name: a second create with the same name returns the
    // same handle and raises its reference count.
    UniformHandle createUniform(const char* name, UniformType::Enum type, uint16_t num = 1);
    void getUniformInfo(UniformHandle handle, UniformInfo& info);
    void destroy(UniformHandle handle);

    // --- Draw state ------------------------------------------------------------
    void setState(uint64_t state, uint32_t rgba = 0);
    // Returns the index of the first matrix in the frame's transform cache.
    uint32_t setTransform(const void* mtx, uint16_t num = 1);
    void setTransform(uint32_t cache, uint16_t num = 1);
    void setUniform(UniformHandle handle, const void* value, uint16_t num = 1);
    void setVertexBuffer(uint8_t stream, VertexBufferHandle handle, uint32_t startVertex = 0, uint32_t numVertices = UINT32_MAX);
    void setVertexBuffer(uint8_t stream, DynamicVertexBufferHandle handle, uint32_t startVertex = 0, uint32_t numVertices = UINT32_MAX);
    void setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb, uint32_t startVertex = 0, uint32_t numVertices = UINT32_MAX);
    void setIndexBuffer(IndexBufferHandle handle, uint32_t firstIndex = 0, uint32_t numIndices = UINT32_MAX);
    void setIndexBuffer(DynamicIndexBufferHandle handle, uint32_t firstIndex = 0, uint32_t numIndices = UINT32_MAX);
    void setIndexBuffer(const TransientIndexBuffer* tib, uint32_t firstIndex = 0, uint32_t numIndices = UINT32_MAX);
    // Each instance's data binds by 16-byte chunk to i_data0..i_data4.
    void setInstanceDataBuffer(DynamicVertexBufferHandle handle, uint32_t startVertex, uint32_t num);
    void setTexture(uint8_t stage, UniformHandle sampler, TextureHandle handle, uint32_t flags = KGFX_SAMPLER_FROM_TEXTURE);
    void submit(ViewId id, ProgramHandle program, uint32_t depth = 0, uint8_t flags = KGFX_DISCARD_ALL);
    void discard(uint8_t flags = KGFX_DISCARD_ALL);
    void blit(ViewId id, TextureHandle dst, uint16_t dstX, uint16_t dstY, TextureHandle src,
              uint16_t srcX = 0, uint16_t srcY = 0, uint16_t width = UINT16_MAX, uint16_t height = UINT16_MAX);
    void blit(ViewId id, TextureHandle dst, uint8_t dstMip, uint16_t dstX, uint16_t dstY, uint16_t dstZ,
              TextureHandle src, uint8_t srcMip, uint16_t srcX, uint16_t srcY, uint16_t srcZ,
              uint16_t width, uint16_t height, uint16_t depth);

    // The back buffer (invalid handle) of this frame is read after the last
    // view and delivered to CallbackI::screenShot as BGRA8.
    void requestScreenShot(FrameBufferHandle handle, const char* filePath);
}
