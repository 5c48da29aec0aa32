/*
 * Turns the layer's enums and packed sampler and state bits into OpenGL constants. Most lookups
 * shift a bit field down and use it as an index into a constant table, so the order of table
 * entries has to agree with the values defined by kgfx/kgfx.h. Only applySampler calls OpenGL, and
 * it changes the texture currently bound to its target. The other functions are pure lookups that
 * keep no state, and what they return is left to the caller to apply.
 */
#include "GlFormats.h"

namespace kgfx::gl
{
    namespace
    {
        // An internalFormat of 0 is what marks a format as unusable; textureFormat also returns
        // this entry for values past the table.
        constexpr TextureFormatInfo kUnsupported{0, 0, 0, false, false, false};

        // Serves depth formats as well as colour ones. Pass false for renderable where the format
        // can be sampled but should not be offered as a render target, as the SNORM and RGB9_E5
        // rows do.
        constexpr TextureFormatInfo colour(GLenum internal, GLenum format, GLenum type, bool renderable = true)
        {
            return {internal, format, type, false, false, renderable};
        }
        // The integer flag matters beyond upload: applySampler needs it to force nearest
        // filtering. The format must be one of the GL_*_INTEGER values, since GL rejects a plain
        // one for integer storage.
        constexpr TextureFormatInfo integer(GLenum internal, GLenum format, GLenum type)
        {
            return {internal, format, type, false, true, true};
        }
        // Format and type stay 0 because compressed uploads name the internal format and a byte
        // size instead of a pixel layout.
        constexpr TextureFormatInfo block(GLenum internal)
        {
            return {internal, 0, 0, true, false, false};
        }

        // Indexed directly by TextureFormat::Enum, so each row's position is its key and a new
        // enum value needs a row at the same place. Too many rows fail to compile, missing ones
        // leave zeroed entries at the end that read as unsupported, but swapped rows go unnoticed.
        // Several rows share storage: BGRA8 and RGBA8 both use GL_RGBA8 and differ only in the
        // component order of the client data, and all three float depth formats become
        // GL_DEPTH_COMPONENT32F.
        const TextureFormatInfo kFormats[TextureFormat::Count] = {
            block(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT),      // BC1
            block(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT),      // BC2
            block(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT),      // BC3
            block(GL_COMPRESSED_RED_RGTC1),               // BC4
            block(GL_COMPRESSED_RG_RGTC2),                // BC5
            block(GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT), // BC6H
            block(GL_COMPRESSED_RGBA_BPTC_UNORM),         // BC7
            kUnsupported, kUnsupported, kUnsupported, kUnsupported,                                     // ETC
            kUnsupported, kUnsupported, kUnsupported, kUnsupported, kUnsupported, kUnsupported,         // PTC
            kUnsupported, kUnsupported, kUnsupported,                                                   // ATC
            kUnsupported, kUnsupported, kUnsupported, kUnsupported, kUnsupported, kUnsupported,         // ASTC
            kUnsupported, kUnsupported, kUnsupported, kUnsupported, kUnsupported, kUnsupported,
            kUnsupported, kUnsupported,
            kUnsupported,                                                        // Unknown
            kUnsupported,                                                        // R1
            kUnsupported,                                                        // A8
            colour(GL_R8, GL_RED, GL_UNSIGNED_BYTE),
            integer(GL_R8I, GL_RED_INTEGER, GL_BYTE),
            integer(GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE),
            colour(GL_R8_SNORM, GL_RED, GL_BYTE, false),
            colour(GL_R16, GL_RED, GL_UNSIGNED_SHORT),
            integer(GL_R16I, GL_RED_INTEGER, GL_SHORT),
            integer(GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT),
            colour(GL_R16F, GL_RED, GL_HALF_FLOAT),
            colour(GL_R16_SNORM, GL_RED, GL_SHORT, false),
            integer(GL_R32I, GL_RED_INTEGER, GL_INT),
            integer(GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT),
            colour(GL_R32F, GL_RED, GL_FLOAT),
            colour(GL_RG8, GL_RG, GL_UNSIGNED_BYTE),
            integer(GL_RG8I, GL_RG_INTEGER, GL_BYTE),
            integer(GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE),
            colour(GL_RG8_SNORM, GL_RG, GL_BYTE, false),
            colour(GL_RG16, GL_RG, GL_UNSIGNED_SHORT),
            integer(GL_RG16I, GL_RG_INTEGER, GL_SHORT),
            integer(GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT),
            colour(GL_RG16F, GL_RG, GL_HALF_FLOAT),
            colour(GL_RG16_SNORM, GL_RG, GL_SHORT, false),
            integer(GL_RG32I, GL_RG_INTEGER, GL_INT),
            integer(GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT),
            colour(GL_RG32F, GL_RG, GL_FLOAT),
            colour(GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE),   // render targets use RGBA8 storage
            integer(GL_RGB8I, GL_RGB_INTEGER, GL_BYTE),
            integer(GL_RGB8UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE),
            colour(GL_RGB8_SNORM, GL_RGB, GL_BYTE, false),
            colour(GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV, false),
            colour(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE),  // BGRA8
            colour(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE),
            integer(GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE),
            integer(GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE),
            colour(GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, false),
            colour(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT),
            integer(GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT),
            integer(GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT),
            colour(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT),
            colour(GL_RGBA16_SNORM, GL_RGBA, GL_SHORT, false),
            integer(GL_RGBA32I, GL_RGBA_INTEGER, GL_INT),
            integer(GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT),
            colour(GL_RGBA32F, GL_RGBA, GL_FLOAT),
            colour(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5_REV),    // B5G6R5
            colour(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5),        // R5G6B5
            colour(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV),  // BGRA4
            colour(GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4_REV),  // RGBA4
            colour(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV),// BGR5A1
            colour(GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV),// RGB5A1
            colour(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV),
            colour(GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV),
            kUnsupported,                                                                  // UnknownDepth
            colour(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT),
            colour(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT),
            colour(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8),
            colour(GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT),
            colour(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT),   // D16F
            colour(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT),   // D24F
            colour(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT),   // D32F
            kUnsupported,                                                  // D0S8
        };

