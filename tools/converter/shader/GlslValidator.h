#pragma once
// Checks a complete GLSL stage with glslangValidator (found at configure time).

#include <string>

#include <kgfx/ShaderBinary.h>

#include "ShaderPreprocessor.h"

namespace shaderc
{
    class GlslValidator
    {
    public:
        // The validator found at configure time; empty when there is none.
        static std::string defaultPath();

        explicit GlslValidator(std::string executable) : m_executable(std::move(executable)) {}

        // False when there is no usable executable: validation is then skipped.
        bool available() const;

        // Compiles text as the given stage. On failure error holds the first
        // message, located in the original sources through source's line map.
        // lineOffset: lines of text that precede source's first line.
        bool validate(const std::string& text, kgfx::ShaderStage stage, const PreprocessedSource& source,
                      uint32_t lineOffset, std::string& error) const;

    private:
        bool run(const std::string& inputPath, kgfx::ShaderStage stage, std::string& output, int& status) const;

        std::string m_executable;
    };
}
