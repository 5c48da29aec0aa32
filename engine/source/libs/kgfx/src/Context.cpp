// The context's tables, format facts and the lifetime of destroyed objects.

#include "Context.h"

#include <algorithm>

#include "Backend.h"
#include "Matrix.h"

namespace kgfx
{
    // The capacity includes the unused index 0, so a pool of 4096 hands out at most 4095 handles,
    // 1 to 4095.
    HandlePool::HandlePool(uint16_t capacity) : m_alive(capacity, false)
    {
    }

    uint16_t HandlePool::alloc()
    {
        uint16_t idx;
        // Released indices are reused first, the latest one leading; m_next only advances when
        // none is waiting.
        if (!m_free.empty())
        {
            idx = m_free.back();
            m_free.pop_back();
        }
        else if (m_next < m_alive.size())
            idx = m_next++;
        else
            return UINT16_MAX;
        m_alive[idx] = true;
        return idx;
    }

    // Only the alive flag changes. The index is not free yet, so alloc cannot give it to a new
    // object while queued work still refers to the old one.
    void HandlePool::kill(uint16_t idx)
    {
        if (idx < m_alive.size())
            m_alive[idx] = false;
    }

    // Call it once per allocated index and after kill: it neither clears the alive flag nor looks
    // for duplicates, and an index listed twice would go to two objects. Index 0 is kept out
    // because it is never handed out.
    void HandlePool::release(uint16_t idx)
    {
        if (idx != 0 && idx < m_alive.size())
            m_free.push_back(idx);
    }

    ViewState::ViewState()
    {
        // The matrix arrays have no initialiser of their own, so a view that never gets a
        // transform relies on these identities.
        mtxIdentity(view);
        mtxIdentity(proj);
    }

    void Frame::reset()
    {
        draws.clear();
        uniformWrites.clear();
        uniformData.clear();
        // Keeps room for exactly one matrix and rewrites it as the identity, since a DrawCall's
        // matrix index defaults to 0.
        matrices.resize(16);
        mtxIdentity(matrices.data());
        blits.clear();
        updates.clear();
        // Only the used marks go back to zero; the transient storage keeps its size and old bytes,
        // and the next allocations overwrite them.
        transientVbUsed = 0;
        transientIbUsed = 0;
        screenShotPath.clear();
        screenShotRequested = false;
    }

    Context::Context()
    {
        // Matrix 0 has to exist before the first frame records a draw.
        frame.reset();
    }

    // Defined here because Context.h only forward-declares Backend, and destroying the unique_ptr
    // needs the complete type.
    Context::~Context() = default;

    uint16_t uniformElementFloats(UniformType::Enum type)
    {
        switch (type)
        {
        case UniformType::Sampler: return 1;
        case UniformType::Vec4: return 4;
        // Mat3 is counted tightly as 9 floats, without padding its columns to four.
        case UniformType::Mat3: return 9;
        case UniformType::Mat4: return 16;
        default: return 0;
        }
    }

    namespace
    {
        struct FormatInfo
        {
            const char* name;
            uint8_t bitsPerPixel;   // 0: block compressed or unknown
            uint8_t blockBytes;     // bytes per 4x4 block of compressed formats
        };

