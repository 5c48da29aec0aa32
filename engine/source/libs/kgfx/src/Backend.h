#pragma once
// What a renderer backend implements. The front end validates every handle
// before it calls in; a backend may log and refuse (create* return false).

#include "Context.h"

namespace kgfx
{
    enum class NamedObject : uint8_t { Texture, FrameBuffer, Shader, Program, VertexBuffer, IndexBuffer };

    class Backend
    {
    public:
        virtual ~Backend() = default;

        virtual bool init(Context& ctx) = 0;
        virtual void shutdown() = 0;
        virtual RendererType::Enum type() const = 0;
        virtual void fillCaps(Caps& caps) = 0;
        virtual void reset(uint32_t width, uint32_t height, uint32_t flags) = 0;

        virtual bool createTexture(TextureHandle handle, const TextureRecord& texture, const Memory* mem) = 0;
        virtual void updateTexture(TextureHandle handle, const ResourceUpdate& update) = 0;
        virtual void destroyTexture(TextureHandle handle) = 0;
        virtual bool createFrameBuffer(FrameBufferHandle handle, const FrameBufferRecord& fb) = 0;
        virtual void destroyFrameBuffer(FrameBufferHandle handle) = 0;

        // data may be null (dynamic buffers start uninitialised).
        virtual bool createBuffer(BufferId id, const void* data, uint32_t size, bool dynamic) = 0;
        // Grows the buffer, keeping its contents, when offset + size exceeds it.
        virtual void updateBuffer(BufferId id, uint32_t offset, const void* data, uint32_t size) = 0;
        virtual void destroyBuffer(BufferId id) = 0;

        virtual bool createShader(ShaderHandle handle, const ShaderBinary& binary) = 0;
        virtual void destroyShader(ShaderHandle handle) = 0;
        virtual bool createProgram(ProgramHandle handle, ShaderHandle vsh, ShaderHandle fsh) = 0;
        virtual void destroyProgram(ProgramHandle handle) = 0;

        // Debug names, for graphics debuggers.
        virtual void setObjectName(NamedObject kind, uint16_t idx, const std::string& name) = 0;

        virtual void beginFrame(const Context& ctx) = 0;
        virtual void blit(const Context& ctx, const BlitCommand& blit) = 0;
        // Binds the view's target and runs its clear within the view rect.
        virtual void beginView(const Context& ctx, ViewId id) = 0;
        virtual void draw(const Context& ctx, const DrawCall& draw) = 0;
        virtual void endView(const Context& ctx, ViewId id) = 0;
        // Reads the back buffer as BGRA8 rows, bottom row first; false when not possible.
        virtual bool readBackBuffer(std::vector<uint8_t>& pixels, uint32_t& width, uint32_t& height) = 0;
        virtual void endFrame(const Context& ctx) = 0;
    };

    std::unique_ptr<Backend> createNoopBackend();
    std::unique_ptr<Backend> createGlBackend();
}
