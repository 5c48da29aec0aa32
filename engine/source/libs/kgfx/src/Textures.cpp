// Textures and frame buffers.

#include <algorithm>
#include <cstring>

#include "Backend.h"
#include "Resources.h"

namespace kgfx
{
    namespace
    {
        // Length of the full mip chain: one level plus one for each halving of the larger side
        // until it reaches 1. A 256x64 texture gives 9 and a 1x1 texture gives 1. The largest
        // 16-bit side gives 16, so the count fits its type.
        uint8_t mipCount(uint16_t width, uint16_t height, bool hasMips)
        {
            if (!hasMips)
                return 1;
            uint8_t count = 1;
            for (uint32_t size = std::max(width, height); size > 1; size >>= 1)
                ++count;
            return count;
        }

        // Adds up the storage of one face over its mip chain, then multiplies by six for a cube
        // map. It reads format, width, height, numMips and cubeMap from info, so those must be
        // filled in before the call.
        uint32_t imageSize(const TextureInfo& info)
        {
            uint32_t size = 0;
            for (uint8_t mip = 0; mip < info.numMips; ++mip)
                size += textureStorageSize(info.format, mipExtent(info.width, mip), mipExtent(info.height, mip));
            return size * (info.cubeMap ? 6 : 1);
        }

        // Common path of createTexture2D and createTextureCube. The arguments are checked before a
        // pool slot is taken, so a rejected call has nothing to undo. After that only a backend
        // failure has to give the slot back. The caller's name comes in as call so that errors
        // point to the public function.
        TextureHandle createTexture(uint16_t width, uint16_t height, bool hasMips, uint16_t numLayers, bool cubeMap,
                                    TextureFormat::Enum format, uint64_t flags, const Memory* mem, const char* call)
        {
            // Constructed before the first check, so its scope spans the failing returns as well
            // as the successful one.
            MemoryGuard guard{mem};

            if (!checkContext(call))
                return invalidHandle<TextureHandle>();
            Context& ctx = *g_context;
            // A numLayers other than 1 is also turned down here, under the same message as an
            // unsupported format.
            if (!isTextureValid(1, cubeMap, numLayers, format, flags))
            {
                KGFX_ERROR("%s: format %s with flags 0x%llx is not supported", call, textureFormatName(format),
                           (unsigned long long)flags);
                return invalidHandle<TextureHandle>();
            }
            // The limit itself is still accepted, and a zero side is refused before the mip and
            // size calculations run.
            if (width == 0 || height == 0 || width > ctx.caps.limits.maxTextureSize || height > ctx.caps.limits.maxTextureSize)
            {
                KGFX_ERROR("%s: size %ux%u out of range", call, width, height);
                return invalidHandle<TextureHandle>();
            }
            TextureRecord record;
            record.flags = flags;
            record.info.format = format;
            record.info.width = width;
            record.info.height = height;
            record.info.cubeMap = cubeMap;
            // cubeMap and numMips have to be set before imageSize reads them two lines further
            // down.
            record.info.numMips = mipCount(width, height, hasMips);
            record.info.bitsPerPixel = textureFormatBitsPerPixel(format);
            record.info.storageSize = imageSize(record.info);
            // A null mem skips this test and reaches the backend as null. Otherwise the data must
            // cover the whole mip chain, and all six faces for a cube map; a longer buffer is
            // accepted.
            if (mem && mem->size < record.info.storageSize)
            {
                KGFX_ERROR("%s: %u bytes of data, %u needed for %ux%u %s", call, mem->size, record.info.storageSize,
                           width, height, textureFormatName(format));
                return invalidHandle<TextureHandle>();
            }
            const uint16_t idx = ctx.texturePool.alloc();
            if (idx == UINT16_MAX)
            {
                KGFX_ERROR("%s: too many textures", call);
                return invalidHandle<TextureHandle>();
            }
            // The backend sees the record before it is stored, so a failure leaves ctx.textures
            // untouched.
            if (!ctx.backend->createTexture(TextureHandle{idx}, record, mem))
            {
                // No caller has seen this handle yet, so the slot is killed and released at once.
                // destroy() instead only kills it and queues the handle.
                ctx.texturePool.kill(idx);
                ctx.texturePool.release(idx);
                return invalidHandle<TextureHandle>();
            }
            ctx.textures[idx] = std::move(record);
            return TextureHandle{idx};
        }
    }

