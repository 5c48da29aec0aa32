#pragma once
// kelmir-convert's work: walks an asset tree and writes the converted-data
// cache of every model (".glb"), texture (".png", ".tga", ".dds") and script
// ("scripts/.../*.lua", ScriptBytecodeConverter.h) whose
// source, option file (the path with ".meta" appended) or importer version
// changed since its cache entry was written, and of every shader asset (a
// ".asset" file holding a Shader) whose sources, includes, defines or global
// defines changed. Each asset's entry lives in the folder
// <cache>/<asset path>/ and is replaced as a whole. Sounds (".wav") have no
// entry: the engine reads them as they are, so they are only checked.
//
// A source that cannot be converted is logged with its path and skipped; its
// old cache entry, if any, stays untouched. Only regular files are read; an
// option file that exists but cannot be read or parsed fails its asset.
// Hidden files and folders (names starting with '.') are not converted.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kconvert
{
    struct ConvertOptions
    {
        std::filesystem::path assetsRoot;
        std::filesystem::path cacheRoot;
        bool force = false;  // convert even when the entry is up to date
    };

    struct ConvertSummary
    {
        int converted = 0;
        int upToDate = 0;
        int failed = 0;
    };

    enum class ConvertResult { Converted, UpToDate, Failed, NotConvertible };

    class AssetConverter
    {
    public:
        explicit AssetConverter(ConvertOptions options) : m_options(std::move(options)) {}

        // Converts every convertible file of the tree, in path order. Nothing
        // is written when the folders fail CheckCacheRoot or the cache folder
        // inside the asset folder holds sources.
        ConvertSummary Run();
        // assetPath: relative to the assets root, '/' separated. Checks the folders as Run does.
        ConvertResult ConvertAsset(const std::string& assetPath);

        static bool IsConvertible(const std::string& assetPath);
        // The convertible files of the tree that are no folders, sorted; the
        // cache folder is left out. False when the walk ended early.
        bool ListAssets(std::vector<std::string>& assets) const;

    private:
        // The convertible files below root but those in its subfolder skipped.
        static bool ListConvertible(const std::filesystem::path& root, const std::filesystem::path& skipped,
                                    std::vector<std::string>& assets);
        bool CheckFolders() const;
        ConvertResult ConvertListed(const std::string& assetPath);
        bool IsUpToDate(const std::string& assetPath, bool isModel) const;
        template<typename Buffer>
        bool ReadSource(const std::string& assetPath, Buffer& bytes, std::string& error) const;
        // An absent option file gives an empty text; one that cannot be read is an error.
        bool ReadOptionFile(const std::string& assetPath, std::string& text, std::string& error) const;
        bool ConvertTexture(const std::string& assetPath, std::string& error) const;
        bool ConvertModel(const std::string& assetPath, std::string& error) const;
        // NotConvertible (nothing to write) when the engine can play the sound, Failed (logged)
        // otherwise.
        ConvertResult CheckSound(const std::string& assetPath) const;
        // NotConvertible for a ".asset" file without a Shader object.
        ConvertResult ConvertShaderAsset(const std::string& assetPath);

        std::filesystem::path SourcePath(const std::string& assetPath) const { return m_options.assetsRoot / assetPath; }
        std::filesystem::path CachePath(const std::string& assetPath) const { return m_options.cacheRoot / assetPath; }

        ConvertOptions m_options;
    };
}
