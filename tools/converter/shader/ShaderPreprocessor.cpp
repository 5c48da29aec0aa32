/*
 * Flattens a shader source and its includes into one list of lines, each with the file and line it
 * came from, while resolving conditionals. run resets the state and seeds the macro table, then
 * processFile strips a file's comments and processLines emits plain lines and hands the others to
 * directive, where an #include leads back into processFile. The macro table and counters are
 * shared by the whole run, so a macro from an include holds for the lines after it. Macros are not
 * expanded in ordinary lines; #define and #undef lines are passed through as well as recorded.
 */
#include "ShaderPreprocessor.h"

#include "FileReading.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

namespace shaderc
{
    namespace
    {
        // Counts the files on the include stack, the root source among them, so 31 nested includes
        // fit below it.
        constexpr size_t kMaxIncludeDepth = 32;
        // Lines read over all files and includes of one run: includes reached by
        // many paths would otherwise multiply the work without any deep nesting.
        constexpr size_t kMaxLinesRead = size_t(1) << 20;
        constexpr size_t kMaxFilesRead = 4096;

        std::string trim(const std::string& text)
        {
            size_t begin = 0, end = text.size();
            while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
                ++begin;
            while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
                --end;
            return text.substr(begin, end - begin);
        }

        // Blanks out // and /* */ comments, keeping every newline so line numbers stay.
        std::string stripComments(const std::string& text)
        {
            std::string out = text;
            for (size_t i = 0; i + 1 < out.size(); ++i)
            {
                if (out[i] == '/' && out[i + 1] == '/')
                {
                    while (i < out.size() && out[i] != '\n')
                        out[i++] = ' ';
                }
                else if (out[i] == '/' && out[i + 1] == '*')
                {
                    out[i] = out[i + 1] = ' ';
                    i += 2;
                    while (i < out.size() && !(out[i] == '*' && i + 1 < out.size() && out[i + 1] == '/'))
                    {
                        if (out[i] != '\n')
                            out[i] = ' ';
                        ++i;
                    }
                    // An unclosed comment runs to the end of the text, where there is no closing
                    // pair to blank.
                    if (i < out.size())
                        out[i] = out[i + 1] = ' ';
                    ++i;
                }
            }
            return out;
        }

        std::vector<std::string> splitLines(const std::string& text)
        {
            std::vector<std::string> lines;
            std::string line;
            std::istringstream stream(text);
            while (std::getline(stream, line))
            {
                // With CRLF files getline leaves the '\r' on the line; without this it would be
                // carried into the output.
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                lines.push_back(line);
            }
            return lines;
        }

        // Splits "name rest" at the end of the leading identifier.
        void splitWord(const std::string& text, std::string& word, std::string& rest)
        {
            size_t end = 0;
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
                ++end;
            word = text.substr(0, end);
            rest = trim(text.substr(end));
        }

        std::string located(const std::string& file, uint32_t line, const std::string& reason)
        {
            return file + ":" + std::to_string(line) + ": " + reason;
        }
    }

    std::string PreprocessedSource::text() const
    {
        std::string out;
        for (const std::string& line : lines)
        {
            out += line;
            out += '\n';
        }
        return out;
    }

    std::string PreprocessedSource::where(uint32_t outputLine) const
    {
        // outputLine counts from 1, as compiler messages do, so line N is origins[N - 1]. 0 or a
        // number past the end gives "?".
        if (outputLine == 0 || outputLine > origins.size())
            return "?";
        const SourceLocation& origin = origins[outputLine - 1];
        return origin.file + ":" + std::to_string(origin.line);
    }

    ShaderPreprocessor::ShaderPreprocessor(std::vector<std::string> includeDirs, const std::vector<ShaderDefine>& defines)
        : m_includeDirs(std::move(includeDirs)), m_defines(defines)
    {
    }