    // Answers whether the current device can hold such a texture; without a context the answer is
    // false. Only single-layer textures of depth 1 pass.
    bool isTextureValid(uint16_t depth, bool cubeMap, uint16_t numLayers, TextureFormat::Enum format, uint64_t flags)
    {
        // The format bound is tested before format is used as an index into the caps table.
        if (!g_context || format >= TextureFormat::Count || depth != 1 || numLayers != 1)
            return false;
        const uint16_t formatCaps = g_context->caps.formats[format];
        const uint16_t needed = cubeMap ? KGFX_CAPS_FORMAT_TEXTURE_CUBE : KGFX_CAPS_FORMAT_TEXTURE_2D;
        if ((formatCaps & needed) == 0)
            return false;
        // Render target use needs an extra capability. With no render target bits in flags, the
        // sampling capability checked above is enough.
        if ((flags & KGFX_TEXTURE_RT_MASK) != 0 && (formatCaps & KGFX_CAPS_FORMAT_TEXTURE_FRAMEBUFFER) == 0)
            return false;
        return true;
    }

    TextureHandle createTexture2D(uint16_t width, uint16_t height, bool hasMips, uint16_t numLayers,
                                  TextureFormat::Enum format, uint64_t flags, const Memory* mem)
    {
        return createTexture(width, height, hasMips, numLayers, false, format, flags, mem, "createTexture2D");
    }

    TextureHandle createTextureCube(uint16_t size, bool hasMips, uint16_t numLayers, TextureFormat::Enum format,
                                    uint64_t flags, const Memory* mem)
    {
        return createTexture(size, size, hasMips, numLayers, true, format, flags, mem, "createTextureCube");
    }

    namespace
    {
        // Validates a region and appends it to the frame's update list; no upload happens here. It
        // also settles who holds mem: a rejected update releases it, while an accepted one carries
        // the pointer along in the queue, so the caller must not release it in either case.
        void queueTextureUpdate(TextureHandle handle, uint16_t layer, uint8_t side, uint8_t mip, uint16_t x, uint16_t y,
                                uint16_t width, uint16_t height, const Memory* mem, uint16_t pitch, const char* call)
        {
            if (!mem)
            {
                KGFX_ERROR("%s: no data", call);
                return;
            }
            if (!checkHandle(&Context::texturePool, handle.idx, call, "texture"))
            {
                releaseMemory(mem);
                return;
            }
            const TextureInfo& info = g_context->textures[handle.idx].info;
            const uint32_t mipWidth = mipExtent(info.width, mip), mipHeight = mipExtent(info.height, mip);
            // Bytes in one tightly packed row of the region, measured as the storage of an image
            // one texel high.
            const uint32_t rowBytes = textureStorageSize(info.format, width, 1);
            // A pitch of UINT16_MAX means that the rows follow each other without padding.
            const uint32_t rowPitch = pitch == UINT16_MAX ? rowBytes : pitch;
            // The sums are taken in 32 bits, so x 65535 plus width 2 gives 65537 and fails instead
            // of wrapping to 1. Layer must be 0 because textures are created with a single layer,
            // and side may exceed 0 only for cube maps.
            const bool inside = mip < info.numMips && layer == 0 && side < (info.cubeMap ? 6 : 1)
                                && uint32_t(x) + width <= mipWidth && uint32_t(y) + height <= mipHeight;
            // The last row needs just its own bytes, not a full pitch: with a pitch of 256, 64
            // bytes per row and 4 rows, 256 * 3 + 64 = 832 bytes suffice. The test for height 0
            // must stay ahead of height - 1, and the 64-bit product keeps a large pitch and height
            // from overflowing.
            if (!inside || width == 0 || height == 0 || rowPitch < rowBytes || info.bitsPerPixel == 0
                || uint64_t(rowPitch) * (height - 1) + rowBytes > mem->size)
            {
                KGFX_ERROR("%s: region %u,%u %ux%u (mip %u, side %u, %u bytes) does not fit texture '%s'", call, x, y,
                           width, height, mip, side, mem->size, g_context->textures[handle.idx].name.c_str());
                releaseMemory(mem);
                return;
            }
            ResourceUpdate update;
            update.kind = ResourceUpdate::Kind::Texture;
            update.handle = handle.idx;
            update.layer = layer;
            update.side = side;
            update.mip = mip;
            update.x = x;
            update.y = y;
            update.width = width;
            update.height = height;
            update.pitch = uint16_t(rowPitch);
            update.mem = mem;
            g_context->frame.updates.push_back(update);
        }
    }

