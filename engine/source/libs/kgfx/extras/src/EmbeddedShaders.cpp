/*
 * Wraps the embedded GLSL sources as shader binaries and links them into one of two programs. Each
 * stage gets its version line and its attribute or uniform table, is serialised, and then goes
 * through the layer's ordinary shader loading. createEmbeddedProgram owns the stage handles in
 * between and releases them on every path.
 */
#include "EmbeddedShaders.h"

#include "../../src/Log.h"

namespace kgfx::extras
{
    namespace
    {
        ShaderBinary binary(ShaderStage stage, const char* name, const char* source)
        {
            ShaderBinary shader;
            shader.stage = stage;
            shader.name = name;
            // GLSL allows only comments and white space before the version directive, so it has to
            // be prepended to the source.
            shader.source = std::string("#version 330 core\n") + source;
            return shader;
        }

        const char* programName(EmbeddedProgram program)
        {
            return program == EmbeddedProgram::DebugDraw ? "kgfx debug draw" : "kgfx imgui";
        }

        ShaderHandle createStage(const ShaderBinary& shader)
        {
            const std::vector<uint8_t> bytes = writeShaderBinary(shader);
            // bytes dies when this function returns, so the layer gets memory from copy instead of
            // a pointer into the vector.
            return createShader(copy(bytes.data(), uint32_t(bytes.size())));
        }
    }

    ShaderBinary embeddedVertexShader(EmbeddedProgram program)
    {
        if (program == EmbeddedProgram::DebugDraw)
        {
            ShaderBinary shader = binary(ShaderStage::Vertex, "kgfx debug draw", kDebugDrawVertexSource);
            shader.attributes = {Attrib::Position, Attrib::Color0};
            return shader;
        }
        ShaderBinary shader = binary(ShaderStage::Vertex, "kgfx imgui", kImguiVertexSource);
        shader.attributes = {Attrib::Position, Attrib::TexCoord0, Attrib::Color0};
        return shader;
    }

    ShaderBinary embeddedFragmentShader(EmbeddedProgram program)
    {
        if (program == EmbeddedProgram::DebugDraw)
            return binary(ShaderStage::Fragment, "kgfx debug draw", kDebugDrawFragmentSource);
        ShaderBinary shader = binary(ShaderStage::Fragment, "kgfx imgui", kImguiFragmentSource);
        // Names and types agree with the uniforms imguiCreate makes; the clip value is submitted
        // under the same name.
        shader.uniforms = {{"s_tex", UniformType::Sampler, 1}, {"u_imguiClip", UniformType::Vec4, 1}};
        return shader;
    }

    ProgramHandle createEmbeddedProgram(EmbeddedProgram program)
    {
        const ShaderHandle vsh = createStage(embeddedVertexShader(program));
        const ShaderHandle fsh = createStage(embeddedFragmentShader(program));
        // Both stages are created before either is checked, so one may be valid when the other
        // failed and must be destroyed here.
        if (!isValid(vsh) || !isValid(fsh))
        {
            KGFX_ERROR("%s: built-in shaders failed to load", programName(program));
            if (isValid(vsh))
                destroy(vsh);
            if (isValid(fsh))
                destroy(fsh);
            return invalidHandle<ProgramHandle>();
        }
        // The program keeps its own references, so the stages go whether or not it links.
        const ProgramHandle handle = createProgram(vsh, fsh, false);
        destroy(vsh);
        destroy(fsh);
        // A failed link is logged but still returns the invalid handle, which callers test.
        if (!isValid(handle))
            KGFX_ERROR("%s: built-in program failed to link", programName(program));
        else
            setName(handle, programName(program));
        return handle;
    }
}