    bool ShaderPreprocessor::run(const std::string& path, PreprocessedSource& out, std::string& error)
    {
        // Everything a former run left behind is cleared, so one object can process several
        // sources. m_out points at the caller's object, which the other methods fill directly,
        // even in a run that fails.
        out = PreprocessedSource{};
        m_out = &out;
        m_includeStack.clear();
        m_onceFiles.clear();
        m_conditionals.clear();
        m_linesRead = 0;
        m_filesRead = 0;
        for (const ShaderDefine& define : m_defines)
        {
            if (!isIdentifier(define.name))
            {
                error = "define '" + define.name + "' is not a valid identifier";
                return false;
            }
            // The given defines enter the macro table only, without an output line. A name given
            // twice keeps its last value.
            out.macros[define.name] = Macro{std::to_string(define.intValue), false};
        }
        if (!processFile(path, error))
            return false;
        if (!m_conditionals.empty())
        {
            const SourceLocation& opened = m_conditionals.back().opened;
            error = located(opened.file, opened.line, "#if without #endif");
            return false;
        }
        return true;
    }

    bool ShaderPreprocessor::processFile(const std::string& path, std::string& error)
    {
        if (++m_filesRead > kMaxFilesRead)
        {
            error = path + ": the source reads more than " + std::to_string(kMaxFilesRead) + " files through its includes";
            return false;
        }
        std::string text, reason;
        const FileReadResult read = readRegularFile(path, text, reason);
        if (read != FileReadResult::Read)
        {
            error = path + ": cannot read the file" + (read == FileReadResult::Missing ? "" : ": " + reason);
            return false;
        }
        // A file included several times is listed once, in the order of first reading.
        if (std::find(m_out->files.begin(), m_out->files.end(), path) == m_out->files.end())
            m_out->files.push_back(path);
        m_includeStack.push_back(path);
        // Comments go before the split because one may span lines or hide a directive. The
        // newlines are kept, so index + 1 is still the line number in the file.
        const std::vector<std::string> lines = splitLines(stripComments(text));
        // m_linesRead never exceeds the limit, so the subtraction cannot wrap. With 1048000 of the
        // 1048576 lines used, 576 are left and a file of 600 is refused.
        if (lines.size() > kMaxLinesRead - m_linesRead)
        {
            error = path + ": the source and its includes pass " + std::to_string(kMaxLinesRead) + " lines";
            return false;
        }
        m_linesRead += lines.size();
        const size_t conditionalDepth = m_conditionals.size();
        const bool ok = processLines(path, lines, error);
        // The stack holds only the chain of files now open. Removing the finished one lets a later
        // sibling include it again without being taken for a cycle.
        m_includeStack.pop_back();
        if (ok && m_conditionals.size() != conditionalDepth)
        {
            const SourceLocation& opened = m_conditionals.back().opened;
            error = located(opened.file, opened.line, "#if without #endif");
            return false;
        }
        return ok;
    }

    bool ShaderPreprocessor::processLines(const std::string& path, const std::vector<std::string>& lines,
                                          std::string& error)
    {
        for (size_t i = 0; i < lines.size(); ++i)
        {
            const uint32_t lineNumber = uint32_t(i + 1);
            std::string line = lines[i];
            const std::string trimmed = trim(line);
            // Lines of an inactive block are dropped, not blanked, so output and source line
            // numbers drift apart and the recorded origins are needed. Directives go on even
            // there, since nested conditionals must still be matched.
            if (trimmed.empty() || trimmed[0] != '#')
            {
                if (active())
                    emit(path, lineNumber, line);
                continue;
            }
            // A directive may continue over lines ending in a backslash.
            std::string directiveText = trimmed;
            while (!directiveText.empty() && directiveText.back() == '\\' && i + 1 < lines.size())
            {
                // "#define A 1 + \" followed by "2" becomes one directive. ++i consumes the joined
                // line, while lineNumber stays that of the first, so errors point at the '#'.
                directiveText.pop_back();
                directiveText += " " + trim(lines[++i]);
            }
            if (!directive(path, lineNumber, trim(directiveText.substr(1)), error))
                return false;
        }
        return true;
    }