    void updateTexture2D(TextureHandle handle, uint16_t layer, uint8_t mip, uint16_t x, uint16_t y, uint16_t width,
                         uint16_t height, const Memory* mem, uint16_t pitch)
    {
        queueTextureUpdate(handle, layer, 0, mip, x, y, width, height, mem, pitch, "updateTexture2D");
    }

    void updateTextureCube(TextureHandle handle, uint16_t layer, uint8_t side, uint8_t mip, uint16_t x, uint16_t y,
                           uint16_t width, uint16_t height, const Memory* mem, uint16_t pitch)
    {
        queueTextureUpdate(handle, layer, side, mip, x, y, width, height, mem, pitch, "updateTextureCube");
    }

    void setName(TextureHandle handle, const char* name, int32_t length)
    {
        if (checkHandle(&Context::texturePool, handle.idx, "setName", "texture"))
            storeName(g_context->textures[handle.idx], NamedObject::Texture, handle.idx, name, length);
    }

    // The returned pointer refers to the record's own string, so it holds only until the texture
    // is renamed or its slot gets a new record. Copy the text to keep it longer.
    const char* getName(TextureHandle handle)
    {
        if (!g_context || !g_context->texturePool.isAlive(handle.idx))
            return "";
        return g_context->textures[handle.idx].name.c_str();
    }

    // Points into the context's texture table rather than at a copy. Do not keep it past the
    // texture's life, since a later texture in the same slot overwrites the record.
    const TextureInfo* getTextureInfo(TextureHandle handle)
    {
        if (!g_context || !g_context->texturePool.isAlive(handle.idx))
            return nullptr;
        return &g_context->textures[handle.idx].info;
    }

    void destroy(TextureHandle handle)
    {
        if (!g_context)
            return; // resources released after shutdown are already gone
        if (!checkHandle(&Context::texturePool, handle.idx, "destroy", "texture"))
            return;
        // Killing the slot makes the handle count as dead from here on, while the queue keeps it
        // for the later cleanup. The index is not released here and the record stays in place.
        g_context->texturePool.kill(handle.idx);
        g_context->destroyedTextures.push_back(handle);
    }

    // Makes a frame buffer with one texture of its own. The render target flag is added because
    // the overload below refuses textures without it, and passing true ties the texture's life to
    // the frame buffer.
    FrameBufferHandle createFrameBuffer(uint16_t width, uint16_t height, TextureFormat::Enum format, uint64_t textureFlags)
    {
        const TextureHandle texture = createTexture2D(width, height, false, 1, format, textureFlags | KGFX_TEXTURE_RT);
        if (!isValid(texture))
            return invalidHandle<FrameBufferHandle>();
        const FrameBufferHandle fb = createFrameBuffer(1, &texture, true);
        // The failed call took no ownership, so the new texture would leak if it were not
        // destroyed here.
        if (!isValid(fb))
            destroy(texture);
        return fb;
    }

