/*
 * Compiles the vertex and fragment stage of a shader asset and stores each under one id per
 * backend, next to a record of the defines and file times it was built from. IsUpToDate later
 * compares those records with the present state. Both it and Convert take the complete define
 * list, and they must be given the same one, as built by AllDefines, or fresh entries would look
 * outdated.
 */
#include "ShaderAssetConverter.h"

#include "CacheFolder.h"

#include "KEngine/Logging.h"

namespace kconvert
{
    namespace fs = std::filesystem;

    namespace
    {
        // A name added here makes every existing entry out of date, since IsUpToDate finds no file
        // for the new id.
        const char* const kBackends[] = {"glsl", "noop"};
        // The order must match stageSources in Convert, which shares its index with this array.
        const kgfx::ShaderStage kStages[] = {kgfx::ShaderStage::Vertex, kgfx::ShaderStage::Fragment};
        constexpr const char* kSettingsAsset = "resources/settings.asset";

        // A cache record's text; empty when it cannot be read, which makes the entry out of date.
        std::string RecordText(const fs::path& path)
        {
            std::string text, reason;
            return ReadWholeFile(path, text, reason) == FileReadResult::Read ? text : std::string();
        }

        bool RecordIsCurrent(const shaderc::ShaderLibraryMeta& meta, const fs::path& assetsRoot,
                             const std::vector<shaderc::ShaderDefine>& allDefines)
        {
            if (meta.importerVersion != shaderc::kShaderImporterVersion || !SameDefineSets(meta.defines, allDefines))
                return false;
            // Times are compared for equality, so a file replaced by an older copy also triggers a
            // rebuild.
            for (const shaderc::AssetWithModificationDate& date : meta.modificationDates)
                if (ModificationTime(assetsRoot / date.assetPath) != date.modificationDate)
                    return false;
            // With no dates the loop above passes without checking anything; such a record is
            // treated as out of date.
            return !meta.modificationDates.empty();
        }
    }

    std::vector<shaderc::ShaderDefine> ShaderAssetConverter::AllDefines(const ShaderAssetSources& sources) const
    {
        // Settings the engine cannot read leave it on its defaults; so does the converter, saying why.
        std::string settings, reason;
        if (ReadWholeFile(m_assetsRoot / kSettingsAsset, settings, reason) == FileReadResult::Failed)
            Log(LogLevel::Warning, "'%s' cannot be read (%s): the shaders get the default global defines", kSettingsAsset,
                reason.c_str());
        // The asset's own defines come first and the global ones are appended; a name in both
        // lists is kept twice.
        std::vector<shaderc::ShaderDefine> defines = sources.defines;
        for (shaderc::ShaderDefine& global : GlobalShaderDefines(settings))
            defines.push_back(std::move(global));
        return defines;
    }

    // Two backends and two stages make four ids, and a single bad one makes the whole asset
    // outdated, because Convert rebuilds all of them together.
    bool ShaderAssetConverter::IsUpToDate(const std::string& assetPath,
                                          const std::vector<shaderc::ShaderDefine>& allDefines) const
    {
        const fs::path folder = m_cacheRoot / assetPath;
        for (const char* backend : kBackends)
            for (kgfx::ShaderStage stage : kStages)
            {
                const std::string id = shaderc::shaderCacheId(backend, stage);
                shaderc::ShaderLibraryMeta meta;
                std::error_code ec;
                // Cheapest test first: the binary must exist, then its record must parse, and only
                // then are defines and file times compared.
                if (!fs::is_regular_file(folder / id, ec) || !ReadShaderLibraryMeta(RecordText(folder / (id + ".meta")), meta) ||
                    !RecordIsCurrent(meta, m_assetsRoot, allDefines))
                    return false;
            }
        return true;
    }

    // Both paths are made canonical first, so links and ".." steps cannot hide where a file lies.
    // With root /a, "/a/x/../b.sh" gives "b.sh", while "/c/d.sh" becomes "../c/d.sh" and is
    // answered with an empty string.
    std::string ShaderAssetConverter::AssetPathOf(const fs::path& file) const
    {
        std::error_code ec;
        const fs::path root = fs::weakly_canonical(m_assetsRoot, ec);
        const fs::path path = fs::weakly_canonical(file, ec);
        if (ec)
            return {};
        const fs::path relative = path.lexically_relative(root);
        if (relative.empty() || *relative.begin() == "..")
            return {};
        return relative.generic_string();
    }

    bool ShaderAssetConverter::CompileStage(const std::string& sourcePath,
                                            const std::vector<shaderc::ShaderDefine>& allDefines,
                                            shaderc::CompiledShader& out, std::string& error) const
    {
        shaderc::ShaderCompileOptions options;
        // The compiler opens the full path, while the name it is given stays relative to the asset
        // root; includes are looked up from that root too.
        options.sourcePath = (m_assetsRoot / sourcePath).string();
        options.name = sourcePath;
        options.includeDirs = {m_assetsRoot.string()};
        options.defines = allDefines;
        return shaderc::compileShader(options, out, error);
    }

    bool ShaderAssetConverter::RecordFor(const std::string& assetPath, const shaderc::CompiledShader& stage,
                                         const std::vector<shaderc::ShaderDefine>& allDefines,
                                         shaderc::ShaderLibraryMeta& out, std::string& error) const
    {
        out = {};
        out.defines = allDefines;
        // The asset itself is recorded besides the stage's source files, so editing it alone also
        // causes a rebuild. It also ensures the list is never empty, which RecordIsCurrent insists
        // on.
        out.modificationDates.push_back({assetPath, ModificationTime(m_assetsRoot / assetPath)});
        for (const std::string& file : stage.sourceFiles)
        {
            const std::string filePath = AssetPathOf(file);
            // Recorded paths are resolved against the asset root when checked later, so a file
            // outside it could not be tracked and fails the conversion.
            if (filePath.empty())
            {
                error = file + ": included from outside the asset tree";
                return false;
            }
            out.modificationDates.push_back({filePath, ModificationTime(m_assetsRoot / filePath)});
        }
        return true;
    }

    // Everything is gathered in folder until both stages have succeeded; if the fragment stage
    // fails, Commit is not reached and the finished vertex stage is discarded.
    bool ShaderAssetConverter::Convert(const std::string& assetPath, const ShaderAssetSources& sources,
                                       const std::vector<shaderc::ShaderDefine>& allDefines, std::string& error) const
    {
        const std::string* stageSources[] = {&sources.vertexPath, &sources.fragmentPath};
        CacheFolder folder;
        for (int i = 0; i < 2; ++i)
        {
            shaderc::CompiledShader stage;
            shaderc::ShaderLibraryMeta meta;
            if (!CompileStage(*stageSources[i], allDefines, stage, error) ||
                !RecordFor(assetPath, stage, allDefines, meta, error))
                return false;
            // A stage is compiled once and the same bytes are added for each backend: 2 stages, 2
            // backends, and a binary plus a record make 8 files.
            const std::vector<uint8_t> binary = kgfx::writeShaderBinary(stage.binary);
            const std::string record = shaderc::shaderLibraryMetaYaml(meta);
            for (const char* backend : kBackends)
            {
                const std::string id = shaderc::shaderCacheId(backend, kStages[i]);
                folder.Add(id, binary);
                folder.Add(id + ".meta", record);
            }
        }
        return folder.Commit(m_cacheRoot / assetPath, error);
    }
}