    bool ShaderPreprocessor::directive(const std::string& path, uint32_t line, const std::string& text,
                                       std::string& error)
    {
        std::string name, argument;
        splitWord(text, name, argument);
        std::string reason;
        const SourceLocation here{path, line};

        if (name == "if" || name == "ifdef" || name == "ifndef")
        {
            Conditional conditional;
            conditional.parentActive = active();
            conditional.opened = here;
            bool value = false;
            // In a skipped block the condition is not evaluated, so even a malformed one is no
            // error there. The entry is still pushed, so that the matching #endif removes this one
            // and not an outer one.
            if (conditional.parentActive)
            {
                if (name == "if")
                {
                    if (!condition(argument, value, reason))
                    {
                        error = located(path, line, "#if: " + reason);
                        return false;
                    }
                }
                else
                {
                    if (!isIdentifier(argument))
                    {
                        error = located(path, line, "#" + name + " needs a macro name");
                        return false;
                    }
                    // For an undefined macro under #ifndef this compares false == false and gives
                    // true; under #ifdef it compares false == true and gives false.
                    value = (m_out->macros.count(argument) != 0) == (name == "ifdef");
                }
            }
            conditional.active = conditional.parentActive && value;
            conditional.taken = conditional.active;
            m_conditionals.push_back(conditional);
            return true;
        }
        if (name == "elif" || name == "else" || name == "endif")
        {
            if (m_conditionals.empty())
            {
                error = located(path, line, "#" + name + " without #if");
                return false;
            }
            Conditional& conditional = m_conditionals.back();
            if (name == "endif")
            {
                m_conditionals.pop_back();
                return true;
            }
            if (conditional.sawElse)
            {
                error = located(path, line, "#" + name + " after #else");
                return false;
            }
            // true is the value #else needs, and #elif overwrites it only when its condition is
            // evaluated. After a taken branch it is left alone, and the test of taken below keeps
            // the block inactive.
            bool value = true;
            if (name == "elif" && conditional.parentActive && !conditional.taken && !condition(argument, value, reason))
            {
                error = located(path, line, "#elif: " + reason);
                return false;
            }
            conditional.sawElse = name == "else";
            // active must be computed before taken is updated. For #if 0, #elif 1, #else: the
            // #elif finds taken false, becomes active and sets taken, and the #else then finds it
            // true and stays inactive.
            conditional.active = conditional.parentActive && !conditional.taken && value;
            conditional.taken = conditional.taken || conditional.active;
            return true;
        }
        // Conditionals are handled above because they count even in skipped text. Everything below
        // acts only in active text, so a skipped #error or unknown directive does nothing.
        if (!active())
            return true;

        if (name == "include")
            return include(path, line, argument, error);
        if (name == "define" || name == "undef")
        {
            // define records the macro as part of this test; #undef only checks the name here and
            // erases it below. Both lines are also emitted, since ordinary lines keep their macro
            // names unexpanded.
            if (name == "define" ? !define(argument, reason) : !isIdentifier(argument))
            {
                error = located(path, line, "#" + name + ": " + (reason.empty() ? "needs a macro name" : reason));
                return false;
            }
            if (name == "undef")
                m_out->macros.erase(argument);
            emit(path, line, "#" + text);
            return true;
        }
        if (name == "version")
        {
            error = located(path, line, "#version is written by the shader compiler; remove it from the source");
            return false;
        }
        if (name == "error")
        {
            error = located(path, line, "#error " + argument);
            return false;
        }
        if (name == "pragma" && argument == "once")
        {
            // The path is recorded instead of emitting a line; include compares it with the
            // resolved path before reading a file.
            m_onceFiles.push_back(path);
            return true;
        }
        if (name == "extension" || name == "pragma" || name == "line" || name.empty())
        {
            emit(path, line, "#" + text);
            return true;
        }
        error = located(path, line, "unknown directive '#" + name + "'");
        return false;
    }