        // The format's enum value is the index into this table, so the rows must keep the order of
        // TextureFormat::Enum. Rows with two zeros have no size facts, and textureStorageSize
        // returns 0 for them.
        const FormatInfo kFormats[TextureFormat::Count] = {
            {"BC1", 0, 8}, {"BC2", 0, 16}, {"BC3", 0, 16}, {"BC4", 0, 8}, {"BC5", 0, 16}, {"BC6H", 0, 16},
            {"BC7", 0, 16}, {"ETC1", 0, 8}, {"ETC2", 0, 8}, {"ETC2A", 0, 16}, {"ETC2A1", 0, 8},
            {"PTC12", 0, 0}, {"PTC14", 0, 0}, {"PTC12A", 0, 0}, {"PTC14A", 0, 0}, {"PTC22", 0, 0}, {"PTC24", 0, 0},
            {"ATC", 0, 0}, {"ATCE", 0, 0}, {"ATCI", 0, 0},
            {"ASTC4x4", 0, 0}, {"ASTC5x4", 0, 0}, {"ASTC5x5", 0, 0}, {"ASTC6x5", 0, 0}, {"ASTC6x6", 0, 0},
            {"ASTC8x5", 0, 0}, {"ASTC8x6", 0, 0}, {"ASTC8x8", 0, 0}, {"ASTC10x5", 0, 0}, {"ASTC10x6", 0, 0},
            {"ASTC10x8", 0, 0}, {"ASTC10x10", 0, 0}, {"ASTC12x10", 0, 0}, {"ASTC12x12", 0, 0},
            {"Unknown", 0, 0},
            {"R1", 1, 0}, {"A8", 8, 0}, {"R8", 8, 0}, {"R8I", 8, 0}, {"R8U", 8, 0}, {"R8S", 8, 0},
            {"R16", 16, 0}, {"R16I", 16, 0}, {"R16U", 16, 0}, {"R16F", 16, 0}, {"R16S", 16, 0},
            {"R32I", 32, 0}, {"R32U", 32, 0}, {"R32F", 32, 0},
            {"RG8", 16, 0}, {"RG8I", 16, 0}, {"RG8U", 16, 0}, {"RG8S", 16, 0},
            {"RG16", 32, 0}, {"RG16I", 32, 0}, {"RG16U", 32, 0}, {"RG16F", 32, 0}, {"RG16S", 32, 0},
            {"RG32I", 64, 0}, {"RG32U", 64, 0}, {"RG32F", 64, 0},
            {"RGB8", 24, 0}, {"RGB8I", 24, 0}, {"RGB8U", 24, 0}, {"RGB8S", 24, 0}, {"RGB9E5F", 32, 0},
            {"BGRA8", 32, 0}, {"RGBA8", 32, 0}, {"RGBA8I", 32, 0}, {"RGBA8U", 32, 0}, {"RGBA8S", 32, 0},
            {"RGBA16", 64, 0}, {"RGBA16I", 64, 0}, {"RGBA16U", 64, 0}, {"RGBA16F", 64, 0}, {"RGBA16S", 64, 0},
            {"RGBA32I", 128, 0}, {"RGBA32U", 128, 0}, {"RGBA32F", 128, 0},
            {"B5G6R5", 16, 0}, {"R5G6B5", 16, 0}, {"BGRA4", 16, 0}, {"RGBA4", 16, 0}, {"BGR5A1", 16, 0},
            {"RGB5A1", 16, 0}, {"RGB10A2", 32, 0}, {"RG11B10F", 32, 0},
            {"UnknownDepth", 0, 0},
            {"D16", 16, 0}, {"D24", 32, 0}, {"D24S8", 32, 0}, {"D32", 32, 0}, {"D16F", 16, 0}, {"D24F", 32, 0},
            {"D32F", 32, 0}, {"D0S8", 8, 0},
        };
    }

    const char* textureFormatName(TextureFormat::Enum format)
    {
        return format < TextureFormat::Count ? kFormats[format].name : "Invalid";
    }

    uint8_t textureFormatBitsPerPixel(TextureFormat::Enum format)
    {
        return format < TextureFormat::Count ? kFormats[format].bitsPerPixel : 0;
    }

    bool isDepthFormat(TextureFormat::Enum format)
    {
        // A range test that relies on the enum placing the depth formats between UnknownDepth and
        // Count. The stencil-only D0S8 lies in that range and counts as well; UnknownDepth itself
        // does not.
        return format > TextureFormat::UnknownDepth && format < TextureFormat::Count;
    }

    uint32_t textureStorageSize(TextureFormat::Enum format, uint32_t width, uint32_t height)
    {
        if (format >= TextureFormat::Count)
            return 0;
        const FormatInfo& info = kFormats[format];
        // Partly covered blocks are stored whole: a 5x5 BC1 image takes 2x2 blocks of 8 bytes, 32
        // in all, and a 1x1 mip still takes 8.
        if (info.blockBytes != 0)
            return ((width + 3) / 4) * ((height + 3) / 4) * info.blockBytes;
        // Bits are rounded up to bytes once for the whole image, not per row: 3x3 pixels of R1 are
        // 9 bits and take 2 bytes.
        return (width * height * info.bitsPerPixel + 7) / 8;
    }

