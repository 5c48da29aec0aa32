#pragma once
// The bytecode step: every "scripts/.../*.lua" asset is compiled with the engine's LuaJIT into its
// cache entry "bytecode" (header + bytecode, see KEngine/Lua/LuaBytecode.h). Debug information is
// kept only when the script settings in "resources/settings.asset" ask for it (LuaSettings.debug).
// A script with a syntax error gets no entry; an old one is removed, so the engine reports the
// module as missing instead of running stale code.

#include <filesystem>
#include <string>

namespace kconvert
{
    enum class ConvertResult;

    bool IsScriptPath(const std::string& assetPath);

    class ScriptBytecodeConverter
    {
    public:
        ScriptBytecodeConverter(std::filesystem::path assetsRoot, std::filesystem::path cacheRoot, bool force);

        ConvertResult Convert(const std::string& assetPath) const;

    private:
        std::filesystem::path m_assetsRoot;
        std::filesystem::path m_cacheRoot;
        bool m_force = false;
        bool m_keepDebugInfo = false;
    };
}
