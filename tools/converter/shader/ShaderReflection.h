#pragma once
// The interface of a preprocessed GLSL stage: its uniform table and, for a
// vertex shader, the vertex attributes it reads.
//
// Uniforms: only vec4, mat3, mat4 (optionally arrays) and non-array samplers
// are accepted; the layer's predefined uniforms are left out. The table keeps
// declaration order except that public samplers ("sparam_*") come first, so
// they take the sampler stages from 0 upwards; at most kMaxPublicSamplers.
// Vertex inputs must be attributes (a_position .. a_texcoord7) or instance
// data chunks (i_data0 .. i_data4, not listed).

#include <kgfx/ShaderBinary.h>

#include "ShaderPreprocessor.h"

namespace shaderc
{
    constexpr size_t kMaxPublicSamplers = 5;
    extern const char* const kPublicSamplerPrefix;   // "sparam_"

    struct ShaderInterface
    {
        std::vector<kgfx::ShaderUniformDesc> uniforms;
        std::vector<kgfx::Attrib::Enum> attributes;
    };

    // False with "file:line: reason" in error.
    bool reflectShader(const PreprocessedSource& source, kgfx::ShaderStage stage, ShaderInterface& out,
                       std::string& error);
}
