#pragma once
// OpenGL translation tables: texture formats, sampler flags, render state.

#include <epoxy/gl.h>

#include "kgfx/kgfx.h"

namespace kgfx::gl
{
    struct TextureFormatInfo
    {
        GLenum internalFormat;   // 0: not supported
        GLenum format;
        GLenum type;
        bool compressed;
        bool integer;
        bool renderable;
    };

    const TextureFormatInfo& textureFormat(TextureFormat::Enum format);

    // Sets wrap, filter and comparison parameters of the bound texture.
    // anisotropy: the level anisotropic samplers get (others get 1); 0 when the driver has none.
    void applySampler(GLenum target, uint32_t flags, uint8_t numMips, bool integer, float anisotropy);

    struct BlendState
    {
        GLenum srcRgb, dstRgb, srcAlpha, dstAlpha;
        GLenum equationRgb, equationAlpha;
    };
    BlendState blendState(uint64_t state);
    GLenum depthFunc(uint64_t state);    // 0: no depth test
    GLenum primitive(uint64_t state);
    GLenum attribType(AttribType::Enum type);
    // True when a GLSL uniform of glType can hold values of the layer's type.
    bool matchesUniformType(GLenum glType, UniformType::Enum type);
}
