#pragma once
// Builds shader binaries from GLSL text for the tests.

#include <initializer_list>
#include <string>

#include <kgfx/ShaderBinary.h>
#include <kgfx/kgfx.h>

namespace kgfx::test
{
    // A transformed position drawn in one colour.
    inline const char* const kSolidVs = R"(#version 330 core
in vec3 a_position;
uniform mat4 u_modelViewProj;
void main() { gl_Position = u_modelViewProj * vec4(a_position, 1.0); }
)";
    inline const char* const kSolidFs = R"(#version 330 core
uniform vec4 u_color;
out vec4 fragColor;
void main() { fragColor = u_color; }
)";

    inline const Memory* shaderMemory(ShaderStage stage, const char* name, std::initializer_list<ShaderUniformDesc> uniforms,
                                      const std::string& source = {})
    {
        ShaderBinary binary;
        binary.stage = stage;
        binary.name = name;
        binary.uniforms = uniforms;
        binary.source = source;
        const std::vector<uint8_t> bytes = writeShaderBinary(binary);
        return copy(bytes.data(), uint32_t(bytes.size()));
    }

    inline ProgramHandle makeProgram(const char* name, std::initializer_list<ShaderUniformDesc> vsUniforms,
                                     std::initializer_list<ShaderUniformDesc> fsUniforms,
                                     const std::string& vsSource = {}, const std::string& fsSource = {})
    {
        const ShaderHandle vsh = createShader(shaderMemory(ShaderStage::Vertex, name, vsUniforms, vsSource));
        const ShaderHandle fsh = createShader(shaderMemory(ShaderStage::Fragment, name, fsUniforms, fsSource));
        const ProgramHandle program = createProgram(vsh, fsh, true);
        setName(program, name);
        return program;
    }
}