        // Indexed by the U, V and W sampler fields without a range check, so those masks must
        // yield 0 to 3. Zero, the value of unset flags, means repeat.
        const GLenum kWrap[] = {GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER};
        // Shared by sampler comparison and depth test, which must therefore number their functions
        // alike. Entry 0 stands for no comparison; both users check the index against the 9
        // entries.
        const GLenum kCompare[] = {GL_NONE, GL_LESS, GL_LEQUAL, GL_EQUAL, GL_GEQUAL, GL_GREATER, GL_NOTEQUAL, GL_NEVER, GL_ALWAYS};
        // Padded to 16 entries so that any 4-bit index stays inside. Entry 0 is not read, because
        // blendState substitutes its own default for index 0.
        const GLenum kBlendFactor[] = {
            GL_ZERO, GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
            GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE,
            GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR, GL_ZERO, GL_ZERO,
        };
        // Padded to 8 entries with GL_FUNC_ADD so that any 3-bit index stays inside.
        const GLenum kBlendEquation[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX,
                                         GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_ADD};
        const GLenum kPrimitive[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_LINES, GL_LINE_STRIP, GL_POINTS};
    }

    // The reference points to static data and stays valid for the whole run. Callers detect an
    // unsupported format by internalFormat being 0.
    const TextureFormatInfo& textureFormat(TextureFormat::Enum format)
    {
        return format < TextureFormat::Count ? kFormats[format] : kUnsupported;
    }

