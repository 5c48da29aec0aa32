#pragma once
// Internal state of the layer: resource tables, the persistent view table and
// the commands recorded for the current frame. Backends read it while a frame
// executes.

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kgfx/kgfx.h"
#include "kgfx/ShaderBinary.h"

namespace kgfx
{
    // Backends see vertex and index buffers of every kind under one id.
    enum class BufferKind : uint8_t { None, Vertex, Index, DynamicVertex, DynamicIndex, TransientVertex, TransientIndex };
    struct BufferId
    {
        BufferKind kind = BufferKind::None;
        uint16_t idx = 0;
        bool operator==(const BufferId&) const = default;
    };

    constexpr uint16_t kMaxTextures = 4096;
    constexpr uint16_t kMaxFrameBuffers = 256;
    constexpr uint16_t kMaxBuffers = 4096;
    constexpr uint16_t kMaxShaders = 1024;
    constexpr uint16_t kMaxPrograms = 1024;
    constexpr uint16_t kMaxUniforms = 1024;
    constexpr uint16_t kMaxVertexLayouts = 256;

    // Index pool; index 0 is never handed out.
    class HandlePool
    {
    public:
        explicit HandlePool(uint16_t capacity);
        uint16_t alloc();                    // UINT16_MAX when full
        // A killed handle is no longer valid for callers; its index is reused only after release.
        void kill(uint16_t idx);
        void release(uint16_t idx);
        bool isAlive(uint16_t idx) const { return idx < m_alive.size() && m_alive[idx]; }
        uint16_t capacity() const { return uint16_t(m_alive.size()); }

    private:
        std::vector<bool> m_alive;
        std::vector<uint16_t> m_free;
        uint16_t m_next = 1;
    };

    struct TextureRecord
    {
        TextureInfo info;
        uint64_t flags = 0;
        std::string name;
    };

    struct FrameBufferRecord
    {
        TextureHandle attachments[kMaxFrameBufferAttachments];
        uint8_t num = 0;
        bool ownsTextures = false;
        uint16_t width = 0;
        uint16_t height = 0;
        std::string name;
    };

    struct BufferRecord
    {
        uint16_t layout = UINT16_MAX;   // vertex buffers
        uint16_t flags = 0;
        uint32_t count = 0;             // vertices or indices
        uint32_t capacityBytes = 0;
        std::string name;
    };

    struct ShaderRecord
    {
        ShaderStage stage = ShaderStage::Vertex;
        std::string binaryName;
        std::string name;
        std::vector<UniformHandle> uniforms;
        uint16_t refs = 0;              // the creator plus every program using it
    };

    struct ProgramRecord
    {
        ShaderHandle vsh{UINT16_MAX};
        ShaderHandle fsh{UINT16_MAX};
        std::string name;
    };

    struct UniformRecord
    {
        std::string name;
        UniformType::Enum type = UniformType::Vec4;
        uint16_t num = 1;
        uint16_t refs = 0;
        std::vector<float> value;       // the sticky value read by draws
    };

    struct ViewState
    {
        std::string name;
        uint16_t rect[4] = {0, 0, 1, 1};
        uint16_t scissor[4] = {0, 0, 0, 0};
        uint16_t clearFlags = KGFX_CLEAR_NONE;
        bool clearUsesPalette = false;
        uint32_t clearRgba = 0x000000ff;
        float clearDepth = 1.0f;
        uint8_t clearStencil = 0;
        uint8_t clearPalette[8] = {UINT8_MAX, UINT8_MAX, UINT8_MAX, UINT8_MAX, UINT8_MAX, UINT8_MAX, UINT8_MAX, UINT8_MAX};
        ViewMode::Enum mode = ViewMode::Default;
        FrameBufferHandle frameBuffer{UINT16_MAX};
        float view[16];
        float proj[16];
        ViewState();
    };

    struct TextureBinding
    {
        TextureHandle texture{UINT16_MAX};
        uint32_t flags = KGFX_SAMPLER_FROM_TEXTURE;
    };

    struct DrawCall
    {
        uint64_t state = KGFX_STATE_DEFAULT;
        uint32_t blendFactor = 0;
        ProgramHandle program{UINT16_MAX};
        ViewId view = 0;
        uint32_t depth = 0;
        uint32_t seq = 0;

        BufferId vertexBuffer;
        uint16_t layout = UINT16_MAX;
        uint32_t startVertex = 0;
        uint32_t numVertices = 0;

        BufferId indexBuffer;
        bool index32 = false;
        uint32_t firstIndex = 0;
        uint32_t numIndices = 0;

        BufferId instanceBuffer;
        uint32_t instanceOffset = 0;    // bytes
        uint32_t numInstances = 1;
        uint16_t instanceStride = 0;

        uint32_t matrix = 0;            // first matrix in the frame's transform cache
        uint16_t numMatrices = 0;

        uint32_t uniformBegin = 0;      // range of the frame's uniform writes
        uint32_t uniformEnd = 0;

        TextureBinding bindings[kMaxTextureSamplers];
    };

    struct UniformWrite
    {
        UniformHandle handle;
        uint16_t num;
        uint32_t offset;                // into Frame::uniformData
    };

    struct BlitCommand
    {
        ViewId view = 0;
        TextureHandle dst{UINT16_MAX};
        uint8_t dstMip = 0;
        uint16_t dstX = 0, dstY = 0, dstZ = 0;
        TextureHandle src{UINT16_MAX};
        uint8_t srcMip = 0;
        uint16_t srcX = 0, srcY = 0, srcZ = 0;
        uint16_t width = 0, height = 0, depth = 0;
    };

