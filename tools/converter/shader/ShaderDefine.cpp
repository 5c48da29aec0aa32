/*
 * Checks names with plain ASCII range tests, so the answer does not change with the current locale
 * as isalnum's can.
 */
#include "ShaderDefine.h"

namespace shaderc
{
    bool isIdentifier(const std::string& text)
    {
        if (text.empty() || (text[0] >= '0' && text[0] <= '9'))
            return false;
        for (char c : text)
        {
            const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
            if (!word)
                return false;
        }
        return true;
    }
}
