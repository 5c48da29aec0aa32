#include "kyaml/Scanner.h"

#include "kyaml/Error.h"
#include "kyaml/ScalarSource.h"
#include "kyaml/TreeBuilder.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kyaml
{
    namespace
    {
        using Indent = long;
        constexpr Indent DOCUMENT_INDENT = -1;  // the document node's owner
        constexpr Indent NO_LIMIT = LONG_MAX;   // any indentation may follow
        // Longer implicit keys are left to the full parser (YAML bounds them).
        constexpr size_t MAX_IMPLICIT_KEY = 1000;

        // YAML's printable code points, less those that some readers take for
        // a line break or a byte order mark.
        bool IsPlainCodePoint(uint32_t cp)
        {
            if (cp < 0xA0)
                return false;
            if (cp <= 0xD7FF)
                return cp != 0x2028 && cp != 0x2029;
            if (cp < 0xE000)
                return false;
            if (cp <= 0xFFFD)
                return cp != 0xFEFF;
            return cp >= 0x10000 && cp <= 0x10FFFF;
        }

        // Length of the well-formed UTF-8 sequence of a plain code point at p,
        // or 0.
        size_t Utf8Sequence(const unsigned char* p, const unsigned char* end)
        {
            unsigned char b = *p;
            size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
            if (len == 0 || b >= 0xF5 || size_t(end - p) < len)
                return 0;
            uint32_t cp = b & (0x7F >> len);
            for (size_t k = 1; k < len; ++k)
            {
                if ((p[k] & 0xC0) != 0x80)
                    return 0;
                cp = cp << 6 | (p[k] & 0x3F);
            }
            static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            return cp >= kMin[len] && IsPlainCodePoint(cp) ? len : 0;
        }

        // True when every byte is printable ASCII, a line feed or part of a
        // UTF-8 sequence of a plain code point: no tab, carriage return, NUL
        // or other control, no BOM. Eight bytes at a time while they are ASCII.
        bool IsSubsetText(std::string_view text)
        {
            constexpr uint64_t ONES = 0x0101010101010101ull;
            constexpr uint64_t HIGH = 0x8080808080808080ull;
            constexpr uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Full;
            auto p = reinterpret_cast<const unsigned char*>(text.data());
            const unsigned char* end = p + text.size();
            while (p < end)
            {
                if (end - p >= 8)
                {
                    uint64_t w;
                    std::memcpy(&w, p, 8);
                    if (!(w & HIGH))
                    {
                        // Per byte, exact (no carries between bytes below 0x80).
                        uint64_t atLeastSpace = ((w & LOW7) + 0x6060606060606060ull) & HIGH;
                        uint64_t isDelete = ((w & LOW7) + ONES) & HIGH;
                        uint64_t newlineDiff = w ^ (ONES * '\n');
                        uint64_t isNewline = ~(((newlineDiff & LOW7) + LOW7) | newlineDiff) & HIGH;
                        if (((~atLeastSpace & ~isNewline & HIGH) | isDelete) == 0)
                        {
                            p += 8;
                            continue;
                        }
                    }
                }
                unsigned char c = *p;
                if (c < 0x80)
                {
                    if ((c < 0x20 && c != '\n') || c == 0x7F)
                        return false;
                    ++p;
                    continue;
                }
                size_t len = Utf8Sequence(p, end);
                if (len == 0)
                    return false;
                p += len;
            }
            return true;
        }

        bool IsBlankOrEnd(char c) { return c == ' ' || c == '\n' || c == '\0'; }

        bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

        // Anchor and alias names of the subset.
        bool IsNameChar(char c) { return IsAsciiAlnum(c) || c == '_' || c == '-' || c == '.'; }

        // Tag suffixes of the subset ("!name", "!!name").
        bool IsTagChar(char c) { return IsNameChar(c) || c == '/'; }

        bool IsFlowIndicator(char c) { return c == ',' || c == '[' || c == ']' || c == '{' || c == '}'; }

        // Character classes of the scanner's inner loops.
        enum CharClass : uint8_t
        {
            INDICATOR = 1,   // cannot start a plain scalar ('-' can, before a non-blank)
            BLOCK_STOP = 2,  // may end a plain scalar in block context
            FLOW_STOP = 4,   // may end (or not belong in) a plain scalar in a flow collection
        };

        constexpr std::array<uint8_t, 256> MakeCharClasses()
        {
            std::array<uint8_t, 256> classes{};
            for (char c : std::string_view("-?:,[]{}#&*!|>'\"%@`"))
                classes[uint8_t(c)] |= INDICATOR;
            for (char c : std::string_view("\n:#"))
                classes[uint8_t(c)] |= BLOCK_STOP | FLOW_STOP;
            for (char c : std::string_view(",[]{}\"'"))
                classes[uint8_t(c)] |= FLOW_STOP;
            return classes;
        }
        constexpr std::array<uint8_t, 256> kCharClasses = MakeCharClasses();

        bool IsIndicator(char c) { return kCharClasses[uint8_t(c)] & INDICATOR; }
    }

    // Reads the subset line by line into the tree. Block structure follows
    // the indentation: a stack of open collections, each with the column of
    // its entries. Whatever the subset does not cover ends the scan with
    // false, before anything is reported.
    class Scanner
    {
    public:
        Scanner(Tree& tree, std::string_view text, std::string_view fileName)
            : m_tree(tree), m_builder(tree, text.size()), m_fileName(fileName), m_begin(text.data()),
              m_end(text.data() + text.size()), m_p(m_begin), m_lineStart(m_begin)
        {
        }

        bool Run();

    private:
        enum class Form : uint8_t
        {
            PLAIN,
            QUOTED,
            ALIAS,
        };
        struct Scalar
        {
            Form form = Form::PLAIN;
            std::string_view text;  // the scalar's text, or the alias name
            const char* mark = nullptr;  // where its text starts (its reported location)
            bool multiLine = false;
        };
        struct Props
        {
            std::string_view tag;
            std::string_view anchor;
            bool Empty() const { return tag.empty() && anchor.empty(); }
        };
        enum class FlowState : uint8_t
        {
            FIRST,        // after the opening bracket
            AFTER_ENTRY,  // a ',' or the closing bracket comes next
            AFTER_COMMA,
        };
        struct Frame
        {
            id_type node;
            Indent indent;  // column of the entries of a block collection
            bool isMap;
            bool isFlow;
            FlowState state = FlowState::FIRST;
            bool atKeyColumn = false;  // a block sequence at its map key's column
            TreeBuilder::KeyIndex keys;
        };
        // A node whose value is not on its line: an empty scalar, unless the
        // next content line is indented deeper (or, for a map value, starts a
        // sequence at the key's column).
        struct Pending
        {
            id_type node = NONE;
            Indent ownerIndent = 0;
            bool isMapValue = false;
            // A bare "-" of a sequence at its key's column: libfyaml rejects
            // it unless a deeper line gives it content.
            bool mustHaveContent = false;
            Props props;
        };
        struct Warning
        {
            std::string msg;
            Location loc;
        };

        char At(const char* q) const { return q < m_end ? *q : '\0'; }
        char Cur() const { return At(m_p); }
        Indent Column() const { return Indent(m_p - m_lineStart); }
        void SkipSpaces()
        {
            while (m_p < m_end && *m_p == ' ')
                ++m_p;
        }
        void NewLine()
        {
            ++m_p;
            ++m_line;
            m_lineStart = m_p;
        }
        void SkipComment();
        bool EndOfLine();
        bool EndOfValue(Indent ownerIndent);
        bool IsMarker(const char* marker) const;
        bool IsMarkerAt(const char* q) const;
        bool IsDash() const { return Cur() == '-' && IsBlankOrEnd(At(m_p + 1)); }

        bool ContentLine(Indent col);
        bool MapEntry(Indent col);
        bool Node(id_type target, Indent ownerIndent, bool allowDash, bool allowKey, Props inherited);
        bool DocumentStart();
        bool DocumentEnd();
        bool Flow(id_type target, const Props& props);

        bool ReadProps(Props& props);
        bool ReadScalar(Scalar& s, bool inFlow, Indent lineIndent = NO_LIMIT);
        bool StartsPlain(bool inFlow) const;
        Scalar PlainUpToCursor(const char* start) const;
        bool ReadPlain(Scalar& s);
        bool ReadFlowPlain(Scalar& s);
        bool ReadQuoted(Scalar& s);
        bool ReadSingleQuoted(Scalar& s, Indent lineIndent);
        bool ReadAlias(Scalar& s, bool inFlow);
        bool KeyFollows(const char* entryStart);
        static bool Merge(Props& props, const Props& inherited);

        void Open(id_type node, Indent indent, bool isMap, bool isFlow, const Props& props);
        bool SetKey(id_type child, const Scalar& key, const Props& props);
        bool SetValue(id_type target, const Scalar& value, const Props& props);
        void CheckDuplicate(size_t frame, id_type child, const char* mark);
        bool FinishPending();
        bool IsOpen(id_type node) const;

        Tree& m_tree;
        TreeBuilder m_builder;
        std::string_view m_fileName;
        const char* m_begin;
        const char* m_end;
        const char* m_p;
        const char* m_lineStart;
        size_t m_line = 0;
        Indent m_limit = NO_LIMIT;  // deepest indentation the next content line may have
        std::vector<Frame> m_stack;
        Pending m_pending;
        std::string m_unescaped;
        std::vector<Warning> m_warnings;
    };

    bool Scanner::Run()
    {
        m_tree.Clear();
        if (!IsSubsetText(std::string_view(m_begin, size_t(m_end - m_begin))))
            return false;
        while (m_p < m_end)
        {
            SkipSpaces();
            char c = Cur();
            if (c == '\0')
                break;
            if (c == '\n')
                NewLine();
            else if (c == '#')
                SkipComment();
            else if (m_p == m_lineStart && IsMarker("---"))
            {
                if (!DocumentStart())
                    return false;
            }
            else if (m_p == m_lineStart && IsMarker("..."))
            {
                if (!DocumentEnd())
                    return false;
            }
            else if (!ContentLine(Column()))
                return false;
        }
        if (!FinishPending())
            return false;
        for (const Warning& w : m_warnings)
            ReportError(w.msg, w.loc);
        return true;
    }

    // ---------------------------------------------------------------- lines

    void Scanner::SkipComment()
    {
        const void* nl = std::memchr(m_p, '\n', size_t(m_end - m_p));
        if (!nl)
        {
            m_p = m_end;
            return;
        }
        m_p = static_cast<const char*>(nl);
        NewLine();
    }

    bool Scanner::EndOfLine()
    {
        const char* start = m_p;
        SkipSpaces();
        char c = Cur();
        if (c == '\0')
            return true;
        if (c == '\n')
        {
            NewLine();
            return true;
        }
        if (c == '#' && (m_p > start || m_p == m_lineStart || m_p[-1] == ' '))
        {
            SkipComment();
            return true;
        }
        return false;
    }

    bool Scanner::EndOfValue(Indent ownerIndent)
    {
        // A deeper line would continue the scalar or be malformed.
        m_limit = ownerIndent;
        return EndOfLine();
    }

    bool Scanner::IsMarker(const char* marker) const
    {
        return m_end - m_p >= 3 && std::memcmp(m_p, marker, 3) == 0 && IsBlankOrEnd(At(m_p + 3));
    }

    // A document marker ("---" or "...") at q, which starts a line.
    bool Scanner::IsMarkerAt(const char* q) const
    {
        return m_end - q >= 3 && (std::memcmp(q, "---", 3) == 0 || std::memcmp(q, "...", 3) == 0) &&
               IsBlankOrEnd(At(q + 3));
    }

    bool Scanner::ContentLine(Indent col)
    {
        if (m_pending.node != NONE)
        {
            bool deeper = col > m_pending.ownerIndent;
            if (deeper || (col == m_pending.ownerIndent && m_pending.isMapValue && IsDash()))
            {
                Pending p = m_pending;
                m_pending = Pending{};
                return Node(p.node, p.ownerIndent, true, deeper, p.props);
            }
            if (!FinishPending())
                return false;
        }
        else if (col > m_limit)
            return false;
        while (!m_stack.empty() && m_stack.back().indent > col)
            m_stack.pop_back();
        // A sequence at its map key's column ends at the next key.
        if (!m_stack.empty() && !m_stack.back().isMap && m_stack.back().indent == col && !IsDash())
            m_stack.pop_back();
        if (m_stack.empty())
        {
            if (m_builder.HasOpenDocument())
                return false;  // a second root node
            return Node(m_builder.BeginDocument(), DOCUMENT_INDENT, true, true, Props{});
        }
        const Frame& top = m_stack.back();
        if (top.indent != col)
            return false;
        if (top.isMap)
            return MapEntry(col);
        ++m_p;  // the '-'
        return Node(m_tree.AppendChild(top.node), col, true, true, Props{});
    }

    bool Scanner::MapEntry(Indent col)
    {
        const char* entryStart = m_p;
        Props props;
        Scalar key;
        if (!ReadProps(props) || !ReadScalar(key, false) || !KeyFollows(entryStart))
            return false;
        size_t frame = m_stack.size() - 1;
        id_type child = m_tree.AppendChild(m_stack[frame].node);
        if (!SetKey(child, key, props))
            return false;
        CheckDuplicate(frame, child, key.mark);
        return Node(child, col, false, false, Props{});
    }

    // What follows "key:", "- " or "---" (or starts a line below a pending
    // node), up to the end of the line. Compact collections ("- a: 1",
    // "- - x") open frames at their first entry's column and go on in place.
    bool Scanner::Node(id_type target, Indent ownerIndent, bool allowDash, bool allowKey, Props inherited)
    {
        for (;;)
        {
            SkipSpaces();
            const char* entryStart = m_p;
            Props props;
            if (!ReadProps(props))
                return false;
            char c = Cur();
            if (c == '\n' || c == '\0' || c == '#')
            {
                if (!Merge(props, inherited))
                    return false;
                bool isMapValue = m_tree.HasKey(target);
                bool bare = props.Empty() && !isMapValue && !m_stack.empty() && m_stack.back().atKeyColumn;
                m_pending = Pending{target, ownerIndent, isMapValue, bare, props};
                return EndOfLine();
            }
            Indent col = Indent(entryStart - m_lineStart);  // a key's properties belong to its entry
            if (c == '-' && IsBlankOrEnd(At(m_p + 1)))
            {
                if (!allowDash || !props.Empty())
                    return false;
                bool atKeyColumn = m_tree.HasKey(target) && !m_stack.empty() && m_stack.back().isMap &&
                                   m_stack.back().indent == col;
                Open(target, col, false, false, inherited);
                m_stack.back().atKeyColumn = atKeyColumn;
                ++m_p;
                target = m_tree.AppendChild(target);
                ownerIndent = col;
                inherited = Props{};
                allowKey = true;
                continue;
            }
            if (c == '[' || c == '{')
            {
                if (!Merge(props, inherited) || !Flow(target, props))
                    return false;
                return EndOfValue(ownerIndent);
            }
            Scalar s;
            if (!ReadScalar(s, false, ownerIndent))
                return false;
            if (!KeyFollows(entryStart))
            {
                if (!Merge(props, inherited) || !SetValue(target, s, props))
                    return false;
                return EndOfValue(ownerIndent);
            }
            if (!allowKey || s.multiLine)
                return false;
            Open(target, col, true, false, inherited);
            size_t frame = m_stack.size() - 1;
            id_type child = m_tree.AppendChild(target);
            if (!SetKey(child, s, props))
                return false;
            CheckDuplicate(frame, child, s.mark);
            target = child;
            ownerIndent = col;
            inherited = Props{};
            allowDash = allowKey = false;
        }
    }

    bool Scanner::DocumentStart()
    {
        if (!FinishPending())
            return false;
        m_stack.clear();
        id_type doc = m_builder.BeginDocument();
        m_p += 3;
        return Node(doc, DOCUMENT_INDENT, false, false, Props{});
    }

    bool Scanner::DocumentEnd()
    {
        if (!FinishPending() || !m_builder.HasOpenDocument())
            return false;
        m_stack.clear();
        m_builder.EndDocument();
        m_p += 3;
        m_limit = NO_LIMIT;
        return EndOfLine();
    }

    // A flow collection that closes on its line; nested ones go on the frame
    // stack, so depth costs no recursion.
    bool Scanner::Flow(id_type target, const Props& props)
    {
        const size_t base = m_stack.size();
        Open(target, 0, Cur() == '{', true, props);
        ++m_p;
        for (;;)
        {
            SkipSpaces();
            size_t frame = m_stack.size() - 1;
            char c = Cur();
            if (c == (m_stack[frame].isMap ? '}' : ']') && m_stack[frame].state != FlowState::AFTER_COMMA)
            {
                ++m_p;
                m_stack.pop_back();
                if (m_stack.size() == base)
                    return true;
                continue;
            }
            if (m_stack[frame].state == FlowState::AFTER_ENTRY)
            {
                if (c != ',')
                    return false;
                ++m_p;
                m_stack[frame].state = FlowState::AFTER_COMMA;
                continue;
            }
            m_stack[frame].state = FlowState::AFTER_ENTRY;
            id_type node;
            if (m_stack[frame].isMap)
            {
                const char* entryStart = m_p;
                Props keyProps;
                Scalar key;
                if (!ReadProps(keyProps) || !ReadScalar(key, true) || !KeyFollows(entryStart))
                    return false;
                node = m_tree.AppendChild(m_stack[frame].node);
                if (!SetKey(node, key, keyProps))
                    return false;
                CheckDuplicate(frame, node, key.mark);
                SkipSpaces();
            }
            else
                node = m_tree.AppendChild(m_stack[frame].node);
            Props valueProps;
            if (!ReadProps(valueProps))
                return false;
            c = Cur();
            if (c == '[' || c == '{')
            {
                Open(node, 0, c == '{', true, valueProps);
                ++m_p;
                continue;
            }
            Scalar value;
            if (!ReadScalar(value, true) || !SetValue(node, value, valueProps))
                return false;
        }
    }

    // --------------------------------------------------------------- tokens

    bool Scanner::ReadProps(Props& props)
    {
        for (;;)
        {
            char c = Cur();
            if (c == '!')
            {
                if (!props.tag.empty())
                    return false;
                const char* start = m_p++;
                if (Cur() == '!')
                    ++m_p;
                const char* suffix = m_p;
                while (IsTagChar(Cur()))
                    ++m_p;
                if (m_p == suffix)
                    return false;
                props.tag = std::string_view(start, size_t(m_p - start));
            }
            else if (c == '&')
            {
                if (!props.anchor.empty())
                    return false;
                const char* name = ++m_p;
                while (IsNameChar(Cur()))
                    ++m_p;
                if (m_p == name)
                    return false;
                props.anchor = std::string_view(name, size_t(m_p - name));
            }
            else
                return true;
            if (!IsBlankOrEnd(Cur()))
                return false;
            SkipSpaces();
        }
    }

    bool Scanner::Merge(Props& props, const Props& inherited)
    {
        if ((!props.tag.empty() && !inherited.tag.empty()) || (!props.anchor.empty() && !inherited.anchor.empty()))
            return false;
        if (props.tag.empty())
            props.tag = inherited.tag;
        if (props.anchor.empty())
            props.anchor = inherited.anchor;
        return true;
    }

    // lineIndent: the lines of a single-quoted scalar after its first must be
    // indented deeper; NO_LIMIT keeps it on one line.
    bool Scanner::ReadScalar(Scalar& s, bool inFlow, Indent lineIndent)
    {
        char c = Cur();
        if (c == '"')
            return ReadQuoted(s);
        if (c == '\'')
            return ReadSingleQuoted(s, lineIndent);
        if (c == '*')
            return ReadAlias(s, inFlow);
        return inFlow ? ReadFlowPlain(s) : ReadPlain(s);
    }

    // A plain scalar may start at the cursor: not an indicator ("-" before a
    // non-blank may start one), and not a document marker's text.
    bool Scanner::StartsPlain(bool inFlow) const
    {
        char c = Cur();
        char next = At(m_p + 1);
        if (IsBlankOrEnd(c) || (IsIndicator(c) && (c != '-' || IsBlankOrEnd(next) || (inFlow && IsFlowIndicator(next)))))
            return false;
        return !(m_end - m_p >= 3 && (std::memcmp(m_p, "---", 3) == 0 || std::memcmp(m_p, "...", 3) == 0));
    }

    // The plain scalar from start to the cursor, without trailing blanks.
    Scanner::Scalar Scanner::PlainUpToCursor(const char* start) const
    {
        const char* end = m_p;
        while (end[-1] == ' ')
            --end;
        return Scalar{Form::PLAIN, std::string_view(start, size_t(end - start)), start};
    }

    // One line of a plain scalar in block context: up to ": ", " #" or the
    // line's end, without trailing blanks.
    bool Scanner::ReadPlain(Scalar& s)
    {
        const char* start = m_p;
        if (!StartsPlain(false))
            return false;
        char c;
        for (++m_p; m_p < m_end; ++m_p)
        {
            c = *m_p;
            if (!(kCharClasses[uint8_t(c)] & BLOCK_STOP))
                continue;
            if (c == '\n' || (c == ':' && IsBlankOrEnd(At(m_p + 1))) || (c == '#' && m_p[-1] == ' '))
                break;
        }
        s = PlainUpToCursor(start);
        return true;
    }

    // A plain scalar inside a flow collection: it ends at a flow indicator or
    // ": "; anything that could make it span lines gives up.
    bool Scanner::ReadFlowPlain(Scalar& s)
    {
        const char* start = m_p;
        if (!StartsPlain(true))
            return false;
        char c;
        for (++m_p;; ++m_p)
        {
            c = Cur();
            if (!(kCharClasses[uint8_t(c)] & FLOW_STOP) && c != '\0')
                continue;
            if (IsFlowIndicator(c))
                break;
            if (c == '\n' || c == '\0' || c == '"' || c == '\'' || (c == '#' && m_p[-1] == ' '))
                return false;
            if (c == ':')
            {
                if (At(m_p + 1) == ' ')
                    break;
                return false;
            }
        }
        s = PlainUpToCursor(start);
        return true;
    }

    // A double-quoted scalar on one line, with the escapes Emit writes.
    bool Scanner::ReadQuoted(Scalar& s)
    {
        const char* start = ++m_p;
        const char* q = start;
        while (q < m_end && *q != '"' && *q != '\\' && *q != '\n')
            ++q;
        if (q < m_end && *q == '"')
        {
            m_p = q + 1;
            s = Scalar{Form::QUOTED, std::string_view(start, size_t(q - start)), start};
            return true;
        }
        m_unescaped.assign(start, q);
        for (;;)
        {
            if (q >= m_end || *q == '\n')
                return false;
            char c = *q++;
            if (c == '"')
                break;
            if (c != '\\')
            {
                m_unescaped += c;
                continue;
            }
            char e = At(q++);
            switch (e)
            {
            case '"': m_unescaped += '"'; break;
            case '\\': m_unescaped += '\\'; break;
            case 'n': m_unescaped += '\n'; break;
            case 't': m_unescaped += '\t'; break;
            case 'r': m_unescaped += '\r'; break;
            case '0': m_unescaped += '\0'; break;
            case 'x':
            case 'u':
            {
                int digits = e == 'x' ? 2 : 4;
                uint32_t cp = 0;
                for (int d = 0; d < digits; ++d)
                {
                    int v = detail::HexDigit(At(q++));
                    if (v < 0)
                        return false;
                    cp = cp << 4 | uint32_t(v);
                }
                if (cp >= 0xD800 && cp <= 0xDFFF)
                    return false;
                detail::AppendUtf8(m_unescaped, cp);
                break;
            }
            default:
                return false;
            }
        }
        m_p = q;
        s = Scalar{Form::QUOTED, m_unescaped, start};
        return true;
    }

    // A single-quoted scalar, whose lines after the first are indented deeper
    // than lineIndent and are no document marker (the full parser reports
    // those). Its text is read as the full path reads it (ScalarSource.h).
    bool Scanner::ReadSingleQuoted(Scalar& s, Indent lineIndent)
    {
        const char* start = ++m_p;
        const char* q = start;
        bool plainText = true;  // no "''" and no line break: the source is the text
        bool multiLine = false;
        for (;;)
        {
            while (q < m_end && *q != '\'' && *q != '\n')
                ++q;
            if (q >= m_end)
                return false;
            if (*q == '\'')
            {
                if (At(q + 1) != '\'')
                    break;
                plainText = false;
                q += 2;
                continue;
            }
            if (lineIndent == NO_LIMIT)
                return false;
            plainText = false;
            multiLine = true;
            m_p = q;
            NewLine();
            q = m_p;
            while (q < m_end && *q == ' ')
                ++q;
            if (q < m_end && *q != '\n' && (Indent(q - m_lineStart) <= lineIndent || IsMarkerAt(m_lineStart)))
                return false;
        }
        std::string_view source(start, size_t(q - start));
        m_p = q + 1;
        if (plainText)
        {
            s = Scalar{Form::QUOTED, source, start};
            return true;
        }
        detail::UnfoldSingleQuoted(source, m_unescaped);
        s = Scalar{Form::QUOTED, m_unescaped, start, multiLine};
        return true;
    }

    bool Scanner::ReadAlias(Scalar& s, bool inFlow)
    {
        const char* name = ++m_p;
        while (IsNameChar(Cur()))
            ++m_p;
        char next = Cur();
        if (m_p == name || !(IsBlankOrEnd(next) || (inFlow && IsFlowIndicator(next))))
            return false;
        s = Scalar{Form::ALIAS, std::string_view(name, size_t(m_p - name)), name};
        return true;
    }

    // After a scalar: blanks and a ':' before a blank make it a key. The
    // cursor then stands after the ':'.
    bool Scanner::KeyFollows(const char* entryStart)
    {
        const char* q = m_p;
        while (q < m_end && *q == ' ')
            ++q;
        if (At(q) != ':' || !IsBlankOrEnd(At(q + 1)) || size_t(q - entryStart) > MAX_IMPLICIT_KEY)
            return false;
        m_p = q + 1;
        return true;
    }

    // ----------------------------------------------------------------- tree

    void Scanner::Open(id_type node, Indent indent, bool isMap, bool isFlow, const Props& props)
    {
        m_tree.AddType(node, isMap ? MAP : SEQ);
        m_builder.Decorate(node, false, props.tag, props.anchor);
        m_stack.push_back(Frame{node, indent, isMap, isFlow, FlowState::FIRST, false, {}});
    }

    bool Scanner::SetKey(id_type child, const Scalar& key, const Props& props)
    {
        if (key.form != Form::ALIAS)
        {
            m_builder.SetText(child, true, key.text, key.form == Form::QUOTED);
            m_builder.Decorate(child, true, props.tag, props.anchor);
            return true;
        }
        const TreeBuilder::Anchor* anchor = m_builder.FindAnchor(key.text);
        return props.Empty() && anchor && m_builder.CopyAnchoredKey(*anchor, child);
    }

    bool Scanner::SetValue(id_type target, const Scalar& value, const Props& props)
    {
        if (value.form != Form::ALIAS)
        {
            m_builder.SetText(target, false, value.text, value.form == Form::QUOTED);
            m_builder.Decorate(target, false, props.tag, props.anchor);
            return true;
        }
        const TreeBuilder::Anchor* anchor = m_builder.FindAnchor(value.text);
        if (!props.Empty() || !anchor || (!anchor->onKey && IsOpen(anchor->node)))
            return false;
        return m_builder.CopyAnchoredValue(*anchor, target);
    }

    bool Scanner::IsOpen(id_type node) const
    {
        for (const Frame& f : m_stack)
            if (f.node == node)
                return true;
        return false;
    }

    void Scanner::CheckDuplicate(size_t frame, id_type child, const char* mark)
    {
        Frame& f = m_stack[frame];
        if (!f.keys.Repeats(m_tree, f.node, child))
            return;
        // Columns count code points, as the full parser's do.
        size_t col = 1;
        for (const char* q = m_lineStart; q < mark; ++q)
            col += (uint8_t(*q) & 0xC0) != 0x80;
        Location loc{m_fileName, m_line + 1, col, size_t(mark - m_begin)};
        m_warnings.push_back(Warning{TreeBuilder::DuplicateKeyMessage(m_tree.Key(child)), loc});
    }

    bool Scanner::FinishPending()
    {
        if (m_pending.node == NONE)
            return true;
        if (m_pending.mustHaveContent)
            return false;
        m_builder.SetText(m_pending.node, false, {}, false);
        m_builder.Decorate(m_pending.node, false, m_pending.props.tag, m_pending.props.anchor);
        m_pending = Pending{};
        return true;
    }

    bool detail::ScanSubset(Tree& tree, std::string_view text, std::string_view fileName)
    {
        Scanner scanner(tree, text, fileName);
        if (scanner.Run())
            return true;
        tree.Clear();
        return false;
    }
}
