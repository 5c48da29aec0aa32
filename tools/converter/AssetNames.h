#pragma once
// Names taken from model files become local ids and parts of cache paths.
// SanitizeName makes such a name safe for both: path separators, ':', '$'
// (the id separator of full asset paths), characters that file systems
// refuse and control characters become '_'; "." and ".." and the empty name
// become the fallback; the result is at most kMaxNameBytes long.

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace kconvert
{
    constexpr size_t kMaxNameBytes = 128;

    std::string SanitizeName(std::string_view raw, std::string_view fallback);

    // Hands out unique names: a name already taken gets "_2", "_3", ...
    // appended. All local ids of one model share one set, since meshes,
    // animations and materials are registered side by side in one asset file.
    class UniqueNames
    {
    public:
        void Reserve(const std::string& name) { m_taken.insert(name); }
        std::string Claim(const std::string& name);

    private:
        std::set<std::string> m_taken;
        std::map<std::string, int> m_nextSuffix;  // per claimed name, the next suffix to try
    };
}
