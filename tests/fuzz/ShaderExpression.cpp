// The #if expression evaluator, with object-like macros that refer to each other and to
// themselves, and a function-like one.
#include <cstdint>
#include <map>
#include <string>

#include "FuzzSupport.h"
#include "ShaderExpression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::map<std::string, shaderc::Macro> macros = {
        {"ONE", {"1", false}},
        {"TWO", {"ONE + ONE", false}},
        {"EMPTY", {"", false}},
        {"SELF", {"SELF + 1", false}},
        {"PING", {"PONG", false}},
        {"PONG", {"PING", false}},
        {"WIDE", {"TWO * TWO * TWO * TWO", false}},
        {"FUNC", {"(x) x", true}},
    };
    const shaderc::MacroLookup lookup = [](const std::string& name) -> const shaderc::Macro* {
        auto found = macros.find(name);
        return found == macros.end() ? nullptr : &found->second;
    };
    int64_t value = 0;
    std::string error;
    shaderc::evaluateCondition(std::string(fuzz::Text(data, size)), lookup, value, error);
    return 0;
}
