#pragma once
// Turns a GLSL source file into one self-contained text: comments removed,
// "#include" files inlined (looked up beside the including file, then in the
// include folders; a file with "#pragma once" only the first time), #if/#ifdef/#ifndef/#elif/#else/#endif resolved against
// the given defines and the source's own #define/#undef. #define and #undef
// lines stay in the output so the GL compiler expands the macros in code.
// Every output line remembers the file and line it came from. Only regular
// files are read, and one run reads at most 4096 files and about a million
// lines in all.

#include <map>
#include <string>
#include <vector>

#include "ShaderDefine.h"
#include "ShaderExpression.h"

namespace shaderc
{
    struct SourceLocation
    {
        std::string file;
        uint32_t line = 0;
    };

    struct PreprocessedSource
    {
        std::vector<std::string> lines;
        std::vector<SourceLocation> origins;    // one per line
        std::vector<std::string> files;         // every file read: the source first, then includes in first-use order
        std::map<std::string, Macro> macros;    // the defines in effect at the end of the text

        std::string text() const;
        // "file:line" of an output line (1-based); "?" when out of range.
        std::string where(uint32_t outputLine) const;
    };

    class ShaderPreprocessor
    {
    public:
        ShaderPreprocessor(std::vector<std::string> includeDirs, const std::vector<ShaderDefine>& defines);

        // False with "file:line: reason" in error.
        bool run(const std::string& path, PreprocessedSource& out, std::string& error);

    private:
        struct Conditional
        {
            bool parentActive = true;
            bool active = true;
            bool taken = false;     // a branch of this #if has been active
            bool sawElse = false;
            SourceLocation opened;
        };

        bool processFile(const std::string& path, std::string& error);
        bool processLines(const std::string& path, const std::vector<std::string>& lines, std::string& error);
        bool directive(const std::string& path, uint32_t line, const std::string& text, std::string& error);
        bool include(const std::string& path, uint32_t line, const std::string& argument, std::string& error);
        bool define(const std::string& argument, std::string& reason);
        bool condition(const std::string& expression, bool& result, std::string& reason) const;
        bool active() const { return m_conditionals.empty() || m_conditionals.back().active; }
        std::string resolveInclude(const std::string& includer, const std::string& name) const;
        void emit(const std::string& path, uint32_t line, const std::string& text);

        std::vector<std::string> m_includeDirs;
        std::vector<ShaderDefine> m_defines;
        std::vector<std::string> m_includeStack;
        std::vector<std::string> m_onceFiles;   // files that said "#pragma once"
        std::vector<Conditional> m_conditionals;
        size_t m_linesRead = 0;
        size_t m_filesRead = 0;
        PreprocessedSource* m_out = nullptr;
    };
}
