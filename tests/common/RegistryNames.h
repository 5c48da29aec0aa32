#pragma once
// The first names of a registry list (systems, scene systems or types), for registration-order
// tests.

#include <string>
#include <vector>

template <typename List, typename NameOf>
std::vector<std::string> FirstNames(const List& list, size_t count, NameOf nameOf)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < list.size() && i < count; ++i)
        names.push_back(nameOf(list[i]));
    return names;
}
