#pragma once
// A preprocessor define given to the shader compiler: a symbol and its integer value.

#include <string>

namespace shaderc
{
    struct ShaderDefine
    {
        std::string name;
        int intValue = 0;

        bool operator==(const ShaderDefine& other) const { return name == other.name && intValue == other.intValue; }
    };

    // True for a C identifier: [A-Za-z_][A-Za-z0-9_]*.
    bool isIdentifier(const std::string& text);
}
