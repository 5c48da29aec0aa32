/*
 * Gives the other kgfx headers their shared vocabulary: scoped enums, typed 16-bit handles and
 * records that carry data between the caller and the layer. An enum value may double as an array
 * index or a stored byte, so its order matters as much as its name. Handles and records have no
 * behaviour of their own; a handle knows only whether it carries the invalid pattern, and the
 * records hold raw pointers without owning or freeing them.
 */
#pragma once
// Enums, handles and plain records of the graphics layer. Enum values match
// the numbers stored in asset and settings files.

#include <cstdint>

namespace kgfx
{
    // Each enum sits inside a struct so that names like Count and Unknown need qualifying, yet the
    // values still convert to integers and can index arrays. Count doubles as a "not chosen"
    // value: Init::type starts as RendererType::Count.
    struct RendererType
    {
        enum Enum : uint8_t
        {
            Noop, Agc, Direct3D11, Direct3D12, Gnm, Metal, Nvn, OpenGLES, OpenGL, Vulkan,
            Count
        };
    };

    struct RenderFrame
    {
        enum Enum { NoContext, Render, Timeout, Exiting, Count };
    };

    struct Fatal
    {
        enum Enum { DebugCheck, InvalidShader, UnableToInitialize, UnableToCreateTexture, DeviceLost, Count };
    };

    struct TextureFormat
    {
        enum Enum : uint8_t
        {
            BC1, BC2, BC3, BC4, BC5, BC6H, BC7, ETC1, ETC2, ETC2A, ETC2A1,
            PTC12, PTC14, PTC12A, PTC14A, PTC22, PTC24, ATC, ATCE, ATCI,
            ASTC4x4, ASTC5x4, ASTC5x5, ASTC6x5, ASTC6x6, ASTC8x5, ASTC8x6, ASTC8x8,
            ASTC10x5, ASTC10x6, ASTC10x8, ASTC10x10, ASTC12x10, ASTC12x12,
            Unknown,
            R1, A8, R8, R8I, R8U, R8S, R16, R16I, R16U, R16F, R16S, R32I, R32U, R32F,
            RG8, RG8I, RG8U, RG8S, RG16, RG16I, RG16U, RG16F, RG16S, RG32I, RG32U, RG32F,
            RGB8, RGB8I, RGB8U, RGB8S, RGB9E5F,
            BGRA8, RGBA8, RGBA8I, RGBA8U, RGBA8S, RGBA16, RGBA16I, RGBA16U, RGBA16F, RGBA16S,
            RGBA32I, RGBA32U, RGBA32F,
            B5G6R5, R5G6B5, BGRA4, RGBA4, BGR5A1, RGB5A1, RGB10A2, RG11B10F,
            UnknownDepth,
            D16, D24, D24S8, D32, D16F, D24F, D32F, D0S8,
            Count
        };
    };
    // Inserting or removing a format ahead of RGBA8 shifts its 67 and stops the build. Two
    // neighbours swapped between these anchors would still pass, so order needs care.
    static_assert(TextureFormat::RGBA8 == 67 && TextureFormat::D32F == 94 && TextureFormat::Count == 96);

    struct Attrib
    {
        // Written as one byte per attribute in shader binaries, and the index into VertexLayout's
        // offset and attribute arrays, so reordering breaks both stored shaders and layouts.
        enum Enum : uint8_t
        {
            Position, Normal, Tangent, Bitangent, Color0, Color1, Color2, Color3, Indices, Weight,
            TexCoord0, TexCoord1, TexCoord2, TexCoord3, TexCoord4, TexCoord5, TexCoord6, TexCoord7,
            Count
        };
    };

    struct AttribType
    {
        enum Enum : uint8_t { Uint8, Uint10, Int16, Half, Float, Count };
    };

    struct UniformType
    {
        // End takes slot 1, which keeps Vec4 at 2, Mat3 at 3 and Mat4 at 4; shader binaries store
        // these numbers.
        enum Enum : uint8_t { Sampler, End, Vec4, Mat3, Mat4, Count };
    };

    struct ViewMode
    {
        enum Enum : uint8_t { Default, Sequential, DepthAscending, DepthDescending, Count };
    };

    struct BackbufferRatio
    {
        // The first five values equal right-shift counts (Quarter is 2, and 1280 >> 2 is 320), but
        // Double is 5 and doesn't follow that pattern.
        enum Enum : uint8_t { Equal, Half, Quarter, Eighth, Sixteenth, Double, Count };
    };

