/*
 * Turns one shader stage file into a shader binary. The stage comes from the file extension, the
 * source is preprocessed and its interface extracted, and the final text is put together and, when
 * possible, validated. The result is filled in only after all of these steps succeed. The number
 * of lines put before the source is handed to the validator so that its messages can be traced
 * back.
 */
#include "ShaderCompiler.h"

#include "GlslValidator.h"
#include "KEngine/Logging.h"
#include "ShaderPreprocessor.h"
#include "ShaderReflection.h"

namespace shaderc
{
    namespace
    {
        const char* const kVersionLine = "#version 330 core";

        // The define lines written after #version: one per name, the last value given winning.
        std::vector<std::string> defineLines(const std::vector<ShaderDefine>& defines)
        {
            // A repeated name keeps its first position but takes the last value: A=1, B=2, A=3
            // gives "#define A 3" and then "#define B 2".
            std::vector<std::string> names;
            std::vector<int> values;
            for (const ShaderDefine& define : defines)
            {
                size_t i = 0;
                while (i < names.size() && names[i] != define.name)
                    ++i;
                if (i == names.size())
                {
                    names.push_back(define.name);
                    values.push_back(define.intValue);
                }
                values[i] = define.intValue;
            }
            std::vector<std::string> lines;
            for (size_t i = 0; i < names.size(); ++i)
                lines.push_back("#define " + names[i] + " " + std::to_string(values[i]));
            return lines;
        }

        // Returns false so that callers can set the error, log it and leave in one statement.
        bool failed(const std::string& reason, std::string& error)
        {
            error = reason;
            Log(LogLevel::Error, "%s", reason.c_str());
            return false;
        }
    }

    std::string defaultValidatorPath()
    {
        return GlslValidator::defaultPath();
    }

    bool shaderStageFromPath(const std::string& path, kgfx::ShaderStage& stage)
    {
        const size_t dot = path.find_last_of('.');
        const size_t slash = path.find_last_of('/');
        // A dot before the last slash belongs to a folder name, so "shaders.vs/light" has no
        // extension.
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
            return false;
        const std::string extension = path.substr(dot + 1);
        if (extension == "vs")
            stage = kgfx::ShaderStage::Vertex;
        else if (extension == "fs")
            stage = kgfx::ShaderStage::Fragment;
        else
            return false;
        return true;
    }

    bool compileShader(const ShaderCompileOptions& options, CompiledShader& out, std::string& error)
    {
        // Cleared first, so a failed compile leaves an empty result rather than that of an earlier
        // call.
        out = CompiledShader{};
        kgfx::ShaderStage stage;
        if (!shaderStageFromPath(options.sourcePath, stage))
            return failed(options.sourcePath + ": not a shader stage source (expected a .vs or .fs file)", error);

        PreprocessedSource source;
        ShaderPreprocessor preprocessor(options.includeDirs, options.defines);
        std::string reason;
        if (!preprocessor.run(options.sourcePath, source, reason))
            return failed(reason, error);

        ShaderInterface interface;
        if (!reflectShader(source, stage, interface, reason))
            return failed(reason, error);

        // The version line goes first because GLSL allows only comments and white space before it.
        std::string text = std::string(kVersionLine) + "\n";
        const std::vector<std::string> defines = defineLines(options.defines);
        for (const std::string& line : defines)
            text += line + "\n";
        text += source.text();

        if (options.validate)
        {
            // An unavailable validator is logged and does not fail the compile.
            const GlslValidator validator(options.validatorPath);
            if (!validator.available())
                Log(LogLevel::Log, "%s: not validated, glslangValidator not found", options.sourcePath.c_str());
            else if (!validator.validate(text, stage, source, uint32_t(1 + defines.size()), reason))
                return failed(reason, error);
        }

        out.binary.stage = stage;
        out.binary.name = options.name.empty() ? options.sourcePath : options.name;
        // The moves empty interface, text and source.files, so they come after validation, which
        // still needs the text and the file names.
        out.binary.uniforms = std::move(interface.uniforms);
        out.binary.attributes = std::move(interface.attributes);
        out.binary.source = std::move(text);
        out.sourceFiles = std::move(source.files);
        return true;
    }
}