    bool ShaderPreprocessor::include(const std::string& path, uint32_t line, const std::string& argument,
                                     std::string& error)
    {
        const bool quoted = argument.size() >= 2 && argument.front() == '"' && argument.back() == '"';
        const bool angled = argument.size() >= 2 && argument.front() == '<' && argument.back() == '>';
        if (!quoted && !angled)
        {
            error = located(path, line, "#include needs \"file\" or <file>");
            return false;
        }
        const std::string name = argument.substr(1, argument.size() - 2);
        // An empty name, as in #include "", resolves to folders only, which are not regular files,
        // and so ends as not found.
        const std::string resolved = resolveInclude(path, name);
        if (resolved.empty())
        {
            error = located(path, line, "include file '" + name + "' not found");
            return false;
        }
        if (std::find(m_onceFiles.begin(), m_onceFiles.end(), resolved) != m_onceFiles.end())
            return true;
        if (std::find(m_includeStack.begin(), m_includeStack.end(), resolved) != m_includeStack.end())
        {
            error = located(path, line, "'" + name + "' includes itself");
            return false;
        }
        if (m_includeStack.size() >= kMaxIncludeDepth)
        {
            error = located(path, line, "includes nested too deeply");
            return false;
        }
        return processFile(resolved, error);
    }

    bool ShaderPreprocessor::define(const std::string& argument, std::string& reason)
    {
        std::string name, rest;
        splitWord(argument, name, rest);
        if (!isIdentifier(name))
        {
            reason = "needs a macro name";
            return false;
        }
        // "NAME(" without a space starts a function-like macro.
        const bool functionLike = argument.size() > name.size() && argument[name.size()] == '(';
        // rest is already trimmed, so only argument shows whether a space preceded the '('. "A
        // (1)" is an object-like macro with the replacement "(1)", while "A(x) x" is
        // function-like, and evaluateCondition refuses it when a condition uses it.
        m_out->macros[name] = Macro{rest, functionLike};
        return true;
    }

    bool ShaderPreprocessor::condition(const std::string& expression, bool& result, std::string& reason) const
    {
        const auto& macros = m_out->macros;
        const MacroLookup lookup = [&macros](const std::string& name) -> const Macro* {
            // The returned pointer leads into the macro table, which does not change while a
            // condition is evaluated.
            const auto found = macros.find(name);
            return found == macros.end() ? nullptr : &found->second;
        };
        int64_t value = 0;
        if (!evaluateCondition(expression, lookup, value, reason))
            return false;
        result = value != 0;
        return true;
    }

    std::string ShaderPreprocessor::resolveInclude(const std::string& includer, const std::string& name) const
    {
        namespace fs = std::filesystem;
        std::vector<fs::path> candidates;
        // The includer's own folder comes first, then the include folders in their given order,
        // for both quoted and angled names. An absolute name replaces the folder it is joined to.
        candidates.push_back(fs::path(includer).parent_path() / name);
        for (const std::string& dir : m_includeDirs)
            candidates.push_back(fs::path(dir) / name);
        std::error_code ec;
        // With ec given, an unreadable candidate counts as absent instead of throwing. Normalising
        // turns "fx/../common.sh" into "common.sh", so different spellings match in the string
        // comparisons of the once list, the include stack and the file list.
        for (const fs::path& candidate : candidates)
            if (fs::is_regular_file(candidate, ec))
                return candidate.lexically_normal().string();
        return {};
    }

    void ShaderPreprocessor::emit(const std::string& path, uint32_t line, const std::string& text)
    {
        // Both vectors grow together, one entry per output line, because where uses the same index
        // for both. text must therefore hold no newline.
        m_out->lines.push_back(text);
        m_out->origins.push_back({path, line});
    }
}