    void applySampler(GLenum target, uint32_t flags, uint8_t numMips, bool integer, float anisotropy)
    {
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GLint(kWrap[(flags & KGFX_SAMPLER_U_MASK) >> KGFX_SAMPLER_U_SHIFT]));
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GLint(kWrap[(flags & KGFX_SAMPLER_V_MASK) >> KGFX_SAMPLER_V_SHIFT]));
        glTexParameteri(target, GL_TEXTURE_WRAP_R, GLint(kWrap[(flags & KGFX_SAMPLER_W_MASK) >> KGFX_SAMPLER_W_SHIFT]));

        // Integer textures are only complete with nearest filtering.
        const bool minPoint = integer || (flags & KGFX_SAMPLER_MIN_MASK) == KGFX_SAMPLER_MIN_POINT;
        // Only the exact POINT value selects nearest; every other value of the field, including
        // none set, filters linearly.
        const bool magPoint = integer || (flags & KGFX_SAMPLER_MAG_MASK) == KGFX_SAMPLER_MAG_POINT;
        const bool mipPoint = integer || (flags & KGFX_SAMPLER_MIP_MASK) != 0;
        GLenum minFilter = minPoint ? GL_NEAREST : GL_LINEAR;
        // A mipmapped filter is chosen only when there are levels to filter between. With 4 mips
        // and no filter flags the result is GL_LINEAR_MIPMAP_LINEAR; with 1 mip it is GL_LINEAR.
        if (numMips > 1)
            minFilter = minPoint ? (mipPoint ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR)
                                 : (mipPoint ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magPoint ? GL_NEAREST : GL_LINEAR);
        // GL's default maximum level is 1000, which would make a texture with a partial mip chain
        // incomplete under a mipmapped filter. The value is an index, so 5 mips give 4.
        glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, numMips - 1);

        // Zero means an ordinary lookup. Otherwise the field picks the function, so 2 gives
        // GL_LEQUAL and the texture returns comparison results for shadow samplers.
        const uint32_t compare = (flags & KGFX_SAMPLER_COMPARE_MASK) >> KGFX_SAMPLER_COMPARE_SHIFT;
        glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, compare ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
        if (compare)
            glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GLint(kCompare[compare < 9 ? compare : 0]));

        // The parameter persists in the texture object, so samplers without the flag write 1
        // explicitly to undo an earlier anisotropic setting. Nothing is written when the driver
        // lacks the feature, as the enum would be an error there.
        const bool anisotropic = (flags & (KGFX_SAMPLER_MIN_ANISOTROPIC | KGFX_SAMPLER_MAG_ANISOTROPIC)) != 0;
        if (anisotropy > 0.0f && !integer)
            glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropic ? anisotropy : 1.0f);
    }

    BlendState blendState(uint64_t state)
    {
        // Four 4-bit factors, lowest first: source RGB, destination RGB, source alpha, destination
        // alpha. For example 0x6565 gives GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA for both colour
        // and alpha.
        const uint32_t blend = uint32_t((state & KGFX_STATE_BLEND_MASK) >> KGFX_STATE_BLEND_SHIFT);
        const uint32_t equation = uint32_t((state & KGFX_STATE_BLEND_EQUATION_MASK) >> KGFX_STATE_BLEND_EQUATION_SHIFT);
        // An unset factor falls back to ONE for sources and ZERO for destinations, so a state
        // without blend bits replaces the target's contents.
        auto factor = [](uint32_t index, GLenum fallback) { return index == 0 ? fallback : kBlendFactor[index & 15]; };
        // The RGB equation sits in the low 3 bits and the alpha equation in the next 3: 17 is 1 +
        // 2 * 8, giving GL_FUNC_SUBTRACT for RGB and GL_FUNC_REVERSE_SUBTRACT for alpha.
        return {factor(blend & 0xf, GL_ONE), factor((blend >> 4) & 0xf, GL_ZERO), factor((blend >> 8) & 0xf, GL_ONE),
                factor((blend >> 12) & 0xf, GL_ZERO), kBlendEquation[equation & 7], kBlendEquation[(equation >> 3) & 7]};
    }

    // No test differs from GL_ALWAYS: GL also stops writing depth while the depth test is
    // disabled, so a pass that writes depth unconditionally needs index 8.
    GLenum depthFunc(uint64_t state)
    {
        const uint32_t func = uint32_t((state & KGFX_STATE_DEPTH_TEST_MASK) >> KGFX_STATE_DEPTH_TEST_SHIFT);
        return func < 9 ? kCompare[func] : GL_NONE;
    }

    GLenum primitive(uint64_t state)
    {
        // Triangles are entry 0, so a state without primitive bits draws triangle lists, as does
        // an index past the table.
        const uint32_t index = uint32_t((state & KGFX_STATE_PT_MASK) >> KGFX_STATE_PT_SHIFT);
        return index < 5 ? kPrimitive[index] : GL_TRIANGLES;
    }

    GLenum attribType(AttribType::Enum type)
    {
        switch (type)
        {
        case AttribType::Uint8: return GL_UNSIGNED_BYTE;
        // Packs the whole attribute into one 32-bit word, and GL accepts this type only with four
        // components (or GL_BGRA), not with three.
        case AttribType::Uint10: return GL_UNSIGNED_INT_2_10_10_10_REV;
        case AttribType::Int16: return GL_SHORT;
        case AttribType::Half: return GL_HALF_FLOAT;
        default: return GL_FLOAT;
        }
    }

    // Vectors and matrices must match exactly, because GL raises an error when, say, a vec4 is
    // uploaded to a vec3 uniform.
    bool matchesUniformType(GLenum glType, UniformType::Enum type)
    {
        switch (type)
        {
        case UniformType::Vec4: return glType == GL_FLOAT_VEC4;
        case UniformType::Mat3: return glType == GL_FLOAT_MAT3;
        case UniformType::Mat4: return glType == GL_FLOAT_MAT4;
        case UniformType::Sampler:
            // Samplers are set as a texture unit number whatever their kind, so one layer type
            // covers many GLSL types. A kind not listed here is refused and has to be added before
            // shaders can use it.
            switch (glType)
            {
            case GL_SAMPLER_2D: case GL_SAMPLER_2D_SHADOW: case GL_SAMPLER_CUBE: case GL_SAMPLER_CUBE_SHADOW:
            case GL_SAMPLER_3D: case GL_SAMPLER_2D_ARRAY: case GL_INT_SAMPLER_2D: case GL_UNSIGNED_INT_SAMPLER_2D:
            case GL_INT_SAMPLER_CUBE: case GL_UNSIGNED_INT_SAMPLER_CUBE: case GL_SAMPLER_2D_MULTISAMPLE:
                return true;
            default:
                return false;
            }
        default:
            return false;
        }
    }
}
