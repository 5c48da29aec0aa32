#pragma once
// Compiles one GLSL stage source (".vs" vertex, ".fs" fragment) into a kgfx
// shader binary: preprocessed with the defines, "#version 330 core" and the
// defines written at the top, uniform table and attributes extracted, and the
// result checked with glslangValidator when it is installed.

#include <string>
#include <vector>

#include <kgfx/ShaderBinary.h>

#include "ShaderDefine.h"

namespace shaderc
{
    // The glslangValidator found at configure time; empty when there was none.
    std::string defaultValidatorPath();

    struct ShaderCompileOptions
    {
        std::string sourcePath;                 // the stage source; its extension gives the stage
        std::string name;                       // shader name in messages and in the binary (the source path when empty)
        std::vector<std::string> includeDirs;   // searched after the including file's folder
        std::vector<ShaderDefine> defines;      // the shader's own, then the global ones; the last of a name wins
        bool validate = true;
        std::string validatorPath = defaultValidatorPath();   // glslangValidator; validation is skipped when absent
    };

    struct CompiledShader
    {
        kgfx::ShaderBinary binary;
        std::vector<std::string> sourceFiles;   // the source, then every included file
    };

    // "vs" gives Vertex, "fs" gives Fragment; false for any other extension.
    bool shaderStageFromPath(const std::string& path, kgfx::ShaderStage& stage);

    // False with "file:line: reason" in error (also logged).
    bool compileShader(const ShaderCompileOptions& options, CompiledShader& out, std::string& error);
}
