#include "AssetNames.h"

#include <cstring>

namespace kconvert
{
    namespace
    {
        bool IsRefusedByte(unsigned char c)
        {
            return c < 0x20 || c == 0x7f || strchr("/\\:$*?\"<>|", c) != nullptr;
        }
    }

    std::string SanitizeName(std::string_view raw, std::string_view fallback)
    {
        // Cut at a character boundary, so that a cut name stays valid UTF-8.
        size_t length = raw.size();
        if (length > kMaxNameBytes)
        {
            length = kMaxNameBytes;
            while (length > 0 && (static_cast<unsigned char>(raw[length]) & 0xc0) == 0x80)
                --length;
        }
        std::string name;
        name.reserve(length);
        for (const char c : raw.substr(0, length))
            name.push_back(IsRefusedByte(static_cast<unsigned char>(c)) ? '_' : c);
        if (name.empty() || name == "." || name == "..")
            return std::string(fallback);
        return name;
    }

    std::string UniqueNames::Claim(const std::string& name)
    {
        if (m_taken.insert(name).second)
            return name;
        // Suffixes tried for a name are never tried again: claiming one name n
        // times costs n tries in all, not n * n.
        int& suffix = m_nextSuffix.try_emplace(name, 2).first->second;
        std::string candidate;
        do
            candidate = name + "_" + std::to_string(suffix++);
        while (!m_taken.insert(candidate).second);
        return candidate;
    }
}