    using ViewId = uint16_t;
    // ViewId is 16 bits wide and can hold far larger numbers; ids run from 0 to 255.
    constexpr uint16_t kMaxViews = 256;
    constexpr uint8_t kMaxTextureSamplers = 16;
    constexpr uint16_t kMaxBones = 64;          // matrices per setTransform palette
    // Matches the eight palette arguments of setViewClear.
    constexpr uint8_t kMaxFrameBufferAttachments = 8;

// A separate struct per kind lets destroy and setName overload on it and stops a texture index
// passing as a buffer. There is no default value: a zeroed handle counts as valid here, and
// isValid can't tell a destroyed object's handle from a live one.
#define KGFX_HANDLE(name) \
    struct name { uint16_t idx; }; \
    inline bool isValid(name handle) { return handle.idx != UINT16_MAX; }

    KGFX_HANDLE(DynamicIndexBufferHandle)
    KGFX_HANDLE(DynamicVertexBufferHandle)
    KGFX_HANDLE(FrameBufferHandle)
    KGFX_HANDLE(IndexBufferHandle)
    KGFX_HANDLE(ProgramHandle)
    KGFX_HANDLE(ShaderHandle)
    KGFX_HANDLE(TextureHandle)
    KGFX_HANDLE(UniformHandle)
    KGFX_HANDLE(VertexBufferHandle)
    KGFX_HANDLE(VertexLayoutHandle)
#undef KGFX_HANDLE

    template<typename Handle> constexpr Handle invalidHandle() { return Handle{UINT16_MAX}; }

    using ReleaseFn = void (*)(void* ptr, void* userData);

    struct Memory
    {
        // Stays writable through the const Memory* that alloc returns, because that const covers
        // the pointer and not the bytes.
        uint8_t* data;
        uint32_t size;
    };

    struct Caps
    {
        RendererType::Enum rendererType = RendererType::Noop;
        // Bit mask, already narrowed by Init::capabilities.
        uint64_t supported = 0;
        uint16_t vendorId = 0;
        uint16_t deviceId = 0;
        bool homogeneousDepth = true;   // clip-space depth -1..1
        bool originBottomLeft = true;   // texture and read-back origin
        uint8_t numGPUs = 1;

        struct Limits
        {
            uint32_t maxDrawCalls = 0;
            uint32_t maxBlits = 0;
            uint32_t maxTextureSize = 0;
            uint32_t maxTextureLayers = 1;
            uint32_t maxViews = 256;
            uint32_t maxFrameBuffers = 0;
            uint32_t maxFBAttachments = 0;
            uint32_t maxPrograms = 0;
            uint32_t maxShaders = 0;
            uint32_t maxTextures = 0;
            uint32_t maxTextureSamplers = 16;
            uint32_t maxVertexLayouts = 0;
            uint32_t maxVertexStreams = 1;
            uint32_t maxIndexBuffers = 0;
            uint32_t maxVertexBuffers = 0;
            uint32_t maxDynamicIndexBuffers = 0;
            uint32_t maxDynamicVertexBuffers = 0;
            uint32_t maxUniforms = 0;
            uint32_t maxEncoders = 1;
            uint32_t transientVbSize = 0;
            uint32_t transientIbSize = 0;
            uint32_t maxSamples = 1;      // clamp of MSAA render targets
        } limits;

        // Indexed by TextureFormat; the literal 96 must follow TextureFormat::Count, which the
        // assertion above pins.
        uint16_t formats[96] = {};
    };

    struct Stats
    {
        uint32_t numDraw = 0;
        uint32_t numBlit = 0;
        uint32_t numViews = 0;            // views executed last frame
        uint16_t width = 0;
        uint16_t height = 0;
    };

    struct TextureInfo
    {
        TextureFormat::Enum format = TextureFormat::Unknown;
        uint32_t storageSize = 0;
        uint16_t width = 0;
        uint16_t height = 0;
        uint16_t depth = 1;
        uint16_t numLayers = 1;
        uint8_t numMips = 1;
        uint8_t bitsPerPixel = 0;
        bool cubeMap = false;
    };

    struct UniformInfo
    {
        char name[256] = {};
        UniformType::Enum type = UniformType::Count;
        uint16_t num = 0;
    };

    struct TransientVertexBuffer
    {
        uint8_t* data = nullptr;
        uint32_t size = 0;
        uint32_t startVertex = 0;
        uint16_t stride = 0;
        VertexLayoutHandle layoutHandle{UINT16_MAX};
        // The data pointer is good only during this frame, so a buffer kept longer can be
        // recognised by comparing numbers.
        uint32_t frame = 0;           // frame the allocation belongs to
    };

    struct TransientIndexBuffer
    {
        uint8_t* data = nullptr;
        uint32_t size = 0;
        uint32_t startIndex = 0;
        // Opposite sense to the index32 argument of allocTransientIndexBuffer: 300 indices take
        // 600 bytes when true, 1200 when false.
        bool isIndex16 = true;
        uint32_t frame = 0;
    };
}
