#pragma once
// The tables of "imgui.constant": enumerator names and values of the linked Dear ImGui.

#include <vector>

namespace ImGuiLua
{
    struct Constant
    {
        const char* name;
        long long value;
    };

    struct ConstantTable
    {
        const char* name;
        std::vector<Constant> entries;
    };

    const std::vector<ConstantTable>& ConstantTables();
}