    struct ResourceUpdate
    {
        enum class Kind : uint8_t { Texture, DynamicVertex, DynamicIndex } kind = Kind::Texture;
        uint16_t handle = 0;
        uint16_t layer = 0;
        uint8_t side = 0;
        uint8_t mip = 0;
        uint16_t x = 0, y = 0, width = 0, height = 0;
        uint16_t pitch = UINT16_MAX;
        uint32_t offsetBytes = 0;       // buffers
        const Memory* mem = nullptr;
    };

    // A draw's place in execution order: its sort key, then submission order.
    struct SortItem
    {
        uint64_t key;
        uint32_t index;
    };

    // A run of sorted draws of one view, blend class and program (see orderProgramGroups).
    struct DrawGroup
    {
        uint32_t begin;
        uint32_t count;
    };

    struct Frame
    {
        std::vector<DrawCall> draws;
        std::vector<SortItem> order;
        std::vector<SortItem> sortScratch;
        std::vector<DrawGroup> drawGroups;
        std::vector<UniformWrite> uniformWrites;
        std::vector<float> uniformData;
        std::vector<float> matrices;    // 16 floats each; matrix 0 is the identity
        std::vector<BlitCommand> blits;
        std::vector<ResourceUpdate> updates;
        std::vector<uint8_t> transientVb;
        std::vector<uint8_t> transientIb;
        uint32_t transientVbUsed = 0;
        uint32_t transientIbUsed = 0;
        std::string screenShotPath;
        bool screenShotRequested = false;
        void reset();
    };

    class Backend;

    struct Context
    {
        Context();
        ~Context();

        RendererType::Enum rendererType = RendererType::Noop;
        Caps caps;
        Stats stats;
        Init init;
        CallbackI* callback = nullptr;
        std::unique_ptr<Backend> backend;
        uint32_t frameNumber = 0;
        uint32_t width = 0, height = 0, resetFlags = 0;
        uint32_t debugFlags = 0;

        HandlePool texturePool{kMaxTextures};
        HandlePool frameBufferPool{kMaxFrameBuffers};
        HandlePool vertexBufferPool{kMaxBuffers};
        HandlePool indexBufferPool{kMaxBuffers};
        HandlePool dynamicVertexBufferPool{kMaxBuffers};
        HandlePool dynamicIndexBufferPool{kMaxBuffers};
        HandlePool shaderPool{kMaxShaders};
        HandlePool programPool{kMaxPrograms};
        HandlePool uniformPool{kMaxUniforms};

        std::vector<TextureRecord> textures{kMaxTextures};
        std::vector<FrameBufferRecord> frameBuffers{kMaxFrameBuffers};
        std::vector<BufferRecord> vertexBuffers{kMaxBuffers};
        std::vector<BufferRecord> indexBuffers{kMaxBuffers};
        std::vector<BufferRecord> dynamicVertexBuffers{kMaxBuffers};
        std::vector<BufferRecord> dynamicIndexBuffers{kMaxBuffers};
        std::vector<ShaderRecord> shaders{kMaxShaders};
        std::vector<ProgramRecord> programs{kMaxPrograms};
        std::vector<UniformRecord> uniforms{kMaxUniforms};
        std::unordered_map<std::string, uint16_t> uniformsByName;

        std::vector<VertexLayout> layouts;
        ViewState views[kMaxViews];
        float palette[16][4] = {};

        // Encoder state of the draw being built.
        DrawCall draw;
        uint32_t drawUniformBegin = 0;

        Frame frame;

        // Destroys queued until the frame that may still use them has run.
        std::vector<TextureHandle> destroyedTextures;
        std::vector<FrameBufferHandle> destroyedFrameBuffers;
        std::vector<BufferId> destroyedBuffers;
        std::vector<ShaderHandle> destroyedShaders;
        std::vector<ProgramHandle> destroyedPrograms;
        std::vector<UniformHandle> destroyedUniforms;
    };

    // Floats one element of a uniform type occupies (a sampler holds its stage).
    uint16_t uniformElementFloats(UniformType::Enum type);
    const char* textureFormatName(TextureFormat::Enum format);
    // Bits per pixel of uncompressed formats, 0 for block formats and Unknown.
    uint8_t textureFormatBitsPerPixel(TextureFormat::Enum format);
    bool isDepthFormat(TextureFormat::Enum format);
    // Width or height of a mip level (at least 1; any mip number is safe).
    inline uint32_t mipExtent(uint16_t size, uint8_t mip)
    {
        return mip < 16 ? std::max(1u, uint32_t(size) >> mip) : 1u;
    }
    // Block size for compressed formats (4x4 BCn/ETC), 1 otherwise.
    uint32_t textureStorageSize(TextureFormat::Enum format, uint32_t width, uint32_t height);
}

namespace kgfx
{
    // The running layer; null before init and after shutdown.
    extern Context* g_context;

    void releaseMemory(const Memory* mem);
    // Registers a layout once and returns its id.
    uint16_t registerLayout(Context& ctx, const VertexLayout& layout);
    // Runs the queued destroys; called after the frame that may use the objects.
    void flushDestroys(Context& ctx);
    // Drops one reference of a shader; the last one queues its destruction.
    void releaseShaderReference(Context& ctx, ShaderHandle handle);
    // Destroys every live object (shutdown).
    void destroyAllResources(Context& ctx);
}
