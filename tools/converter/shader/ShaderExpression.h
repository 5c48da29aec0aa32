#pragma once
// Evaluation of preprocessor conditions (#if, #elif): integer literals,
// defined(NAME), object-like macros (undefined names count as 0) and the
// C operators ! ~ * / % + - << >> < <= > >= == != & ^ | && || ?: with parentheses.

#include <cstdint>
#include <functional>
#include <string>

namespace shaderc
{
    struct Macro
    {
        std::string replacement;
        bool functionLike = false;
    };

    // Returns the macro of that name, or null when it is not defined.
    using MacroLookup = std::function<const Macro*(const std::string& name)>;

    // False with the reason in error for a malformed expression, a division by
    // zero, nesting deeper than 256 levels, or macros that expand past 65536 tokens.
    bool evaluateCondition(const std::string& text, const MacroLookup& lookup, int64_t& value, std::string& error);
}
