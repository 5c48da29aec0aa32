#pragma once
// kelmir-convert's work: walks an asset tree and writes the converted-data
// cache of every model (".glb"), texture (".png", ".tga", ".dds") and script
// ("scripts/.../*.lua", ScriptBytecodeConverter.h) whose
// source, option file (the path with ".meta" appended) or importer version
// changed since its cache entry was written, and of every shader asset (a
// ".asset" file holding a Shader) whose sources, includes, defines or global
// defines changed. Each asset's entry lives in the folder
// <cache>/<asset path>/ and is replaced as a whole.
//
// A source that cannot be converted is logged with its path and skipped; its
// old cache entry, if any, stays untouched. Hidden files and folders (names
// starting with '.') are not converted.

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

        // Converts every convertible file of the tree, in path order.
        ConvertSummary Run();
        // assetPath: relative to the assets root, '/' separated.
        ConvertResult ConvertAsset(const std::string& assetPath);

        static bool IsConvertible(const std::string& assetPath);
        // The convertible files of the tree, sorted.
        std::vector<std::string> ListAssets() const;

    private:
        bool IsUpToDate(const std::string& assetPath, bool isModel) const;
        bool ReadSource(const std::string& assetPath, std::vector<uint8_t>& bytes, std::string& error) const;
        bool ConvertTexture(const std::string& assetPath, std::string& error) const;
        bool ConvertModel(const std::string& assetPath, std::string& error) const;
        // NotConvertible for a ".asset" file without a Shader object.
        ConvertResult ConvertShaderAsset(const std::string& assetPath);

        std::filesystem::path SourcePath(const std::string& assetPath) const { return m_options.assetsRoot / assetPath; }
        std::filesystem::path CachePath(const std::string& assetPath) const { return m_options.cacheRoot / assetPath; }

        ConvertOptions m_options;
    };
}