    // Checks the attachments one by one while filling a local record, and takes a pool slot only
    // once they have passed. Ownership moves with success alone: after a failure the textures
    // still belong to the caller, even with destroyTextures set.
    FrameBufferHandle createFrameBuffer(uint8_t num, const TextureHandle* handles, bool destroyTextures)
    {
        if (!checkContext("createFrameBuffer"))
            return invalidHandle<FrameBufferHandle>();
        Context& ctx = *g_context;
        // The upper bound also keeps the loop within record.attachments.
        if (num == 0 || num > kMaxFrameBufferAttachments || !handles)
        {
            KGFX_ERROR("createFrameBuffer: %u attachments", num);
            return invalidHandle<FrameBufferHandle>();
        }
        FrameBufferRecord record;
        uint8_t depthAttachments = 0;
        for (uint8_t i = 0; i < num; ++i)
        {
            if (!checkHandle(&Context::texturePool, handles[i].idx, "createFrameBuffer", "texture"))
                return invalidHandle<FrameBufferHandle>();
            const TextureRecord& texture = ctx.textures[handles[i].idx];
            if ((texture.flags & KGFX_TEXTURE_RT_MASK) == 0)
            {
                KGFX_ERROR("createFrameBuffer: texture '%s' is not a render target", texture.name.c_str());
                return invalidHandle<FrameBufferHandle>();
            }
            // The first attachment sets the size and later ones must match it, so 1280x720
            // followed by 640x360 is refused. At i == 0 the record holds no size to compare with
            // yet.
            if (i > 0 && (texture.info.width != record.width || texture.info.height != record.height))
            {
                KGFX_ERROR("createFrameBuffer: attachments differ in size");
                return invalidHandle<FrameBufferHandle>();
            }
            depthAttachments += isDepthFormat(texture.info.format) ? 1 : 0;
            record.width = texture.info.width;
            record.height = texture.info.height;
            record.attachments[i] = handles[i];
        }
        // Colour and depth attachments may come in any order, so the depth count is judged after
        // the loop.
        if (depthAttachments > 1)
        {
            KGFX_ERROR("createFrameBuffer: more than one depth attachment");
            return invalidHandle<FrameBufferHandle>();
        }
        record.num = num;
        record.ownsTextures = destroyTextures;
        const uint16_t idx = ctx.frameBufferPool.alloc();
        if (idx == UINT16_MAX)
        {
            KGFX_ERROR("createFrameBuffer: too many frame buffers");
            return invalidHandle<FrameBufferHandle>();
        }
        if (!ctx.backend->createFrameBuffer(FrameBufferHandle{idx}, record))
        {
            // As with textures, a slot whose handle was never given out is freed immediately.
            ctx.frameBufferPool.kill(idx);
            ctx.frameBufferPool.release(idx);
            return invalidHandle<FrameBufferHandle>();
        }
        ctx.frameBuffers[idx] = record;
        return FrameBufferHandle{idx};
    }

    // An attachment index past the end gives an invalid handle without an error message.
    // Destroying a texture does not update the frame buffers that use it, so a returned handle may
    // name a dead texture.
    TextureHandle getTexture(FrameBufferHandle handle, uint8_t attachment)
    {
        if (!checkHandle(&Context::frameBufferPool, handle.idx, "getTexture", "frame buffer"))
            return invalidHandle<TextureHandle>();
        const FrameBufferRecord& fb = g_context->frameBuffers[handle.idx];
        return attachment < fb.num ? fb.attachments[attachment] : invalidHandle<TextureHandle>();
    }

    void setName(FrameBufferHandle handle, const char* name, int32_t length)
    {
        if (checkHandle(&Context::frameBufferPool, handle.idx, "setName", "frame buffer"))
            storeName(g_context->frameBuffers[handle.idx], NamedObject::FrameBuffer, handle.idx, name, length);
    }

    const char* getName(FrameBufferHandle handle)
    {
        if (!g_context || !g_context->frameBufferPool.isAlive(handle.idx))
            return "";
        return g_context->frameBuffers[handle.idx].name.c_str();
    }

    void destroy(FrameBufferHandle handle)
    {
        if (!g_context)
            return;
        if (!checkHandle(&Context::frameBufferPool, handle.idx, "destroy", "frame buffer"))
            return;
        Context& ctx = *g_context;
        ctx.frameBufferPool.kill(handle.idx);
        ctx.destroyedFrameBuffers.push_back(handle);
        // Killing the slot leaves the record in place, so the attachment list can still be read
        // here.
        const FrameBufferRecord& fb = ctx.frameBuffers[handle.idx];
        // An owned texture may have been destroyed by hand already, or be attached twice. The
        // alive test skips it then, so it is not queued a second time.
        if (fb.ownsTextures)
            for (uint8_t i = 0; i < fb.num; ++i)
                if (ctx.texturePool.isAlive(fb.attachments[i].idx))
                    destroy(fb.attachments[i]);
    }
}
