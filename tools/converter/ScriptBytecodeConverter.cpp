/*
 * Compiles one Lua script per Convert call into a cache entry, unless the stored bytecode still
 * matches. The constructor reads the debug setting once, and that value goes into both the match
 * test and the compile, so a change of the setting is noticed by the next converter object, not by
 * a running one. Convert expects paths that IsScriptPath accepts.
 */
#include "ScriptBytecodeConverter.h"

#include "AssetConverter.h"
#include "CacheFolder.h"
#include "MetaRecords.h"

#include "KEngine/Logging.h"
#include "KEngine/Lua/LuaBytecode.h"

#include <kyaml/kyaml.h>

namespace kconvert
{
    namespace fs = std::filesystem;

    namespace
    {
        // An unreadable settings file, a text that does not parse, and a missing LuaSettings or
        // debug entry all end in false, without any message.
        bool ReadKeepDebugInfo(const fs::path& assetsRoot)
        {
            std::string text;
            std::string reason;
            if (ReadWholeFile(assetsRoot / "resources" / "settings.asset", text, reason) != FileReadResult::Read)
                return false;
            kyaml::Tree tree;
            bool keep = false;
            if (kyaml::Parse(tree, text, "resources/settings.asset"))
            {
                const kyaml::NodeRef settings = FindTypedEntry(tree, "LuaSettings");
                const kyaml::NodeRef debug = settings.Valid() ? settings.Find("debug") : kyaml::NodeRef();
                if (debug.Valid())
                    debug.Read(keep);
            }
            return keep;
        }

        // "scripts/ui/menu.lua" gives "menu"; the folder is not part of the name. The name must
        // have at least 4 characters, or the unsigned subtraction wraps; the ".lua" ending
        // provides them.
        std::string ModuleName(const std::string& assetPath)
        {
            const size_t slash = assetPath.rfind('/');
            const std::string fileName = slash == std::string::npos ? assetPath : assetPath.substr(slash + 1);
            return fileName.substr(0, fileName.size() - 4);
        }
    }

    bool IsScriptPath(const std::string& assetPath)
    {
        // 12 is the 8 characters of "scripts/" plus the 4 of ".lua", so at least one more is
        // required: "scripts/a.lua" passes and "scripts/.lua" does not. The length test also keeps
        // size() - 4 from wrapping.
        return assetPath.size() > 12 && assetPath.compare(0, 8, "scripts/") == 0 &&
               assetPath.compare(assetPath.size() - 4, 4, ".lua") == 0;
    }

    // The settings are read through the member m_assetsRoot, as the parameter has been moved from
    // by then. This needs m_assetsRoot declared before m_keepDebugInfo.
    ScriptBytecodeConverter::ScriptBytecodeConverter(fs::path assetsRoot, fs::path cacheRoot, bool force)
        : m_assetsRoot(std::move(assetsRoot)), m_cacheRoot(std::move(cacheRoot)), m_force(force),
          m_keepDebugInfo(ReadKeepDebugInfo(m_assetsRoot))
    {
    }

    ConvertResult ScriptBytecodeConverter::Convert(const std::string& assetPath) const
    {
        std::vector<uint8_t> source;
        std::string reason;
        if (ReadWholeFile(m_assetsRoot / assetPath, source, reason) != FileReadResult::Read)
        {
            Log(LogLevel::Error, "Failed to convert '%s': the file cannot be read %s", assetPath.c_str(), reason.c_str());
            return ConvertResult::Failed;
        }
        const fs::path entryFolder = m_cacheRoot / assetPath;
        std::vector<uint8_t> existing;
        // The test uses the source bytes and the debug flag, not file times. An unreadable entry
        // simply leads to a compile.
        if (!m_force && ReadWholeFile(entryFolder / "bytecode", existing, reason) == FileReadResult::Read &&
            LuaBytecode::Matches(ke::vector<uint8_t>(existing.data(), existing.data() + existing.size()),
                                 source.data(), source.size(), m_keepDebugInfo))
            return ConvertResult::UpToDate;

        ke::vector<uint8_t> entry;
        ke::string error;
        const std::string moduleName = ModuleName(assetPath);
        if (!LuaBytecode::Compile(reinterpret_cast<const char*>(source.data()), source.size(), moduleName.c_str(),
                                  m_keepDebugInfo, entry, error))
        {
            // The error code keeps a failed removal from throwing, so the compile error still gets
            // logged.
            std::error_code ec;
            fs::remove_all(entryFolder, ec);
            Log(LogLevel::Error, "Failed to convert '%s': %s", assetPath.c_str(), error.c_str());
            return ConvertResult::Failed;
        }
        CacheFolder folder;
        folder.Add("bytecode", std::vector<uint8_t>(entry.begin(), entry.end()));
        std::string commitError;
        if (!folder.Commit(entryFolder, commitError))
        {
            Log(LogLevel::Error, "Failed to convert '%s': %s", assetPath.c_str(), commitError.c_str());
            return ConvertResult::Failed;
        }
        Log(LogLevel::Log, "Converted '%s'", assetPath.c_str());
        return ConvertResult::Converted;
    }
}
