#pragma once
// The programs the debug-draw encoder and the Dear ImGui renderer bring with
// them: the GLSL of extras/shaders/, embedded at build time, with the uniform
// tables and attribute lists the shader compiler derives from those files
// (a test keeps the two in step).

#include <kgfx/ShaderBinary.h>
#include <kgfx/kgfx.h>

namespace kgfx::extras
{
    extern const char* const kDebugDrawVertexSource;
    extern const char* const kDebugDrawFragmentSource;
    extern const char* const kImguiVertexSource;
    extern const char* const kImguiFragmentSource;

    enum class EmbeddedProgram { DebugDraw, Imgui };

    // The binaries of a program's two stages, sources prefixed with "#version 330 core".
    ShaderBinary embeddedVertexShader(EmbeddedProgram program);
    ShaderBinary embeddedFragmentShader(EmbeddedProgram program);

    // Invalid, with the failure logged, when either stage or the link fails.
    ProgramHandle createEmbeddedProgram(EmbeddedProgram program);
}
