/*
 * Builds a Tree from YAML text. Parse tries ScanSubset first and, when that returns false, runs
 * ParseEvents, which rejects NUL bytes and malformed UTF-8 before a Parser pulls libfyaml's events
 * one by one. Each event is placed by the innermost open collection on a stack: in a map, events
 * alternate between key and value; in a sequence, each value appends a child. Scalar and tag texts
 * are mostly read back from the input through libfyaml's byte marks, so the input must stay alive
 * during the parse. Once the Parser runs, a failure leaves the tree empty, not half built.
 */
#include "kyaml/Parse.h"

#include "kyaml/Error.h"
#include "kyaml/Scanner.h"
#include "kyaml/ScalarSource.h"
#include "kyaml/TreeBuilder.h"

#include <libfyaml.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kyaml
{
    namespace
    {
        // Maps up to this many keys are checked for duplicates by a walk;
        // larger ones get a hash set.
        constexpr size_t LINEAR_DUPLICATE_CHECK = 16;
        // Aliases are resolved by copying; this bounds what copies may add, so
        // that a small text cannot expand into a huge tree.
        constexpr size_t ALIAS_NODES_PER_BYTE = 16;
        // Added to the per-byte allowance so that short texts can still use aliases freely: 100
        // bytes allow 100 * 16 + 65536 = 67136 copied nodes.
        constexpr size_t ALIAS_NODES_MIN = 1 << 16;

        // The view points at text the token holds, so it must be used or copied before the event
        // is freed. A null token gives an empty view.
        std::string_view TokenText(fy_token* token)
        {
            size_t len = 0;
            const char* text = token ? fy_token_get_text(token, &len) : nullptr;
            return text ? std::string_view(text, len) : std::string_view();
        }

        // A token's text as written, from its marks; empty when they do not
        // lie inside the input.
        std::string_view TokenSource(fy_token* token, std::string_view input)
        {
            const fy_mark* start = fy_token_start_mark(token);
            const fy_mark* end = fy_token_end_mark(token);
            // Checked before the substr below: a reversed pair would wrap the unsigned length, and
            // a position past the input would make substr throw.
            if (!start || !end || end->input_pos < start->input_pos || end->input_pos > input.size())
                return {};
            // An empty range inside the input still gives a view with a data pointer, unlike the
            // failure above. ScalarText relies on that difference for block scalars without a
            // body.
            return input.substr(start->input_pos, end->input_pos - start->input_pos);
        }

        // A tag as written with its %XX escapes decoded: "!foo", "!!str",
        // "!h!x", "!<verbatim>". It is read from the tag's marks: libfyaml's
        // decoded suffix turns a '%' that starts no escape into other bytes
        // and ends at an escaped NUL. False for such a '%'.
        bool TagText(fy_token* tag, std::string_view input, std::string& out)
        {
            size_t handleLen = 0;
            fy_tag_token_handle(tag, &handleLen);
            const std::string_view written = TokenSource(tag, input);
            // A tag without a handle is taken to be the verbatim form. It must then hold at least
            // "!<" and ">", which the length test establishes before the ends are looked at.
            const bool verbatim = handleLen == 0;
            if (verbatim ? written.size() < 3 || written.substr(0, 2) != "!<" || written.back() != '>'
                         : written.size() < handleLen)
                return false;
            // The handle or "!<" is copied unchanged and what follows is decoded. For "!<a%21>"
            // the prefix is 2 and the suffix 7 - 2 - 1 = 4 characters, "a%21", so the result is
            // "!<a!>".
            const size_t prefix = verbatim ? 2 : handleLen;
            const std::string_view suffix = written.substr(prefix, written.size() - prefix - (verbatim ? 1 : 0));
            out.assign(written.substr(0, prefix));
            for (size_t i = 0; i < suffix.size(); ++i)
            {
                if (suffix[i] != '%')
                {
                    out += suffix[i];
                    continue;
                }
                // Two characters must follow the '%': "%4" fails here with i = 0 and size 2, while
                // "%41" passes with size 3.
                if (i + 2 >= suffix.size())
                    return false;
                const int high = detail::HexDigit(suffix[i + 1]);
                const int low = detail::HexDigit(suffix[i + 2]);
                if (high < 0 || low < 0)
                    return false;
                // "%41" gives 4 << 4 | 1 = 65, the letter A. The result is a raw byte, so a
                // character may need several escapes; Decorate checks the finished text for UTF-8.
                out += char(high << 4 | low);
                // Together with the loop's own step this passes the whole escape, so decoded
                // output is not decoded again: "%2541" becomes "%41".
                i += 2;
            }
            if (verbatim)
                out += '>';
            return true;
        }

        // A scalar's source as libfyaml's marks hold it: a plain scalar from
        // its first character to its last, what stands between the quotes,
        // a block scalar's lines after its header.
        std::string_view ScalarSource(fy_token* value, std::string_view input)
        {
            return TokenSource(value, input);
        }

        // Both CR and LF count as line breaks; an empty source is one line.
        bool IsOneLine(std::string_view source) { return source.find_first_of("\r\n") == std::string_view::npos; }

        // Where libfyaml's own text of a scalar is right: not for "''" or a CR
        // in single quotes, not for double quotes over several lines, never for
        // block scalars (ScalarSource.h).
        bool LibfyamlTextIsSound(fy_scalar_style style, std::string_view source)
        {
            switch (style)
            {
            case FYSS_PLAIN: return true;
            case FYSS_SINGLE_QUOTED: return source.find("''") == std::string_view::npos && source.find('\r') == std::string_view::npos;
            case FYSS_DOUBLE_QUOTED: return IsOneLine(source);
            default: return false;
            }
        }

        // A block scalar's header: its indicator and the rest of its line,
        // which ends where the body starts. The indicator is the first '|' or
        // '>' after a blank (or at the line's start) on that line from where
        // the previous event ended: keys, tags and anchors stand before it,
        // and its comment after it.
        std::string_view BlockHeader(std::string_view input, size_t previousEnd, size_t bodyStart)
        {
            // Steps back over the one line break before the body, be it LF, CR or CRLF, so that
            // the header ends before it. In "a: |-" plus LF the body starts at 6, lineEnd becomes
            // 5 and the result is "|-".
            size_t lineEnd = bodyStart;
            if (lineEnd > 0 && input[lineEnd - 1] == '\n')
                --lineEnd;
            if (lineEnd > 0 && input[lineEnd - 1] == '\r')
                --lineEnd;
            size_t lineStart = lineEnd;
            while (lineStart > 0 && input[lineStart - 1] != '\n' && input[lineStart - 1] != '\r')
                --lineStart;
            // The previous end is used only when it lies on this line. It keeps a key's own
            // characters out of the search: in "a |b: |" the key ends at 4, so the '|' at 2 is
            // passed over and the one at 6 is found.
            for (size_t at = previousEnd > lineStart && previousEnd <= lineEnd ? previousEnd : lineStart; at < lineEnd; ++at)
            {
                const char c = input[at];
                if ((c == '|' || c == '>') && (at == lineStart || input[at - 1] == ' ' || input[at - 1] == '\t'))
                    return input.substr(at, lineEnd - at);
            }
            return {};
        }

        // Quoted and block scalars count as strings, so that "12" in quotes stays distinct from a
        // plain 12.
        bool IsStringStyle(fy_token* value)
        {
            fy_scalar_style style = fy_token_scalar_style(value);
            return style != FYSS_PLAIN && style != FYSS_ANY;
        }

        // The bounds test comes first, so a sequence cut off by the end of the text fails instead
        // of being read past the end.
        bool InRange(std::string_view text, size_t at, unsigned char low, unsigned char high)
        {
            return at < text.size() && (unsigned char)text[at] >= low && (unsigned char)text[at] <= high;
        }

        // Length of the well-formed UTF-8 sequence at text[at], 0 when there is none.
        size_t Utf8SequenceLength(std::string_view text, size_t at)
        {
            // The caller must make sure that at lies inside the text. The cast matters because
            // char may be signed, which would make bytes from 0x80 up compare as negative.
            const unsigned char lead = (unsigned char)text[at];
            if (lead < 0x80)
                return 1;
            unsigned char low = 0x80, high = 0xBF;  // range of the byte after the lead
            size_t length = 0;
            // C0 and C1 are left out because they could only start overlong forms of ASCII
            // characters.
            if (lead >= 0xC2 && lead <= 0xDF)
                length = 2;
            else if (lead >= 0xE0 && lead <= 0xEF)
            {
                length = 3;
                low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
                high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
            }
            else if (lead >= 0xF0 && lead <= 0xF4)
            {
                length = 4;
                low = lead == 0xF0 ? 0x90 : 0x80;
                high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
            }
            else
                return 0;
            // Only the second byte has a narrowed range; later ones take any continuation byte. E2
            // 82 AC passes with length 3, while ED A0 80, a surrogate, stops here because A0 is
            // above 9F.
            if (!InRange(text, at + 1, low, high))
                return 0;
            for (size_t i = 2; i < length; ++i)
                if (!InRange(text, at + i, 0x80, 0xBF))
                    return 0;
            return length;
        }

        // A NUL byte passes here, unlike in FindInvalidText; an empty text is valid.
        bool IsUtf8(std::string_view text)
        {
            for (size_t at = 0; at < text.size();)
            {
                const size_t length = Utf8SequenceLength(text, at);
                if (length == 0)
                    return false;
                at += length;
            }
            return true;
        }

        // libfyaml ends the stream without an error at a NUL byte or at some
        // malformed UTF-8, so the text is checked first. Returns the reason
        // and sets at, or returns null for a valid text.
        const char* FindInvalidText(std::string_view text, size_t& at)
        {
            // The caller's variable is the loop counter, so on an error it already stands on the
            // first byte of the fault. For a valid text it ends at the text's size.
            for (at = 0; at < text.size();)
            {
                if (text[at] == '\0')
                    return "a NUL byte is not allowed in YAML text";
                const size_t length = Utf8SequenceLength(text, at);
                if (length == 0)
                    return "malformed UTF-8 sequence";
                at += length;
            }
            return nullptr;
        }

        // Line and column (in characters) of a byte offset of a valid text.
        Location LocationOfOffset(std::string_view text, size_t offset, std::string_view name)
        {
            // The offset must not exceed the text's size, since each byte before it is read. Only
            // the part before the offset needs to be valid UTF-8, which lets FindInvalidText's
            // position be used here.
            Location loc;
            loc.name = name;
            loc.offset = offset;
            loc.line = 1;
            size_t lineStart = 0;
            for (size_t i = 0; i < offset; ++i)
                if (text[i] == '\n')
                {
                    ++loc.line;
                    lineStart = i + 1;
                }
            loc.col = 1;
            // Continuation bytes are not counted, so a multi-byte character is one column. If a
            // line starts with a two-byte character, the character after it is at column 2, not 3.
            for (size_t i = lineStart; i < offset; ++i)
                if (((unsigned char)text[i] & 0xC0) != 0x80)
                    ++loc.col;
            return loc;
        }
    }

    // Feeds libfyaml's events into a Tree.
    class Parser
    {
    public:
        // Text and file name are kept as views and must outlive the parser.
        Parser(Tree& tree, std::string_view text, std::string_view fileName, detail::ScalarReading reading)
            : m_tree(tree), m_text(text), m_fileName(fileName), m_reading(reading),
              m_aliasBudget(text.size() * ALIAS_NODES_PER_BYTE + ALIAS_NODES_MIN)
        {
        }

        // Clears the tree but not the parser's own stack, anchors and counters, so a Parser serves
        // for one run.
        bool Run();

    private:
        // One open mapping or sequence, from its start event to its end event.
        struct Frame
        {
            id_type node;
            bool isMap;
            long indent;  // column of the collection's entries
            // In a map, NONE means that the next event is a key. OnKey sets it and ValueTarget
            // takes it back.
            id_type pending = NONE;  // map child whose value comes next
            // Null while the map is small. It holds views of the keys as the tree returns them,
            // not copies, so it depends on that text staying in place while the map is open.
            std::unique_ptr<std::unordered_set<std::string_view>> keys;
        };

        // What an alias name stands for. Key and value of a map child share one node, so the id
        // alone would not tell which of them was anchored.
        struct Anchor
        {
            id_type node;
            bool onKey;  // the anchor names the node's key, not its value
        };

        bool OnEvent(fy_event* e);
        bool OnKey(fy_event* e);
        id_type ValueTarget();
        bool OnScalar(fy_event* e, id_type id, bool isKey);
        std::string_view ScalarText(fy_token* value);
        void SetText(id_type id, bool isKey, std::string_view text, bool isString);
        bool Decorate(id_type id, fy_token* anchor, fy_token* tag, bool isKey);
        bool CopyAlias(fy_event* e, id_type target);
        void CheckDuplicate(Frame& frame, id_type child, fy_event* e);
        id_type BeginDocument();
        bool Fail(std::string_view msg, fy_event* e);
        Location LocationOf(fy_event* e) const;
        Location LocationOf(const fy_mark* mark) const;
        static long CollectionIndent(fy_event* e);
        size_t ReportDiagnostics(fy_diag* diag) const;

        Tree& m_tree;
        std::string_view m_text;
        std::string_view m_fileName;
        detail::ScalarReading m_reading;
        // Buffer for texts that have to be rebuilt. ScalarText returns a view of it, which the
        // next rebuilt scalar overwrites.
        std::string m_scalarText;
        size_t m_previousEnd = 0;  // where the previous event ended
        // Open collections, innermost last; empty at the top level of a document.
        std::vector<Frame> m_stack;
        std::unordered_map<std::string, Anchor> m_anchors;
        // NONE between documents; ValueTarget then begins one.
        id_type m_document = NONE;  // node of the open document
        size_t m_documents = 0;
        // Shared by all documents of the text and not refilled between them.
        size_t m_aliasBudget;
        // Stays npos when no stream end with a mark arrives. That cannot equal the text's size, so
        // Run then reports an incomplete stream.
        size_t m_streamEnd = std::string_view::npos;  // where libfyaml ended the stream
    };

    // Zero-based, as libfyaml counts: the inner map of "a:" with "  b: 1" on the next line has
    // indent 2.
    long Parser::CollectionIndent(fy_event* e)
    {
        const fy_mark* start = fy_event_start_mark(e);
        return start ? long(start->column) : 0;
    }

    Location Parser::LocationOf(fy_event* e) const
    {
        return LocationOf(e ? fy_event_start_mark(e) : nullptr);
    }

    Location Parser::LocationOf(const fy_mark* mark) const
    {
        Location loc;
        loc.name = m_fileName;
        if (mark)
        {
            loc.line = size_t(mark->line) + 1;
            loc.col = size_t(mark->column) + 1;
            loc.offset = mark->input_pos;
        }
        return loc;
    }

    // Returns false so that a handler can report and stop in one statement. The event may be null
    // when there is none to point at.
    bool Parser::Fail(std::string_view msg, fy_event* e)
    {
        ReportError(msg, LocationOf(e));
        return false;
    }

    // Passes on the errors libfyaml has collected and returns their number, so that Run can report
    // a general error when there were none. Line and column are taken without the + 1 that marks
    // need; negative ones become 0.
    size_t Parser::ReportDiagnostics(fy_diag* diag) const
    {
        size_t count = 0;
        void* iter = nullptr;
        while (fy_diag_error* err = fy_diag_errors_iterate(diag, &iter))
        {
            Location loc;
            loc.name = m_fileName;
            loc.line = err->line > 0 ? size_t(err->line) : 0;
            loc.col = err->column > 0 ? size_t(err->column) : 0;
            if (const fy_mark* mark = err->fyt ? fy_token_start_mark(err->fyt) : nullptr)
                loc.offset = mark->input_pos;
            std::string_view msg = err->msg ? err->msg : "syntax error";
            ReportError(msg, loc);
            ++count;
        }
        return count;
    }

    bool Parser::Run()
    {
        m_tree.Clear();

        fy_diag_cfg diagCfg;
        fy_diag_cfg_default(&diagCfg);
        // No stream and an output function that does nothing keep libfyaml from printing. The
        // errors are collected instead and reach the error hook through ReportDiagnostics.
        diagCfg.fp = nullptr;
        diagCfg.output_fn = [](fy_diag*, void*, const char*, size_t) {};
        diagCfg.colorize = false;
        // Declared before the parser, which uses it, so that it is destroyed after it.
        std::unique_ptr<fy_diag, void (*)(fy_diag*)> diag(fy_diag_create(&diagCfg), fy_diag_destroy);
        if (!diag)
            return Fail("kyaml: could not create the YAML diagnostics", nullptr);
        fy_diag_set_collect_errors(diag.get(), true);

        fy_parse_cfg cfg{};
        cfg.flags = fy_parse_cfg_flags(FYPCF_QUIET | FYPCF_DEFAULT_VERSION_AUTO | FYPCF_JSON_NONE);
        cfg.diag = diag.get();
        std::unique_ptr<fy_parser, void (*)(fy_parser*)> parser(fy_parser_create(&cfg), fy_parser_destroy);
        if (!parser)
            return Fail("kyaml: could not create the YAML parser", nullptr);
        // An empty view may hold a null pointer; libfyaml gets a valid one with length 0 instead.
        const char* data = m_text.data() ? m_text.data() : "";
        if (fy_parser_set_string(parser.get(), data, m_text.size()) != 0)
            return Fail("kyaml: could not read the YAML text", nullptr);

        bool ok = true;
        while (fy_event* e = fy_parser_parse(parser.get()))
        {
            ok = OnEvent(e);
            // Updated after OnEvent, so that a handler still sees the end of the event before its
            // own, which BlockHeader needs. It must also happen before the event that owns the
            // mark is freed.
            if (const fy_mark* end = fy_event_end_mark(e))
                m_previousEnd = end->input_pos;
            fy_parser_event_free(parser.get(), e);
            if (!ok)
                break;
        }
        // The loop ends with a null event both at the end and on a syntax error, so the parser is
        // asked which it was. After a failed OnEvent this is skipped, as that error has been
        // reported already.
        if (ok && fy_parser_get_stream_error(parser.get()))
        {
            ok = false;
            if (ReportDiagnostics(diag.get()) == 0)
                ReportError("syntax error", Location{m_fileName});
        }
        // A tree of part of the text is no result.
        if (ok && m_streamEnd != m_text.size())
        {
            // A missing or unusable stream end falls back to the start of the text, which keeps
            // the offset within bounds for LocationOfOffset.
            const size_t at = m_streamEnd < m_text.size() ? m_streamEnd : 0;
            ReportError("the YAML stream ended before the end of the text", LocationOfOffset(m_text, at, m_fileName));
            ok = false;
        }
        if (!ok)
            m_tree.Clear();
        return ok;
    }

    // A single document lives in the root itself, without a DOC mark. The second one moves the
    // root's content into a new first child and turns the root into the stream; from then on each
    // document is one more child. With three documents the root ends up with three DOC children.
    id_type Parser::BeginDocument()
    {
        ++m_documents;
        if (m_documents == 1)
            return Tree::RootId();
        if (m_documents == 2)
        {
            // A second document: the root becomes a stream of documents.
            id_type first = m_tree.PushContentDown(Tree::RootId());
            // AddType keeps the marks that came along with the content, such as MAP. The root's
            // own marks are replaced after the content has moved out.
            m_tree.AddType(first, DOC);
            m_tree.SetType(Tree::RootId(), STREAM | SEQ);
        }
        id_type doc = m_tree.AppendChild(Tree::RootId());
        m_tree.SetType(doc, DOC);
        return doc;
    }

    // Gives the node that the next value goes into. It changes state, by appending a child or
    // using up the pending one, so it must be called once per value.
    id_type Parser::ValueTarget()
    {
        if (m_stack.empty())
        {
            if (m_document == NONE)
                m_document = BeginDocument();
            return m_document;
        }
        Frame& top = m_stack.back();
        if (!top.isMap)
            return m_tree.AppendChild(top.node);
        // Clearing the pending child makes the map expect a key again.
        id_type target = top.pending;
        top.pending = NONE;
        return target;
    }

    // Fails only for a faulty tag, through Decorate.
    bool Parser::OnScalar(fy_event* e, id_type id, bool isKey)
    {
        fy_token* value = e->scalar.value;
        SetText(id, isKey, ScalarText(value), IsStringStyle(value));
        return Decorate(id, e->scalar.anchor, e->scalar.tag, isKey);
    }

    // kyaml reads every scalar from its source; a plain scalar on one line is
    // its source. The reference mode takes libfyaml's text where it is sound.
    std::string_view Parser::ScalarText(fy_token* value)
    {
        // The result may point into the input, the token or m_scalarText, so it must be stored
        // before the next scalar is read and before the event is freed.
        const fy_scalar_style style = fy_token_scalar_style(value);
        const std::string_view source = ScalarSource(value, m_text);
        // An omitted value, as after "a:" with nothing behind it, has an empty source and gives an
        // empty text.
        if (style == FYSS_PLAIN && (source.empty() || IsOneLine(source)))
            return source;
        if (m_reading == detail::ScalarReading::LIBFYAML_WHERE_SOUND && LibfyamlTextIsSound(style, source))
            return TokenText(value);
        switch (style)
        {
        case FYSS_PLAIN: detail::UnfoldPlain(source, m_scalarText); break;
        case FYSS_SINGLE_QUOTED: detail::UnfoldSingleQuoted(source, m_scalarText); break;
        case FYSS_DOUBLE_QUOTED: detail::UnfoldDoubleQuoted(source, m_scalarText); break;
        case FYSS_LITERAL:
        case FYSS_FOLDED:
        {
            // Null data means that the marks were unusable; the pointer subtraction below needs a
            // view that lies inside the input. An empty body with good marks goes on.
            if (!source.data())
                return {};
            const size_t bodyStart = size_t(source.data() - m_text.data());
            // YAML measures a block scalar's indentation from its parent, here the innermost open
            // collection. For a scalar under "b" in a map that starts at column 2 this is 2; at
            // the top level it is 0.
            const long parentIndent = m_stack.empty() ? 0 : m_stack.back().indent;
            detail::ReadBlockScalar(BlockHeader(m_text, m_previousEnd, bodyStart), source, parentIndent, m_scalarText);
            break;
        }
        default: return TokenText(value);
        }
        return m_scalarText;
    }

    // The string setters are chosen for quoted and block scalars, so that their style survives in
    // the tree next to the text.
    void Parser::SetText(id_type id, bool isKey, std::string_view text, bool isString)
    {
        if (isKey)
            isString ? m_tree.SetKeyString(id, text) : m_tree.SetKey(id, text);
        else
            isString ? m_tree.SetValString(id, text) : m_tree.SetVal(id, text);
    }

    bool Parser::Decorate(id_type id, fy_token* anchor, fy_token* tag, bool isKey)
    {
        if (tag)
        {
            std::string text;
            // The order matters: the text is complete only once TagText succeeds. UTF-8 is checked
            // on the whole, since escapes spell single bytes: "%C3%A9" is one character and
            // passes, "%FF" fails.
            const char* fault = !TagText(tag, m_text, text) ? "a '%' in a tag must start a %XX escape"
                                : !IsUtf8(text)                ? "the %XX escapes of a tag must spell UTF-8"
                                                               : nullptr;
            if (fault)
            {
                ReportError(fault, LocationOf(fy_token_start_mark(tag)));
                return false;
            }
            isKey ? m_tree.SetKeyTag(id, text) : m_tree.SetValTag(id, text);
        }
        if (anchor)
        {
            std::string_view name = TokenText(anchor);
            isKey ? m_tree.SetKeyAnchor(id, name) : m_tree.SetValAnchor(id, name);
            // A name used again replaces the earlier anchor, so aliases refer to the latest one
            // before them. A collection is entered here at its start event, before its children
            // exist; CopyAlias guards against aliases from inside it.
            m_anchors[std::string(name)] = Anchor{id, isKey};
        }
        return true;
    }

    // Needs the child's key to be set already. Keys are compared by text alone, so a quoted and a
    // plain spelling of the same word are duplicates. A duplicate is reported but kept, and does
    // not make the parse fail.
    void Parser::CheckDuplicate(Frame& frame, id_type child, fy_event* e)
    {
        std::string_view key = m_tree.Key(child);
        bool duplicate = false;
        if (frame.keys)
            duplicate = !frame.keys->insert(key).second;
        else
        {
            size_t count = 0;
            // The new child is the last one, so the walk covers the keys before it and count ends
            // as their number.
            for (id_type c = m_tree.FirstChild(frame.node); c != child; c = m_tree.NextSibling(c), ++count)
                if (m_tree.Key(c) == key)
                    duplicate = true;
            // Reached with 16 earlier keys, on the 17th. From the 18th on the set answers, which
            // avoids a walk over the whole map for each key.
            if (count >= LINEAR_DUPLICATE_CHECK)
            {
                frame.keys = std::make_unique<std::unordered_set<std::string_view>>();
                // Runs to the end and so includes the new child; otherwise a later repeat of the
                // 17th key would be missed.
                for (id_type c = m_tree.FirstChild(frame.node); c != NONE; c = m_tree.NextSibling(c))
                    frame.keys->insert(m_tree.Key(c));
            }
        }
        if (duplicate)
            ReportError("duplicate key '" + std::string(key) + "' (lookups find the first one)", LocationOf(e));
    }

    bool Parser::OnKey(fy_event* e)
    {
        // The reference stays valid because nothing called from here pushes onto the stack.
        Frame& frame = m_stack.back();
        id_type child = m_tree.AppendChild(frame.node);
        if (e->type == FYET_SCALAR)
        {
            if (!OnScalar(e, child, true))
                return false;
        }
        else if (e->type == FYET_ALIAS)
        {
            std::string name(TokenText(e->alias.anchor));
            auto it = m_anchors.find(name);
            if (it == m_anchors.end())
                return Fail("unknown alias '*" + name + "'", e);
            const Anchor& anchor = it->second;
            // A key is a single text, so only scalars and anchored keys can stand in for one.
            // After "- &n 5", the entry "- *n : x" gets the key "5".
            if (!anchor.onKey && m_tree.IsContainer(anchor.node))
                return Fail("an alias of a mapping or sequence cannot be a key", e);
            std::string_view text = anchor.onKey ? m_tree.Key(anchor.node) : m_tree.Val(anchor.node);
            // Carries over the text and its string mark, but not the source's tag or anchor.
            SetText(child, true, text, m_tree.Has(anchor.node, anchor.onKey ? KEY_STR : VAL_STR));
        }
        else
            return Fail("mappings and sequences as keys are not supported", e);
        // From here the map waits for this child's value, so the next event goes through
        // ValueTarget.
        frame.pending = child;
        CheckDuplicate(frame, child, e);
        return true;
    }

    bool Parser::CopyAlias(fy_event* e, id_type target)
    {
        std::string name(TokenText(e->alias.anchor));
        auto it = m_anchors.find(name);
        if (it == m_anchors.end())
            return Fail("unknown alias '*" + name + "'", e);
        id_type source = it->second.node;
        if (it->second.onKey)
        {
            // An anchored key used as a value: its text.
            SetText(target, false, m_tree.Key(source), m_tree.Has(source, KEY_STR));
            return true;
        }
        // The stack holds the collections around the target. A source among them, as in "&x [*x]",
        // is still being filled and would have to be copied into itself.
        for (const Frame& f : m_stack)
            if (f.node == source)
                return Fail("alias '*" + name + "' refers to a node that contains it", e);
        // Earlier aliases inside the source are already real nodes and count in full: ten aliases
        // of a list that itself holds ten copies cost over a hundred nodes. Nested aliases thus
        // use up the budget quickly.
        size_t count = m_tree.SubtreeSize(source);
        // Tested before copying, so that nothing is built beyond the limit and the unsigned
        // subtraction below cannot wrap.
        if (count > m_aliasBudget)
            return Fail("aliases expand to too many nodes", e);
        m_aliasBudget -= count;
        TreeBuilder::CopyValueKeepingKey(m_tree, source, target);
        return true;
    }

    // Events that carry no value are dealt with first; the rest are a key or a value. For "a: 1"
    // the mapping start marks the document node and pushes a frame, "a" goes to OnKey because
    // nothing is pending, "1" goes to the pending child, and the mapping end pops the frame.
    bool Parser::OnEvent(fy_event* e)
    {
        switch (e->type)
        {
        case FYET_DOCUMENT_START:
            m_anchors.clear();  // aliases do not reach into earlier documents
            m_document = BeginDocument();
            return true;
        case FYET_DOCUMENT_END:
            m_document = NONE;
            return true;
        case FYET_STREAM_END:
            if (const fy_mark* mark = fy_event_start_mark(e))
                m_streamEnd = mark->input_pos;
            return true;
        case FYET_STREAM_START:
        case FYET_NONE:
            return true;
        case FYET_MAPPING_END:
        case FYET_SEQUENCE_END:
            // Relies on libfyaml pairing each end event with a start, since popping an empty stack
            // is undefined.
            m_stack.pop_back();
            return true;
        default:
            break;
        }
        // A map without a pending child expects a key, whatever the event is; OnKey turns away
        // collections.
        if (!m_stack.empty() && m_stack.back().isMap && m_stack.back().pending == NONE)
            return OnKey(e);

        id_type target = ValueTarget();
        switch (e->type)
        {
        case FYET_SCALAR:
            return OnScalar(e, target, false);
        case FYET_ALIAS:
            return CopyAlias(e, target);
        case FYET_MAPPING_START:
            // Adds the mark instead of setting the type, because a map child already carries KEY.
            m_tree.AddType(target, MAP);
            m_stack.push_back(Frame{target, true, CollectionIndent(e), NONE, nullptr});
            return Decorate(target, e->mapping_start.anchor, e->mapping_start.tag, false);
        case FYET_SEQUENCE_START:
            m_tree.AddType(target, SEQ);
            m_stack.push_back(Frame{target, false, CollectionIndent(e), NONE, nullptr});
            return Decorate(target, e->sequence_start.anchor, e->sequence_start.tag, false);
        default:
            return true;
        }
    }

    bool detail::ParseEvents(Tree& tree, std::string_view text, std::string_view fileName, ScalarReading reading)
    {
        size_t invalidAt = 0;
        if (const char* reason = FindInvalidText(text, invalidAt))
        {
            // Run, which would clear the tree, is not reached on this path, so old content is
            // removed here.
            tree.Clear();
            ReportError(reason, LocationOfOffset(text, invalidAt, fileName));
            return false;
        }
        Parser parser(tree, text, fileName, reading);
        return parser.Run();
    }

    bool Parse(Tree& tree, std::string_view text, std::string_view fileName)
    {
        // The second call happens only when ScanSubset returns false. ParseEvents clears the tree
        // on each of its paths before building, so nothing left by the first attempt gets into the
        // result.
        return detail::ScanSubset(tree, text, fileName) || detail::ParseEvents(tree, text, fileName);
    }
}
