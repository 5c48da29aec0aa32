#pragma once
// The layer's shader binary: what createShader accepts and the converter
// writes as the "glsl_*" and "noop_*" cache entries. Little-endian:
//   "KGSH", u16 version, u8 stage, u8 reserved,
//   u16 length + name (the shader asset, for messages),
//   u16 count + uniforms { u16 length + name, u8 UniformType, u16 num } in enumeration order,
//   u8 count + attributes { u8 Attrib },
//   u32 length + GLSL source.
// Predefined uniforms (u_model, u_viewProj, ...) are never listed.

#include <cstdint>
#include <string>
#include <vector>

#include "kgfx/Types.h"

namespace kgfx
{
    enum class ShaderStage : uint8_t { Vertex, Fragment, Count };

    struct ShaderUniformDesc
    {
        std::string name;
        UniformType::Enum type = UniformType::Vec4;
        uint16_t num = 1;
    };

    struct ShaderBinary
    {
        ShaderStage stage = ShaderStage::Vertex;
        std::string name;
        std::vector<ShaderUniformDesc> uniforms;
        std::vector<Attrib::Enum> attributes;
        std::string source;
    };

    constexpr uint16_t kShaderBinaryVersion = 1;

    std::vector<uint8_t> writeShaderBinary(const ShaderBinary& shader);
    // Bounds-checked; on failure returns false with the reason in error.
    bool parseShaderBinary(const void* data, uint32_t size, ShaderBinary& shader, std::string& error);

    // True for the uniforms the layer fills itself for every draw.
    bool isPredefinedUniform(const char* name);
    // GLSL name of a vertex attribute ("a_position", ..., "a_texcoord7").
    const char* attribName(Attrib::Enum attrib);
}
