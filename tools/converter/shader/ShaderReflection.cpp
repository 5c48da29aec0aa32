/*
 * Builds the interface of a GLSL stage from its global declarations, without looking into function
 * bodies. reflectShader drives the work: topLevelStatements cuts the text into token lists, a
 * StatementReader steps through one list, and the storage word found there sends the statement to
 * addUniform or, in a vertex stage, to addAttributes. These steps share the reader's cursor, so
 * qualifiers must be consumed before the type and the type before the names. The first error ends
 * the run. Public samplers are ordered and counted after the last statement, because both need the
 * whole table.
 */
#include "ShaderReflection.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace shaderc
{
    // The extern declaration in the header gives this constant external linkage; a namespace-scope
    // const would otherwise be local to this source file.
    const char* const kPublicSamplerPrefix = "sparam_";

    namespace
    {
        struct Token
        {
            std::string text;
            uint32_t line = 0;   // output line, 1-based
        };

        using Statement = std::vector<Token>;

        bool isWordChar(char c)
        {
            // The cast matters: isalnum is undefined for negative values, which a plain char can
            // hold for non-ASCII bytes.
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
        }

        // The top-level declarations of the text, split at ';'. Bodies of
        // functions and structs are skipped; a top-level "{" after "uniform"
        // is kept as a token so uniform blocks can be refused.
        std::vector<Statement> topLevelStatements(const PreprocessedSource& source)
        {
            // Text after the last ';' or closing brace never becomes a statement.
            std::vector<Statement> statements;
            Statement current;
            int depth = 0;
            for (size_t l = 0; l < source.lines.size(); ++l)
            {
                const std::string& line = source.lines[l];
                const size_t first = line.find_first_not_of(" \t");
                // Remaining directive lines, such as #define, are not declarations, and a brace or
                // ';' in a macro body would upset the splitting.
                if (first != std::string::npos && line[first] == '#')
                    continue;
                for (size_t i = 0; i < line.size();)
                {
                    const char c = line[i];
                    if (std::isspace(static_cast<unsigned char>(c)))
                    {
                        ++i;
                        continue;
                    }
                    size_t end = i + 1;
                    // A word runs on through dots, so "1.0" is one token. Any other character is a
                    // token by itself.
                    if (isWordChar(c))
                        while (end < line.size() && (isWordChar(line[end]) || line[end] == '.'))
                            ++end;
                    Token token{line.substr(i, end - i), uint32_t(l + 1)};
                    i = end;
                    if (token.text == "{")
                    {
                        // Just the outermost brace is kept, so "uniform Lights { vec4 a; };"
                        // becomes the tokens uniform, Lights, {. The brace is what addUniform
                        // recognises a block by.
                        if (depth++ == 0)
                            current.push_back(token);
                        continue;
                    }
                    if (token.text == "}")
                    {
                        // Clamped so that a stray '}' cannot make the depth negative; the next '{'
                        // would then bring it back to 0 and its body would be read as global
                        // declarations.
                        depth = std::max(0, depth - 1);
                        // A function body ends its definition; a struct ends at its ';'.
                        const bool isStruct = !current.empty() && current[0].text == "struct";
                        if (depth == 0 && !isStruct)
                        {
                            statements.push_back(current);
                            current.clear();
                        }
                        continue;
                    }
                    // Must come before the ';' test, or each ';' inside a body would end the
                    // enclosing statement.
                    if (depth > 0)
                        continue;
                    if (token.text == ";")
                    {
                        // Nothing is collected when the ';' follows a closing brace that has
                        // already ended its statement, as after a uniform block.
                        if (!current.empty())
                            statements.push_back(current);
                        current.clear();
                        continue;
                    }
                    current.push_back(token);
                }
            }
            return statements;
        }

        bool isQualifier(const std::string& word)
        {
            static const char* const kQualifiers[] = {
                "const", "flat", "smooth", "noperspective", "centroid", "sample", "invariant",
                "highp", "mediump", "lowp", "precise",
            };
            return std::any_of(std::begin(kQualifiers), std::end(kQualifiers),
                               [&word](const char* q) { return word == q; });
        }

        bool uniformType(const std::string& type, kgfx::UniformType::Enum& out)
        {
            // Samplers are matched by prefix, so sampler2D, isampler3D and usampler2D all map to
            // the one Sampler type. On failure the output is left untouched.
            if (type == "vec4") out = kgfx::UniformType::Vec4;
            else if (type == "mat3") out = kgfx::UniformType::Mat3;
            else if (type == "mat4") out = kgfx::UniformType::Mat4;
            else if (type.rfind("sampler", 0) == 0 || type.rfind("isampler", 0) == 0 || type.rfind("usampler", 0) == 0)
                out = kgfx::UniformType::Sampler;
            else
                return false;
            return true;
        }

        bool attribute(const std::string& name, kgfx::Attrib::Enum& out)
        {
            for (uint8_t a = 0; a < kgfx::Attrib::Count; ++a)
                if (name == kgfx::attribName(kgfx::Attrib::Enum(a)))
                {
                    out = kgfx::Attrib::Enum(a);
                    return true;
                }
            return false;
        }

        bool isInstanceChunk(const std::string& name)
        {
            // The length test comes first, which keeps name[6] in range and also rejects names
            // such as i_data10.
            return name.size() == 7 && name.compare(0, 6, "i_data") == 0 && name[6] >= '0' && name[6] <= '4';
        }

        struct Declarator
        {
            std::string name;
            // The tokens between the brackets, each followed by a space: "[N + 1]" is stored as "N
            // + 1 ". arrayCount evaluates it later.
            std::string arraySize;   // empty: not an array
        };

        // A forward cursor over one statement. It keeps references to the source and the
        // statement, so both must outlive it.
        class StatementReader
        {
        public:
            StatementReader(const PreprocessedSource& source, const Statement& statement)
                : m_source(source), m_tokens(statement)
            {
            }

            std::string fail(const std::string& reason) const
            {
                const uint32_t line = m_tokens.empty() ? 0 : m_tokens[std::min(m_pos, m_tokens.size() - 1)].line;
                return m_source.where(line) + ": " + reason;
            }

            bool atEnd() const { return m_pos >= m_tokens.size(); }
            // At the end an empty string is returned, so callers can compare the result without
            // testing atEnd first. The static gives the returned reference something lasting to
            // point to.
            const std::string& peek() const { static const std::string none; return atEnd() ? none : m_tokens[m_pos].text; }
            std::string next() { return atEnd() ? std::string() : m_tokens[m_pos++].text; }

            // Skips qualifiers and layout(...) and reports whether storage was found.
            void skipQualifiers(std::string& storage)
            {
                // Qualifiers may come in any order around the storage word: "layout(location = 0)
                // flat in vec3 n" leaves storage as "in" and the cursor on vec3. Without a storage
                // word the caller's string is unchanged, so it must start out empty.
                while (!atEnd())
                {
                    const std::string& word = peek();
                    if (word == "layout")
                    {
                        next();
                        int parens = 0;
                        // Counts parentheses so the whole layout list is consumed, including
                        // nested ones; it stops when the count returns to 0 or the tokens run out.
                        do
                        {
                            const std::string t = next();
                            parens += t == "(" ? 1 : t == ")" ? -1 : 0;
                        } while (!atEnd() && parens > 0);
                    }
                    else if (word == "uniform" || word == "in" || word == "out" || word == "attribute"
                             || word == "varying" || word == "inout")
                        storage = next();
                    else if (isQualifier(word))
                        next();
                    else
                        return;
                }
            }

            // name [ '[' size ']' ] { ',' name [ '[' size ']' ] }, initialisers skipped.
            bool declarators(std::vector<Declarator>& out, std::string& error)
            {
                while (!atEnd())
                {
                    Declarator declarator;
                    declarator.name = next();
                    if (!isIdentifier(declarator.name))
                    {
                        error = fail("expected a name, got '" + declarator.name + "'");
                        return false;
                    }
                    if (peek() == "[")
                    {
                        next();
                        while (!atEnd() && peek() != "]")
                            declarator.arraySize += next() + " ";
                        // Catches both a missing ']' , where next returns an empty string, and
                        // empty brackets.
                        if (next() != "]" || declarator.arraySize.empty())
                        {
                            error = fail("'" + declarator.name + "' needs an array size");
                            return false;
                        }
                    }
                    // Skips to the comma that separates declarators. In "a = vec4(1, 2, 3, 4), b"
                    // the commas inside the parentheses are passed over because the count is 1
                    // there, and the next name read is b.
                    int parens = 0;
                    while (!atEnd() && !(parens == 0 && peek() == ","))
                    {
                        const std::string t = next();
                        parens += t == "(" ? 1 : t == ")" ? -1 : 0;
                    }
                    // Consumes the comma; at the end of the statement it does nothing.
                    next();
                    out.push_back(std::move(declarator));
                }
                return true;
            }

        private:
            const PreprocessedSource& m_source;
            const Statement& m_tokens;
            size_t m_pos = 0;
        };

        bool arrayCount(const PreprocessedSource& source, const std::string& expression, uint16_t& count,
                        std::string& reason)
        {
            // No brackets means a single element, not an error.
            if (expression.empty())
            {
                count = 1;
                return true;
            }
            // The macros are those in effect at the end of the text, so a size macro must still be
            // defined there with the value meant for the declaration. The returned pointer refers
            // into the source's map.
            const MacroLookup lookup = [&source](const std::string& name) -> const Macro* {
                const auto found = source.macros.find(name);
                return found == source.macros.end() ? nullptr : &found->second;
            };
            int64_t value = 0;
            if (!evaluateCondition(expression, lookup, value, reason))
                return false;
            // Checked while still 64 bits wide, before narrowing to uint16_t: 65535 passes, while
            // 0 and 65536 are refused instead of wrapping.
            if (value <= 0 || value > UINT16_MAX)
            {
                reason = "array size " + std::to_string(value) + " out of range";
                return false;
            }
            count = uint16_t(value);
            return true;
        }

        // Expects the cursor on the type, with the qualifiers already skipped. One statement can
        // add several uniforms, all sharing that type.
        bool addUniform(const PreprocessedSource& source, StatementReader& reader, ShaderInterface& out,
                        std::string& error)
        {
            const std::string type = reader.next();
            if (reader.peek() == "{")
            {
                error = reader.fail("uniform block '" + type + "' is not supported");
                return false;
            }
            kgfx::UniformType::Enum uniform = kgfx::UniformType::Vec4;
            // An unknown type is not refused yet, because the names decide whether it matters:
            // predefined uniforms are skipped below whatever their type.
            const bool knownType = uniformType(type, uniform);
            std::vector<Declarator> declarators;
            if (!reader.declarators(declarators, error))
                return false;
            for (const Declarator& declarator : declarators)
            {
                if (kgfx::isPredefinedUniform(declarator.name.c_str()))
                    continue;
                if (!knownType)
                {
                    error = reader.fail("uniform '" + declarator.name + "' has type '" + type
                                        + "'; only vec4, mat3, mat4 and samplers are supported");
                    return false;
                }
                kgfx::ShaderUniformDesc desc;
                desc.name = declarator.name;
                desc.type = uniform;
                std::string reason;
                if (!arrayCount(source, declarator.arraySize, desc.num, reason))
                {
                    error = reader.fail("uniform '" + declarator.name + "': " + reason);
                    return false;
                }
                // Tests the bracket text, not the count, so "sampler2D s[1]" is refused too
                // although its count is 1.
                if (uniform == kgfx::UniformType::Sampler && !declarator.arraySize.empty())
                {
                    error = reader.fail("sampler array '" + declarator.name + "' is not supported");
                    return false;
                }
                const auto sameName = [&desc](const kgfx::ShaderUniformDesc& u) { return u.name == desc.name; };
                // A name declared again keeps its first entry and its place in the table.
                if (std::none_of(out.uniforms.begin(), out.uniforms.end(), sameName))
                    out.uniforms.push_back(std::move(desc));
            }
            return true;
        }

        bool addAttributes(StatementReader& reader, ShaderInterface& out, std::string& error)
        {
            // The type of a vertex input is not recorded or checked; the name alone identifies the
            // attribute.
            reader.next();   // the type
            std::vector<Declarator> declarators;
            if (!reader.declarators(declarators, error))
                return false;
            for (const Declarator& declarator : declarators)
            {
                kgfx::Attrib::Enum attrib = kgfx::Attrib::Count;
                // Instance data is accepted before the attribute lookup, which would report it as
                // an unknown input.
                if (isInstanceChunk(declarator.name))
                    continue;
                if (!attribute(declarator.name, attrib))
                {
                    error = reader.fail("vertex input '" + declarator.name
                                        + "' is neither an attribute (a_position .. a_texcoord7) nor instance data (i_data0 .. i_data4)");
                    return false;
                }
                // Each attribute is listed once, in order of first declaration.
                if (std::find(out.attributes.begin(), out.attributes.end(), attrib) == out.attributes.end())
                    out.attributes.push_back(attrib);
            }
            return true;
        }

        bool isPublicSampler(const kgfx::ShaderUniformDesc& u)
        {
            // Both conditions are needed: a vec4 whose name has the prefix stays among the
            // ordinary uniforms.
            return u.type == kgfx::UniformType::Sampler && u.name.rfind(kPublicSamplerPrefix, 0) == 0;
        }
    }

    bool reflectShader(const PreprocessedSource& source, kgfx::ShaderStage stage, ShaderInterface& out,
                       std::string& error)
    {
        // Discards earlier results. After a failure the interface may hold the entries gathered
        // before the error.
        out = ShaderInterface{};
        for (const Statement& statement : topLevelStatements(source))
        {
            StatementReader reader(source, statement);
            if (reader.peek() == "precision" || reader.peek() == "struct")
                continue;
            std::string storage;
            reader.skipQualifiers(storage);
            // In other stages "in" variables come from the previous stage, so they are not checked
            // against the attribute names.
            const bool vertexInput = stage == kgfx::ShaderStage::Vertex && (storage == "in" || storage == "attribute");
            if (storage == "uniform" && !addUniform(source, reader, out, error))
                return false;
            if (vertexInput && !addAttributes(reader, out, error))
                return false;
        }
        // The stable form keeps declaration order within both groups: u_a, sparam_b, u_c, sparam_d
        // becomes sparam_b, sparam_d, u_a, u_c.
        std::stable_partition(out.uniforms.begin(), out.uniforms.end(), isPublicSampler);
        const size_t publicSamplers = size_t(std::count_if(out.uniforms.begin(), out.uniforms.end(), isPublicSampler));
        // Five public samplers pass and a sixth fails. The limit concerns the table as a whole, so
        // the message names the source file and no line.
        if (publicSamplers > kMaxPublicSamplers)
        {
            error = (source.files.empty() ? std::string("?") : source.files[0]) + ": "
                    + std::to_string(publicSamplers) + " public samplers; at most "
                    + std::to_string(kMaxPublicSamplers) + " are allowed";
            return false;
        }
        return true;
    }
}
