/*
 * Turns the source files of an asset tree into cache entries, one folder per asset. Both ways in
 * check the folders first and then hand each path to ConvertListed, which picks the route by
 * extension: shaders, sounds and scripts have their own paths, while models and textures share the
 * up-to-date test and the logging here. A conversion reads the source and its option file, builds
 * all output in memory in a CacheFolder and commits it last, so a failure before that point leaves
 * the old entry as it was. The record written with an entry holds the times and importer version
 * that IsUpToDate compares on the next run.
 */
#include "AssetConverter.h"

#include "CacheFolder.h"
#include "DdsFile.h"
#include "GltfImporter.h"
#include "MeshAssetWriter.h"
#include "MetaRecords.h"
#include "ScriptBytecodeConverter.h"
#include "ShaderAssetConverter.h"
#include "TextureEncoder.h"
#include "WavImporter.h"

#include "KEngine/BinaryBuffer.h"
#include "KEngine/Compression.h"
#include "KEngine/Logging.h"

#include <algorithm>

namespace kconvert
{
    namespace fs = std::filesystem;

    namespace
    {
        // Gives the text behind the last dot of the last path part, without the dot and with its
        // case kept. For "models/crate.glb" the slash is at 6 and the dot at 12, so the result is
        // "glb".
        std::string Extension(const std::string& assetPath)
        {
            const size_t slash = assetPath.rfind('/');
            const size_t dot = assetPath.rfind('.');
            // A dot in a folder name is no extension: in "pack.v2/readme" the dot at 4 lies before
            // the slash at 7, and the result is empty.
            if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
                return {};
            return assetPath.substr(dot + 1);
        }

        bool IsShaderAssetPath(const std::string& assetPath)
        {
            return Extension(assetPath) == "asset";
        }

        bool IsSoundPath(const std::string& assetPath)
        {
            return Extension(assetPath) == "wav";
        }

        bool IsModelPath(const std::string& assetPath)
        {
            return Extension(assetPath) == "glb";
        }

        // The suffix is appended, not exchanged, so "wall.png" and "wall.tga" in one folder keep
        // separate option files.
        std::string OptionFilePath(const std::string& assetPath)
        {
            return assetPath + ".meta";
        }

        bool ReadText(const fs::path& path, std::string& text)
        {
            std::string reason;
            return ReadWholeFile(path, text, reason) == FileReadResult::Read;
        }

        bool IsRegularFile(const fs::path& path)
        {
            std::error_code ec;
            return fs::is_regular_file(path, ec);
        }

        bool Compress(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out, std::string& error)
        {
            // The buffer gets a copy because compression replaces its content in place; the
            // caller's bytes stay as they were, and out is set only on success.
            BinaryBuffer buffer(ke::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size()));
            if (!Compression::Compress(buffer))
            {
                error = "the converted data does not compress";
                return false;
            }
            out.assign(buffer.GetData().begin(), buffer.GetData().end());
            return true;
        }

        // A texture cache entry: the DDS in the LZ4 envelope and its record.
        bool AddTextureEntry(CacheFolder& folder, const std::string& sublocation, const std::vector<uint8_t>& dds,
                             const TextureLibraryMeta& meta, std::string& error)
        {
            std::vector<uint8_t> compressed;
            if (!Compress(dds, compressed, error))
                return false;
            // The sublocation is put straight in front of the file name with no separator added,
            // so it is either empty or has to end in its own slash.
            folder.Add(sublocation + "texture", std::move(compressed));
            folder.Add(sublocation + "meta", WriteMetaYaml(meta));
            return true;
        }

