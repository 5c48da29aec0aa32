#pragma once
// Scalar text conversions, locale-independent.
//
// Writing: integers in decimal ("-" for negatives); bool as "true"/"false";
// float/double in the shortest text that reads back to the same value
// (std::to_chars), NaN as ".nan", infinities as ".inf" / "-.inf".
// Reading (the whole text must match, otherwise false and the target is left
// unchanged):
// - signed integers: an optional '-' then decimal digits, in range;
// - unsigned integers: decimal digits only, in range;
// - bool: "true"/"True"/"TRUE", "false"/"False"/"FALSE", or any integer
//   (non-zero is true);
// - float/double: exactly ".nan", ".inf", "-.inf"; otherwise std::from_chars
//   general format ("1", "-0.5", ".5", "1e-07", "inf", "nan"); out-of-range
//   texts fail.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kyaml
{
    // Large enough for any text FormatScalar writes.
    struct ScalarBuffer
    {
        char chars[40];
    };

    std::string_view FormatScalar(ScalarBuffer& buf, bool value);
    std::string_view FormatScalar(ScalarBuffer& buf, int32_t value);
    std::string_view FormatScalar(ScalarBuffer& buf, uint32_t value);
    std::string_view FormatScalar(ScalarBuffer& buf, int64_t value);
    std::string_view FormatScalar(ScalarBuffer& buf, uint64_t value);
    std::string_view FormatScalar(ScalarBuffer& buf, long long value);
    std::string_view FormatScalar(ScalarBuffer& buf, unsigned long long value);
    std::string_view FormatScalar(ScalarBuffer& buf, float value);
    std::string_view FormatScalar(ScalarBuffer& buf, double value);

    bool ParseScalar(std::string_view text, bool& out);
    bool ParseScalar(std::string_view text, int32_t& out);
    bool ParseScalar(std::string_view text, uint32_t& out);
    bool ParseScalar(std::string_view text, int64_t& out);
    bool ParseScalar(std::string_view text, uint64_t& out);
    bool ParseScalar(std::string_view text, long long& out);
    bool ParseScalar(std::string_view text, unsigned long long& out);
    bool ParseScalar(std::string_view text, float& out);
    bool ParseScalar(std::string_view text, double& out);

    // True when a reader following YAML 1.2's core schema (or YAML 1.1's
    // booleans: yes/no/on/off/y/n) would take text for a null, a bool or a
    // number rather than a string.
    bool LooksLikeNonString(std::string_view text);
}
