/*
 * Turns the text of a condition into one 64-bit integer in three passes: tokenize splits it,
 * expand replaces defined() and names until only numbers and operators remain, and Parser computes
 * the value as it descends, without building a tree. expand calls tokenize again on each macro
 * replacement, and one work counter runs through its whole recursion. Failures travel as false
 * plus a message; inside Parser the first message is kept and the position jumps to the end, so
 * the recursion unwinds by itself.
 */
#include "ShaderExpression.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace shaderc
{
    namespace
    {
        constexpr int kMaxExpansionDepth = 32;
        // Tokens one condition may visit while expanding: each level of a macro
        // chain can double them (even when they expand to nothing), so the depth
        // bound alone lets a short text expand to billions.
        constexpr size_t kMaxExpansionWork = size_t(1) << 16;
        // Parentheses and unary operators nest the parser's recursion.
        constexpr int kMaxNesting = 256;

        // text holds the spelling of an identifier or operator and stays empty for a number, whose
        // value is in number. tokenize never produces End; Parser::peek supplies it past the last
        // token.
        struct Token
        {
            enum class Kind { Number, Identifier, Operator, End } kind = Kind::End;
            std::string text;
            int64_t number = 0;
        };

        bool isWordChar(char c)
        {
            // isalnum is undefined for negative values other than EOF, so bytes above 127 need the
            // cast where char is signed.
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
        }

        // Splits text into numbers, identifiers and operators (two-character ones first).
        bool tokenize(const std::string& text, std::vector<Token>& out, std::string& error)
        {
            static const char* const kTwoCharOperators[] = {"&&", "||", "==", "!=", "<=", ">=", "<<", ">>"};
            size_t i = 0;
            while (i < text.size())
            {
                const char c = text[i];
                if (std::isspace(static_cast<unsigned char>(c)))
                {
                    ++i;
                    continue;
                }
                Token token;
                if (std::isdigit(static_cast<unsigned char>(c)))
                {
                    // The whole run of word characters counts as one literal, so "12ab" is a bad
                    // number rather than 12 followed by a name.
                    size_t end = i;
                    while (end < text.size() && isWordChar(text[end]))
                        ++end;
                    std::string literal = text.substr(i, end - i);
                    while (!literal.empty() && (literal.back() == 'u' || literal.back() == 'U' || literal.back() == 'l'
                                                || literal.back() == 'L'))
                        literal.pop_back();
                    char* parsedEnd = nullptr;
                    // Base 0 lets the prefix choose the base: "0x10" is 16 and "010" is 8, while
                    // "08" stops at the 8 and is refused by the next check. With its suffix cut
                    // off, "16u" parses as 16. A literal too large for int64_t is clamped to
                    // INT64_MAX.
                    token.number = int64_t(strtoll(literal.c_str(), &parsedEnd, 0));
                    if (literal.empty() || *parsedEnd != '\0')
                    {
                        error = "bad number '" + text.substr(i, end - i) + "'";
                        return false;
                    }
                    token.kind = Token::Kind::Number;
                    i = end;
                }
                else if (isWordChar(c))
                {
                    size_t end = i;
                    while (end < text.size() && isWordChar(text[end]))
                        ++end;
                    token.kind = Token::Kind::Identifier;
                    token.text = text.substr(i, end - i);
                    i = end;
                }
                else
                {
                    token.kind = Token::Kind::Operator;
                    token.text = std::string(1, c);
                    for (const char* op : kTwoCharOperators)
                        if (text.compare(i, 2, op) == 0)
                            token.text = op;
                    // A two-character operator has already replaced the single character here and
                    // skips this test. That is why "==" passes, while a lone "=" is refused.
                    if (token.text.size() == 1 && std::string("!~*/%+-<>&^|?:()").find(c) == std::string::npos)
                    {
                        error = "unexpected character '" + token.text + "'";
                        return false;
                    }
                    i += token.text.size();
                }
                out.push_back(std::move(token));
            }
            return true;
        }

        // Replaces defined(X) by 0/1 and macros by their replacement; undefined names become 0.
        bool expand(const std::vector<Token>& in, const MacroLookup& lookup, int depth, size_t& work,
                    std::vector<Token>& out, std::string& error)
        {
            // The condition's own text is depth 0 and each replacement adds one. A macro that
            // names itself, such as A defined as A, recurses to depth 33 and ends here.
            if (depth > kMaxExpansionDepth)
            {
                error = "macro expansion too deep";
                return false;
            }
            for (size_t i = 0; i < in.size(); ++i)
            {
                const Token& token = in[i];
                if (++work > kMaxExpansionWork)
                {
                    error = "the condition expands to more than " + std::to_string(kMaxExpansionWork) + " tokens";
                    return false;
                }
                if (token.kind != Token::Kind::Identifier)
                {
                    out.push_back(token);
                    continue;
                }
                // A fresh Number token has the value 0, which is what an undefined name turns into
                // below; defined() overwrites it with 0 or 1.
                Token number;
                number.kind = Token::Kind::Number;
                if (token.text == "defined")
                {
                    // The operand is read from the unexpanded input, so only the macro's existence
                    // counts, not its value. With "defined" at i, the form "defined(X)" has its
                    // name at i + 2 and leaves i on the ')' at i + 3, while "defined X" leaves i
                    // on the name at i + 1. The loop's own ++i then steps past it.
                    const bool parenthesised = i + 1 < in.size() && in[i + 1].text == "(";
                    const size_t nameIndex = i + (parenthesised ? 2 : 1);
                    if (nameIndex >= in.size() || in[nameIndex].kind != Token::Kind::Identifier
                        || (parenthesised && (nameIndex + 1 >= in.size() || in[nameIndex + 1].text != ")")))
                    {
                        error = "malformed defined()";
                        return false;
                    }
                    number.number = lookup(in[nameIndex].text) ? 1 : 0;
                    out.push_back(number);
                    i = nameIndex + (parenthesised ? 1 : 0);
                    continue;
                }
                const Macro* macro = lookup(token.text);
                if (!macro)
                {
                    out.push_back(number);
                    continue;
                }
                if (macro->functionLike)
                {
                    error = "function-like macro '" + token.text + "' in a condition";
                    return false;
                }
                // The replacement's tokens are spliced in without parentheses, as in C: with N
                // defined as "1 + 2", "N * 2" becomes 1 + 2 * 2, which is 5 and not 6. An empty
                // replacement adds nothing to out.
                std::vector<Token> replacement;
                if (!tokenize(macro->replacement, replacement, error) || !expand(replacement, lookup, depth + 1, work, out, error))
                    return false;
            }
            return true;
        }

        class Parser
        {
        public:
            explicit Parser(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

            bool parse(int64_t& value, std::string& error)
            {
                // value is written even when parsing fails, so it has a meaning only when parse
                // returns true. Tokens left over after a complete expression, as in "1 )", are an
                // error.
                value = conditional();
                if (m_error.empty() && peek().kind != Token::Kind::End)
                    m_error = "unexpected '" + peek().text + "'";
                error = m_error;
                return m_error.empty();
            }

        private:
            const Token& peek() const { return m_pos < m_tokens.size() ? m_tokens[m_pos] : m_end; }
            bool accept(const char* op)
            {
                if (peek().kind == Token::Kind::Operator && peek().text == op)
                {
                    ++m_pos;
                    return true;
                }
                return false;
            }
            int64_t fail(const std::string& message)
            {
                // Callers carry on with the returned 0 and no tokens left. Later messages, such as
                // a missing ')', are only results of that jump to the end, so the first one is
                // kept.
                if (m_error.empty())
                    m_error = message;
                m_pos = m_tokens.size();
                return 0;
            }

            // An arithmetic fault: an error where the value is needed, 0 where it is not.
            int64_t invalid(const char* message)
            {
                return m_unevaluated > 0 ? 0 : fail(message);
            }

            // Counts one level of the parser's recursion while it lives.
            class Nested
            {
            public:
                explicit Nested(Parser& parser) : m_parser(parser) { ++m_parser.m_nesting; }
                ~Nested() { --m_parser.m_nesting; }
                bool tooDeep() const { return m_parser.m_nesting > kMaxNesting; }

            private:
                Parser& m_parser;
            };

            int64_t conditional()
            {
                // A pair of parentheses adds two levels, one here and one in unary, while a prefix
                // operator adds one. The outermost conditional and its operand already use two, so
                // 127 nested pairs reach exactly 256 and pass, and 128 do not.
                const Nested nested(*this);
                if (nested.tooDeep())
                    return fail("the condition nests deeper than " + std::to_string(kMaxNesting));
                const int64_t condition = binary(0);
                if (!accept("?"))
                    return condition;
                // Both branches are parsed whatever the condition is, because their tokens must be
                // consumed. "0 ? 1 / 0 : 7" gives 7: the division lies in the branch not taken and
                // yields 0 instead of an error. Since the last operand is again a conditional,
                // chained ?: groups to the right.
                const int64_t whenTrue = unevaluatedUnless(condition != 0, [this] { return conditional(); });
                if (!accept(":"))
                    return fail("missing ':' in '?:'");
                const int64_t whenFalse = unevaluatedUnless(condition == 0, [this] { return conditional(); });
                return condition ? whenTrue : whenFalse;
            }

            // Parses an operand whose value is not needed (the far side of a
            // decided && or || or the branch ?: does not take): it may divide by zero.
            template<typename Parse>
            int64_t unevaluatedUnless(bool evaluated, Parse parse)
            {
                // This is a counter and not a flag because such operands nest: in "1 || (0 && 1 /
                // 0)" it reaches 2, and leaving the inner operand must still leave 1. Only
                // arithmetic faults are excused; a syntax error calls fail directly and is
                // reported even here.
                m_unevaluated += evaluated ? 0 : 1;
                const int64_t value = parse();
                m_unevaluated -= evaluated ? 0 : 1;
                return value;
            }

            // Precedence climbing over the binary operators, lowest level first.
            int64_t binary(int level)
            {
                static const std::vector<std::vector<const char*>> kLevels = {
                    {"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!="}, {"<", "<=", ">", ">="}, {"<<", ">>"},
                    {"+", "-"}, {"*", "/", "%"},
                };
                if (level == int(kLevels.size()))
                    return unary();
                // Operands come from the next, tighter level, and the loop folds them from the
                // left: "8 - 3 - 2" becomes 5 - 2 = 3, not 8 - 1. Past the last level, unary
                // supplies the operands.
                int64_t left = binary(level + 1);
                for (;;)
                {
                    const char* matched = nullptr;
                    for (const char* op : kLevels[size_t(level)])
                        if (accept(op))
                            matched = op;
                    if (!matched)
                        return left;
                    const std::string op = matched;
                    // The right side is still parsed when the left already settles the result.
                    // With N undefined, "defined(N) && 8 / N" becomes "0 && 8 / 0"; the division
                    // then yields 0 quietly and the whole is 0.
                    const bool decided = (op == "&&" && left == 0) || (op == "||" && left != 0);
                    const int64_t right = unevaluatedUnless(!decided, [this, level] { return binary(level + 1); });
                    left = apply(op, left, right);
                }
            }

            int64_t apply(const std::string& op, int64_t a, int64_t b)
            {
                if ((op == "/" || op == "%") && b == 0)
                    return invalid("division by zero");
                if (op == "||") return a || b;
                if (op == "&&") return a && b;
                if (op == "|") return a | b;
                if (op == "^") return a ^ b;
                if (op == "&") return a & b;
                if (op == "==") return a == b;
                if (op == "!=") return a != b;
                if (op == "<") return a < b;
                if (op == "<=") return a <= b;
                if (op == ">") return a > b;
                if (op == ">=") return a >= b;
                if (op == "<<") return (b < 0 || b > 63) ? invalid("bad shift") : int64_t(uint64_t(a) << b);
                if (op == ">>") return (b < 0 || b > 63) ? invalid("bad shift") : a >> b;
                // Sums, differences and products are computed unsigned because signed overflow is
                // undefined. They wrap instead: INT64_MAX + 1 gives INT64_MIN.
                if (op == "+") return int64_t(uint64_t(a) + uint64_t(b));
                if (op == "-") return int64_t(uint64_t(a) - uint64_t(b));
                if (op == "*") return int64_t(uint64_t(a) * uint64_t(b));
                // Only "/" and "%" get this far. INT64_MIN / -1 does not fit in int64_t, and the
                // remainder is undefined for the same operands, so both are refused.
                if (a == INT64_MIN && b == -1)
                    return invalid("overflow in division");
                return op == "/" ? a / b : a % b;
            }

            int64_t unary()
            {
                const Nested nested(*this);
                if (nested.tooDeep())
                    return fail("the condition nests deeper than " + std::to_string(kMaxNesting));
                // Prefix operators recurse into unary and not into binary, so they bind tighter
                // than any binary operator: "-2 + 3" is 1, not -5. The negation is unsigned so
                // that INT64_MIN wraps to itself.
                if (accept("!")) return !unary();
                if (accept("~")) return ~unary();
                if (accept("-")) return int64_t(0 - uint64_t(unary()));
                if (accept("+")) return unary();
                if (accept("("))
                {
                    const int64_t value = conditional();
                    return accept(")") ? value : fail("missing ')'");
                }
                // expand has removed all identifiers, so anything here other than a number is a
                // misplaced operator or the end of the tokens.
                const Token& token = peek();
                if (token.kind == Token::Kind::Number)
                {
                    ++m_pos;
                    return token.number;
                }
                return fail(token.kind == Token::Kind::End ? "missing operand" : "unexpected '" + token.text + "'");
            }

            std::vector<Token> m_tokens;
            size_t m_pos = 0;
            Token m_end;
            std::string m_error;
            int m_unevaluated = 0;
            int m_nesting = 0;
        };
    }

    bool evaluateCondition(const std::string& text, const MacroLookup& lookup, int64_t& value, std::string& error)
    {
        std::vector<Token> tokens, expanded;
        size_t work = 0;
        if (!tokenize(text, tokens, error) || !expand(tokens, lookup, 0, work, expanded, error))
            return false;
        // Reached for blank text and for a condition whose macros all expand to nothing.
        if (expanded.empty())
        {
            error = "empty condition";
            return false;
        }
        return Parser(std::move(expanded)).parse(value, error);
    }
}