        // Expects a path relative to the walked root; a dot folder above the root would otherwise
        // hide the whole tree. One dotted part is enough, so "a/.git/b.png" is hidden as well.
        bool IsHidden(const fs::path& relative)
        {
            for (const fs::path& part : relative)
                if (!part.empty() && part.native()[0] == '.')
                    return true;
            return false;
        }
    }

    bool AssetConverter::IsConvertible(const std::string& assetPath)
    {
        // The comparison is case-sensitive: "wall.PNG" is not taken as a texture.
        const std::string extension = Extension(assetPath);
        return extension == "glb" || extension == "png" || extension == "tga" || extension == "dds" ||
               extension == "asset" || extension == "wav" || IsScriptPath(assetPath);
    }

    bool AssetConverter::ListAssets(std::vector<std::string>& assets) const
    {
        fs::path cacheInsideAssets;
        std::string error;
        // Only the cache's place inside the assets matters here. The path stays empty when the
        // check fails or the cache lies elsewhere, and then no folder is skipped; Run has already
        // refused folders that fail.
        CheckCacheRoot(m_options.assetsRoot, m_options.cacheRoot, cacheInsideAssets, error);
        return ListConvertible(m_options.assetsRoot, cacheInsideAssets, assets);
    }

    bool AssetConverter::ListConvertible(const fs::path& root, const fs::path& skipped, std::vector<std::string>& assets)
    {
        assets.clear();
        std::error_code ec;
        // The error_code forms keep the walk from throwing. An error ends the loop, and what was
        // found up to then stays in the list although the result is false.
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
        for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec))
        {
            const fs::path relative = it->path().lexically_relative(root);
            std::error_code statusError;
            const bool isDirectory = it->is_directory(statusError);
            if (IsHidden(relative) || (!skipped.empty() && relative == skipped))
            {
                // Skipping the entry alone would still walk into its children. Those of the cache
                // folder do not equal the skipped path themselves, so they would be listed as
                // sources.
                if (isDirectory)
                    it.disable_recursion_pending();
                continue;
            }
            // What is neither a folder nor readable is listed too: its conversion says why it fails.
            const std::string assetPath = relative.generic_string();
            if (!isDirectory && IsConvertible(assetPath))
                assets.push_back(assetPath);
        }
        // Directory order is unspecified; sorting gives the same conversion and log order on each
        // run.
        std::sort(assets.begin(), assets.end());
        if (!ec)
            return true;
        Log(LogLevel::Error, "Failed to list the assets in '%s': %s", root.c_str(), ec.message().c_str());
        return false;
    }

    bool AssetConverter::CheckFolders() const
    {
        std::error_code ec;
        // A missing path and a path to a plain file both end here, since either gives false.
        if (!fs::is_directory(m_options.assetsRoot, ec))
        {
            Log(LogLevel::Error, "The asset folder '%s' does not exist", m_options.assetsRoot.c_str());
            return false;
        }
        std::string error;
        fs::path cacheInsideAssets;
        if (!CheckCacheRoot(m_options.assetsRoot, m_options.cacheRoot, cacheInsideAssets, error))
        {
            Log(LogLevel::Error, "Refusing to convert: %s", error.c_str());
            return false;
        }
        // There is nothing to search when the cache lies outside the assets or has not been
        // created yet.
        if (cacheInsideAssets.empty() || !fs::exists(m_options.cacheRoot, ec))
            return true;
        // Sources inside the cache folder would be skipped and could be replaced by entries.
        std::vector<std::string> sources;
        // Entry folders bear asset names such as "wall.png", but folders are not listed, so a
        // normal cache gives an empty list. A walk that fails refuses the conversion too, since
        // sources may have gone unseen; the message then shows "?" if none was found.
        if (!ListConvertible(m_options.cacheRoot, {}, sources) || !sources.empty())
        {
            Log(LogLevel::Error, "Refusing to convert: the cache folder '%s' inside the asset folder holds sources ('%s')",
                m_options.cacheRoot.c_str(), sources.empty() ? "?" : sources.front().c_str());
            return false;
        }
        return true;
    }

    // Times are compared for equality, not for newer, so putting back an older source also
    // triggers a conversion. An absent option file has the time 0, both in the record and here:
    // adding one later changes 0 to its time, deleting it changes the time back to 0, and either
    // makes the entry stale.
    bool AssetConverter::IsUpToDate(const std::string& assetPath, bool isModel) const
    {
        const uint64_t sourceTime = ModificationTime(SourcePath(assetPath));
        const uint64_t optionTime = ModificationTime(SourcePath(OptionFilePath(assetPath)));
        std::string text;
        // Without a readable record there is nothing to compare, so the asset counts as stale and
        // a first conversion needs no special case.
        if (!ReadText(CachePath(assetPath) / "meta", text))
            return false;
        if (isModel)
        {
            LibraryMeshMeta meta;
            // The record alone is not enough: the converted file must also be there, or an entry
            // that lost it would never be rebuilt.
            return ReadMetaYaml(text, meta) && meta.importerVersion == kMeshImporterVersion &&
                   meta.lastAssetChangeTime == sourceTime && meta.lastMetaChangeTime == optionTime &&
                   IsRegularFile(CachePath(assetPath) / "MeshAsset");
        }
        TextureLibraryMeta meta;
        return ReadMetaYaml(text, meta) && meta.importerVersion == kTextureImporterVersion &&
               meta.changeDate == sourceTime && meta.metaChangeDate == optionTime &&
               IsRegularFile(CachePath(assetPath) / "texture");
    }

    ConvertResult AssetConverter::ConvertAsset(const std::string& assetPath)
    {
        // The folder check belongs here and in Run rather than in ConvertListed, so that a full
        // run walks the cache folder once and not once per asset.
        return CheckFolders() ? ConvertListed(assetPath) : ConvertResult::Failed;
    }

    // Expects that the folders have been checked. Shaders, sounds and scripts must branch off
    // before the test below, because IsUpToDate only knows the records of models and textures.
    ConvertResult AssetConverter::ConvertListed(const std::string& assetPath)
    {
        if (!IsConvertible(assetPath))
            return ConvertResult::NotConvertible;
        if (IsShaderAssetPath(assetPath))
            return ConvertShaderAsset(assetPath);
        if (IsSoundPath(assetPath))
            return CheckSound(assetPath);
        if (IsScriptPath(assetPath))
            return ScriptBytecodeConverter(m_options.assetsRoot, m_options.cacheRoot, m_options.force).Convert(assetPath);
        const bool isModel = IsModelPath(assetPath);
        if (!m_options.force && IsUpToDate(assetPath, isModel))
            return ConvertResult::UpToDate;
        std::string error;
        const bool converted = isModel ? ConvertModel(assetPath, error) : ConvertTexture(assetPath, error);
        if (!converted)
        {
            Log(LogLevel::Error, "Failed to convert '%s': %s", assetPath.c_str(), error.c_str());
            return ConvertResult::Failed;
        }
        Log(LogLevel::Log, "Converted '%s'", assetPath.c_str());
        return ConvertResult::Converted;
    }

    ConvertResult AssetConverter::ConvertShaderAsset(const std::string& assetPath)
    {
        std::string text, error;
        if (!ReadSource(assetPath, text, error))
        {
            Log(LogLevel::Error, "Failed to convert '%s': %s", assetPath.c_str(), error.c_str());
            return ConvertResult::Failed;
        }
        // An ".asset" file may hold other things than a shader; that is no failure, and it is
        // decided before the text is parsed.
        if (!HasShaderEntry(text))
            return ConvertResult::NotConvertible;
        const ShaderAssetConverter shaders(m_options.assetsRoot, m_options.cacheRoot);
        ShaderAssetSources sources;
        // A parse that fails and a conversion that fails both fall through to the one log call at
        // the end, with the reason in error.
        if (ReadShaderAsset(text, assetPath, sources, error))
        {
            // The defines are gathered before the up-to-date test because that test depends on
            // them as well as the conversion.
            const std::vector<shaderc::ShaderDefine> allDefines = shaders.AllDefines(sources);
            if (!m_options.force && shaders.IsUpToDate(assetPath, allDefines))
                return ConvertResult::UpToDate;
            if (shaders.Convert(assetPath, sources, allDefines, error))
            {
                Log(LogLevel::Log, "Converted '%s'", assetPath.c_str());
                return ConvertResult::Converted;
            }
        }
        Log(LogLevel::Error, "Failed to convert '%s': %s", assetPath.c_str(), error.c_str());
        return ConvertResult::Failed;
    }

    ConvertResult AssetConverter::CheckSound(const std::string& assetPath) const
    {
        std::vector<uint8_t> source;
        std::string error;
        // NotConvertible is the good outcome here. No record is kept for a sound, so it is read
        // and checked again on each run, with or without force.
        if (ReadSource(assetPath, source, error) && CheckWavSource(source, error))
            return ConvertResult::NotConvertible;
        Log(LogLevel::Error, "Failed to convert '%s': %s", assetPath.c_str(), error.c_str());
        return ConvertResult::Failed;
    }

    ConvertSummary AssetConverter::Run()
    {
        ConvertSummary summary;
        std::vector<std::string> assets;
        if (!CheckFolders())
        {
            // Refused folders count as one failure, so the summary cannot look like a run that had
            // nothing to do.
            ++summary.failed;
            return summary;
        }
        // A walk that ended early adds one failure, but the assets found before the error are
        // still converted.
        if (!ListAssets(assets))
            ++summary.failed;
        for (const std::string& assetPath : assets)
        {
            switch (ConvertListed(assetPath))
            {
            case ConvertResult::Converted: ++summary.converted; break;
            case ConvertResult::UpToDate: ++summary.upToDate; break;
            case ConvertResult::Failed: ++summary.failed; break;
            // Counted nowhere: one converted model, one unchanged texture and one playable sound
            // give 1 converted, 1 up to date, 0 failed.
            case ConvertResult::NotConvertible: break;
            }
        }
        Log(LogLevel::Log, "kelmir-convert: %d converted, %d up to date, %d failed", summary.converted,
            summary.upToDate, summary.failed);
        return summary;
    }

    // Buffer is a byte vector or a string; its type picks the matching ReadWholeFile overload.
    // Both instances are used only in this file, which is why the template can be defined here.
    template<typename Buffer>
    bool AssetConverter::ReadSource(const std::string& assetPath, Buffer& bytes, std::string& error) const
    {
        std::string reason;
        switch (ReadWholeFile(SourcePath(assetPath), bytes, reason))
        {
        case FileReadResult::Read: return true;
        case FileReadResult::Missing: error = "the file does not exist"; return false;
        case FileReadResult::Failed: error = "the file cannot be read: " + reason; return false;
        }
        return false;
    }

    bool AssetConverter::ReadOptionFile(const std::string& assetPath, std::string& text, std::string& error) const
    {
        std::string reason;
        switch (ReadWholeFile(SourcePath(OptionFilePath(assetPath)), text, reason))
        {
        case FileReadResult::Read: return true;
        // Clearing the text makes an absent option file look like an empty one; the callers skip
        // parsing for both and keep the default options.
        case FileReadResult::Missing: text.clear(); return true;
        case FileReadResult::Failed: error = OptionFilePath(assetPath) + ": cannot be read: " + reason; return false;
        }
        return false;
    }

    bool AssetConverter::ConvertTexture(const std::string& assetPath, std::string& error) const
    {
        TextureLibraryMeta record;
        // The times are taken before the files are read. If a source is edited in a later second
        // during the conversion, the record holds the older time and the next run converts again;
        // times taken afterwards would mark the old content as current.
        record.changeDate = ModificationTime(SourcePath(assetPath));
        record.metaChangeDate = ModificationTime(SourcePath(OptionFilePath(assetPath)));
        std::vector<uint8_t> source;
        if (!ReadSource(assetPath, source, error))
            return false;
        std::string options;
        // Read for DDS sources too, so an unreadable option file fails them as well, although its
        // content is not used for them.
        if (!ReadOptionFile(assetPath, options, error))
            return false;

        std::vector<uint8_t> dds;
        if (Extension(assetPath) == "dds")
        {
            // DDS sources are taken as they are, once their header checks out.
            DdsImage image;
            // The parsed image is not used further; the call serves as the check, and the source
            // bytes are moved on only after it.
            if (!ParseDds(source.data(), source.size(), image, error))
                return false;
            dds = std::move(source);
        }
        else
        {
            TextureMeta meta;
            if (!options.empty() && !ReadTextureOptionFile(options, OptionFilePath(assetPath), meta, error))
            {
                error = OptionFilePath(assetPath) + ": " + error;
                return false;
            }
            RgbaImage image;
            if (!DecodeImage(source.data(), source.size(), image, error) || !EncodeTexture(image, meta, dds, error))
                return false;
        }
        CacheFolder folder;
        // The empty sublocation puts "texture" and "meta" directly into the entry's folder, where
        // IsUpToDate looks for them. Nothing reaches the disk before Commit.
        return AddTextureEntry(folder, "", dds, record, error) && folder.Commit(CachePath(assetPath), error);
    }

    bool AssetConverter::ConvertModel(const std::string& assetPath, std::string& error) const
    {
        LibraryMeshMeta record;
        // Taken before reading, for the same reason as in ConvertTexture.
        record.lastAssetChangeTime = ModificationTime(SourcePath(assetPath));
        record.lastMetaChangeTime = ModificationTime(SourcePath(OptionFilePath(assetPath)));
        std::vector<uint8_t> source;
        std::string options;
        if (!ReadSource(assetPath, source, error) || !ReadOptionFile(assetPath, options, error))
            return false;
        ConvertedModel model;
        std::vector<uint8_t> meshAsset;
        if (!ConvertGlb(source.data(), source.size(), model, error))
            return false;
        // The option sets a flag inside the model's content, so it must be read after ConvertGlb
        // has filled the model and before WriteMeshAssetFile turns it into bytes.
        if (!options.empty() &&
            !ReadModelOptionFile(options, OptionFilePath(assetPath), model.content.precalculatePhysics, error))
        {
            error = OptionFilePath(assetPath) + ": " + error;
            return false;
        }
        if (!WriteMeshAssetFile(model.content, meshAsset, error))
            return false;
        // Warnings are logged only once the mesh file has been built; a conversion that failed
        // earlier reports just its error.
        for (const std::string& warning : model.warnings)
            Log(LogLevel::Warning, "'%s': %s", assetPath.c_str(), warning.c_str());

        CacheFolder folder;
        folder.Add("MeshAsset", std::move(meshAsset));
        TextureLibraryMeta textureRecord;
        // Embedded textures have no source file of their own, so their records carry the times of
        // the model and its option file.
        textureRecord.changeDate = record.lastAssetChangeTime;
        textureRecord.metaChangeDate = record.lastMetaChangeTime;
        for (const EmbeddedTexture& texture : model.textures)
        {
            if (!AddTextureEntry(folder, EmbeddedTextureId(texture.name, ""), texture.dds, textureRecord, error))
                return false;
            // The list names the texture file itself, while the call above passes the same id
            // without its last part as a prefix for two files.
            record.listOfTextures.push_back(EmbeddedTextureId(texture.name, "texture"));
        }
        for (const MeshRecord& mesh : model.content.meshes)
            record.listOfMeshes.push_back(mesh.name);
        for (const AnimationRecord& animation : model.content.animations)
            record.listOfAnimations.push_back(animation.name);
        for (const MaterialRecord& material : model.content.materials)
            record.listOfMaterials.push_back(material.name);
        // The record is turned into text last, because the lists filled above are part of it.
        folder.Add("meta", WriteMetaYaml(record));
        return folder.Commit(CachePath(assetPath), error);
    }
}