    // The order of the passes matters. Destroying a program can queue its shaders, and destroying
    // a shader can queue its uniforms, so each list is handled after the one that feeds it and a
    // single call clears the whole chain. In each pass the index is released last, so a later
    // create finds an empty record and no old backend object under it.
    void flushDestroys(Context& ctx)
    {
        for (ProgramHandle handle : ctx.destroyedPrograms)
        {
            ctx.backend->destroyProgram(handle);
            const ProgramRecord program = ctx.programs[handle.idx];
            releaseShaderReference(ctx, program.vsh);
            releaseShaderReference(ctx, program.fsh);
            ctx.programs[handle.idx] = ProgramRecord{};
            ctx.programPool.release(handle.idx);
        }
        ctx.destroyedPrograms.clear();

        for (ShaderHandle handle : ctx.destroyedShaders)
        {
            ctx.backend->destroyShader(handle);
            // The list is moved out before the record is reset, which would otherwise lose the
            // uniform references this shader still has to give back.
            const std::vector<UniformHandle> uniforms = std::move(ctx.shaders[handle.idx].uniforms);
            ctx.shaders[handle.idx] = ShaderRecord{};
            ctx.shaderPool.release(handle.idx);
            for (UniformHandle uniform : uniforms)
                destroy(uniform);
        }
        ctx.destroyedShaders.clear();

        // Uniforms have no backend object, so resetting the record and freeing the index is all
        // there is to do.
        for (UniformHandle handle : ctx.destroyedUniforms)
        {
            ctx.uniforms[handle.idx] = UniformRecord{};
            ctx.uniformPool.release(handle.idx);
        }
        ctx.destroyedUniforms.clear();

        for (FrameBufferHandle handle : ctx.destroyedFrameBuffers)
        {
            // A view left on a destroyed target would draw into whatever reuses its index.
            for (ViewState& view : ctx.views)
                if (view.frameBuffer.idx == handle.idx)
                    view.frameBuffer = invalidHandle<FrameBufferHandle>();
            ctx.backend->destroyFrameBuffer(handle);
            ctx.frameBuffers[handle.idx] = FrameBufferRecord{};
            ctx.frameBufferPool.release(handle.idx);
        }
        ctx.destroyedFrameBuffers.clear();

        // Textures go after the frame buffers, so a backend drops a target before the textures
        // attached to it.
        for (TextureHandle handle : ctx.destroyedTextures)
        {
            ctx.backend->destroyTexture(handle);
            ctx.textures[handle.idx] = TextureRecord{};
            ctx.texturePool.release(handle.idx);
        }
        ctx.destroyedTextures.clear();

        for (BufferId id : ctx.destroyedBuffers)
        {
            ctx.backend->destroyBuffer(id);
            // One queue holds buffers of all kinds, and the same index can be in use in several
            // pools at once, so the kind decides which table and pool to clean.
            switch (id.kind)
            {
            case BufferKind::Vertex: ctx.vertexBuffers[id.idx] = {}; ctx.vertexBufferPool.release(id.idx); break;
            case BufferKind::Index: ctx.indexBuffers[id.idx] = {}; ctx.indexBufferPool.release(id.idx); break;
            case BufferKind::DynamicVertex: ctx.dynamicVertexBuffers[id.idx] = {}; ctx.dynamicVertexBufferPool.release(id.idx); break;
            case BufferKind::DynamicIndex: ctx.dynamicIndexBuffers[id.idx] = {}; ctx.dynamicIndexBufferPool.release(id.idx); break;
            default: break;
            }
        }
        ctx.destroyedBuffers.clear();
    }

    // Needs g_context to point at ctx still and the backend to be present: the destroy calls work
    // on the global context, and the flush calls into the backend. The loops start at 1 because
    // index 0 is never handed out.
    void destroyAllResources(Context& ctx)
    {
        for (uint16_t i = 1; i < kMaxPrograms; ++i)
            if (ctx.programPool.isAlive(i))
                destroy(ProgramHandle{i});
        for (uint16_t i = 1; i < kMaxShaders; ++i)
            if (ctx.shaderPool.isAlive(i))
                destroy(ShaderHandle{i});
        for (uint16_t i = 1; i < kMaxFrameBuffers; ++i)
            if (ctx.frameBufferPool.isAlive(i))
                destroy(FrameBufferHandle{i});
        for (uint16_t i = 1; i < kMaxTextures; ++i)
            if (ctx.texturePool.isAlive(i))
                destroy(TextureHandle{i});
        for (uint16_t i = 1; i < kMaxBuffers; ++i)
        {
            if (ctx.vertexBufferPool.isAlive(i))
                destroy(VertexBufferHandle{i});
            if (ctx.indexBufferPool.isAlive(i))
                destroy(IndexBufferHandle{i});
            if (ctx.dynamicVertexBufferPool.isAlive(i))
                destroy(DynamicVertexBufferHandle{i});
            if (ctx.dynamicIndexBufferPool.isAlive(i))
                destroy(DynamicIndexBufferHandle{i});
        }
        // Programs and shaders have to give back their references before the uniforms are forced
        // out below; otherwise a shader would later drop a reference that no longer exists.
        flushDestroys(ctx);
        for (uint16_t i = 1; i < kMaxUniforms; ++i)
            if (ctx.uniformPool.isAlive(i))
            {
                // A uniform still alive here may have several references left. Setting the count
                // to 1 lets a single destroy drop the last one.
                ctx.uniforms[i].refs = 1;
                destroy(UniformHandle{i});
            }
        // The second flush handles the uniforms queued just now, which the first could not see.
        flushDestroys(ctx);
    }
}
