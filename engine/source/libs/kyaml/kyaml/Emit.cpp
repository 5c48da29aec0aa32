#include "kyaml/Emit.h"

#include <algorithm>
#include <ostream>
#include <vector>

namespace kyaml
{
    namespace
    {
        // Keys whose written form is longer than this are written with "? "
        // (YAML limits implicit keys to 1024 characters).
        constexpr size_t MAX_IMPLICIT_KEY = 1000;

        // Length of the UTF-8 sequence at s[i], or 0 when it is not valid.
        size_t Utf8Length(std::string_view s, size_t i, uint32_t& codePoint)
        {
            uint8_t b = uint8_t(s[i]);
            size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
            if (len == 0 || b >= 0xF8 || i + len > s.size())
                return 0;
            codePoint = b & (0x7F >> len);
            for (size_t k = 1; k < len; ++k)
            {
                uint8_t c = uint8_t(s[i + k]);
                if ((c & 0xC0) != 0x80)
                    return 0;
                codePoint = codePoint << 6 | (c & 0x3F);
            }
            static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            if (codePoint < kMin[len] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
                return 0;
            return len;
        }

        // Code points that YAML readers may take for line breaks or a BOM.
        bool IsBreakOrBom(uint32_t cp) { return cp == 0x85 || cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF; }

        bool IsIndicator(char c)
        {
            switch (c)
            {
            case '-': case '?': case ':': case ',': case '[': case ']': case '{': case '}':
            case '#': case '&': case '*': case '!': case '|': case '>': case '\'': case '"':
            case '%': case '@': case '`':
                return true;
            default:
                return false;
            }
        }

        // Characters a tag may hold as they are; flow indicators, '!', '%', blanks, controls and
        // non-ASCII bytes are written as %XX escapes, which readers decode again.
        bool IsTagChar(char c, bool verbatim)
        {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
                return true;
            switch (c)
            {
            case '-': case '#': case ';': case '/': case '?': case ':': case '@': case '&': case '=':
            case '+': case '$': case '_': case '.': case '~': case '*': case '\'': case '(': case ')':
                return true;
            case ',': case '[': case ']': case '!':
                return verbatim;
            default:
                return false;
            }
        }

        // A tag as stored ("!x", "!!str", "!h!x", "!<uri>"), its handle kept and the rest
        // escaped where it would not read back as the same tag. No %TAG directive is written, so
        // only "!" and "!!" are handles: the '!' of a named one ("!h!x") is escaped, and the tag
        // reads back as the same text.
        void AppendTag(std::string& out, std::string_view tag)
        {
            const bool verbatim = tag.size() >= 2 && tag[1] == '<' && tag.back() == '>';
            size_t handle = verbatim || (tag.size() >= 2 && tag[1] == '!') ? 2 : 1;
            handle = std::min(handle, tag.size());
            out.append(tag.substr(0, handle));
            const std::string_view rest = tag.substr(handle, tag.size() - handle - (verbatim ? 1 : 0));
            static const char kHex[] = "0123456789ABCDEF";
            for (char c : rest)
            {
                if (IsTagChar(c, verbatim))
                    out.push_back(c);
                else
                    out.append(1, '%').append(1, kHex[uint8_t(c) >> 4]).append(1, kHex[uint8_t(c) & 15]);
            }
            if (verbatim)
                out.push_back('>');
        }

        // True when the text, written plain in block context, reads back as
        // exactly the same text.
        bool IsSafePlain(std::string_view s)
        {
            if (s.empty() || s.front() == ' ' || s.back() == ' ' || s.back() == ':')
                return false;
            if (IsIndicator(s[0]))
            {
                // "-5" and "-x" are fine; "-", "- x", "?x", ":x" are not.
                if (s[0] != '-' || s.size() < 2 || s[1] == ' ')
                    return false;
            }
            if (s.substr(0, 3) == "---" || s.substr(0, 3) == "...")
                return false;
            for (size_t i = 0; i < s.size(); ++i)
            {
                uint8_t c = uint8_t(s[i]);
                if (c < 0x20 || c == 0x7F)
                    return false;
                if (c == ':' && s[i + 1] == ' ')  // s.back() != ':' so i + 1 is in range
                    return false;
                if (c == '#' && s[i - 1] == ' ')  // s[0] == '#' was rejected above
                    return false;
                if (c >= 0x80)
                {
                    uint32_t cp = 0;
                    size_t len = Utf8Length(s, i, cp);
                    if (len == 0 || IsBreakOrBom(cp))
                        return false;
                    i += len - 1;
                }
            }
            return true;
        }

        void AppendHex(std::string& out, const char* prefix, uint32_t value, int digits)
        {
            static constexpr char kHex[] = "0123456789abcdef";
            out += prefix;
            for (int d = digits - 1; d >= 0; --d)
                out += kHex[(value >> (d * 4)) & 0xF];
        }

        void AppendDoubleQuoted(std::string& out, std::string_view s)
        {
            out += '"';
            size_t run = 0;  // start of the bytes copied as they are
            auto flush = [&](size_t end) { out.append(s.data() + run, end - run); };
            for (size_t i = 0; i < s.size(); ++i)
            {
                uint8_t c = uint8_t(s[i]);
                if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')
                    continue;
                if (c >= 0x80)
                {
                    uint32_t cp = 0;
                    size_t len = Utf8Length(s, i, cp);
                    if (len != 0 && !IsBreakOrBom(cp))
                    {
                        i += len - 1;
                        continue;
                    }
                    flush(i);
                    if (len != 0)
                        AppendHex(out, "\\u", cp, 4);
                    else
                        AppendHex(out, "\\x", c, 2);  // not UTF-8: reads back as U+00HH
                    i += len ? len - 1 : 0;
                    run = i + 1;
                    continue;
                }
                flush(i);
                switch (c)
                {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\t': out += "\\t"; break;
                case '\r': out += "\\r"; break;
                case '\0': out += "\\0"; break;
                default: AppendHex(out, "\\x", c, 2); break;
                }
                run = i + 1;
            }
            flush(s.size());
            out += '"';
        }

        void AppendScalar(std::string& out, std::string_view text, bool isString)
        {
            if (IsSafePlain(text) && !(isString && LooksLikeNonString(text)))
                out += text;
            else
                AppendDoubleQuoted(out, text);
        }

        // A node with children is written as a collection even without a
        // MAP or SEQ mark: as a map when its first child has a key.
        bool IsMapLike(const Tree& tree, id_type id)
        {
            NodeType t = tree.Type(id);
            if (t & (MAP | SEQ))
                return t & MAP;
            id_type first = tree.FirstChild(id);
            return first != NONE && tree.HasKey(first);
        }

        bool IsCollection(const Tree& tree, id_type id)
        {
            return tree.IsContainer(id) || tree.FirstChild(id) != NONE;
        }

        class Emitter
        {
        public:
            Emitter(const Tree& tree, std::string& out) : m_tree(tree), m_out(out) {}

            void Document(id_type id)
            {
                NodeType t = m_tree.Type(id);
                if (t & STREAM)
                {
                    for (id_type doc = m_tree.FirstChild(id); doc != NONE; doc = m_tree.NextSibling(doc))
                    {
                        m_out += "---";
                        Value(doc, 0, false, true);
                        Drain();
                    }
                    return;
                }
                bool hasProps = t & (VALTAG | VALANCH);
                if (m_tree.FirstChild(id) != NONE)
                {
                    if (hasProps)
                    {
                        m_out += "---";
                        Props(id);
                        m_out += '\n';
                    }
                    m_stack.push_back(Frame{id, m_tree.FirstChild(id), 0, false});
                    Drain();
                    return;
                }
                if (!(t & (VAL | MAP | SEQ)) && !hasProps)
                    return;  // an empty document
                size_t before = m_out.size();
                Value(id, 0, false, true);
                if (m_out[before] == ' ')
                    m_out.erase(before, 1);  // the blank Value() puts before a value
                else if (m_out.size() == before + 1)
                    m_out.resize(before);  // an empty document
            }

        private:
            void Props(id_type id)
            {
                NodeType t = m_tree.Type(id);
                if (t & VALANCH)
                    m_out.append(" &").append(m_tree.ValAnchor(id));
                if (t & VALTAG)
                {
                    m_out.append(" ");
                    AppendTag(m_out, m_tree.ValTag(id));
                }
            }

            void Key(id_type id)
            {
                NodeType t = m_tree.Type(id);
                if (t & KEYANCH)
                    m_out.append("&").append(m_tree.KeyAnchor(id)).append(" ");
                if (t & KEYTAG)
                {
                    AppendTag(m_out, m_tree.KeyTag(id));
                    m_out.append(" ");
                }
                AppendScalar(m_out, (t & KEY) ? m_tree.Key(id) : std::string_view(), t & KEY_STR);
            }

            // Writes what follows "key:" or "-" (or "---"): a blank and a
            // scalar or an empty collection, or a newline and a block
            // collection. Block collections are queued on the stack.
            void Value(id_type id, size_t indent, bool inSeq, bool atTop)
            {
                NodeType t = m_tree.Type(id);
                bool container = IsCollection(m_tree, id);
                if (m_tree.FirstChild(id) != NONE)
                {
                    bool hasProps = t & (VALTAG | VALANCH);
                    size_t childIndent = atTop ? indent : indent + 2;
                    if (inSeq && !hasProps)
                    {
                        m_out += ' ';  // compact: "- a: 1"
                        m_stack.push_back(Frame{id, m_tree.FirstChild(id), childIndent, true});
                        return;
                    }
                    Props(id);
                    m_out += '\n';
                    m_stack.push_back(Frame{id, m_tree.FirstChild(id), childIndent, false});
                    return;
                }
                Props(id);
                if (container)
                    m_out.append(IsMapLike(m_tree, id) ? " {}" : " []");
                else if ((t & VAL) && (t & VAL_STR || !m_tree.Val(id).empty()))
                {
                    m_out += ' ';
                    AppendScalar(m_out, m_tree.Val(id), t & VAL_STR);
                }
                // else: an empty plain value, or none at all, is written as nothing.
                m_out += '\n';
            }

            // Writes the children of the queued collections, depth first.
            void Drain()
            {
                while (!m_stack.empty())
                {
                    Frame& f = m_stack.back();
                    if (f.child == NONE)
                    {
                        m_stack.pop_back();
                        continue;
                    }
                    id_type c = f.child;
                    f.child = m_tree.NextSibling(c);
                    size_t frameIndent = f.indent;
                    bool isMap = IsMapLike(m_tree, f.node);
                    if (!f.inlineFirst)
                        m_out.append(frameIndent, ' ');
                    f.inlineFirst = false;
                    if (!isMap)
                    {
                        m_out += '-';
                        Value(c, frameIndent, true, false);
                        continue;
                    }
                    size_t keyStart = m_out.size();
                    Key(c);
                    if (m_out.size() - keyStart > MAX_IMPLICIT_KEY)
                    {
                        m_out.insert(keyStart, "? ");
                        m_out += '\n';
                        m_out.append(frameIndent, ' ');
                    }
                    m_out += ':';
                    Value(c, frameIndent, false, false);
                }
            }

            struct Frame
            {
                id_type node;
                id_type child;
                size_t indent;
                bool inlineFirst;
            };

            const Tree& m_tree;
            std::string& m_out;
            std::vector<Frame> m_stack;
        };
    }

    void Emit(const Tree& tree, id_type id, std::string& out)
    {
        Emitter emitter(tree, out);
        emitter.Document(id);
    }

    std::string Emit(const Tree& tree, id_type id)
    {
        std::string out;
        Emit(tree, id, out);
        return out;
    }

    std::string Emit(const NodeRef& node)
    {
        return node.Valid() ? Emit(*node.GetTree(), node.Id()) : std::string();
    }

    std::ostream& operator<<(std::ostream& os, const NodeRef& node)
    {
        std::string text = Emit(node);
        return os.write(text.data(), std::streamsize(text.size()));
    }
}
