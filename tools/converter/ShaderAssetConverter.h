#pragma once
// The cache entry of one shader asset (a ".asset" file holding a Shader):
// "glsl_vertex", "glsl_fragment", "noop_vertex" and "noop_fragment", each
// with its "ShaderLibraryMeta" record under the id plus ".meta", all in the
// folder <cache>/<asset path>/, which is replaced as a whole.
//
// Both stages are compiled with the shader's defines followed by the global
// ones. A record lists the shader asset, its stage source and every file that
// source includes, with their modification times; includes are looked up
// beside the including file, then from the asset root, and must stay inside
// the asset tree.

#include "ShaderAssetFile.h"
#include "ShaderCompiler.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kconvert
{
    class ShaderAssetConverter
    {
    public:
        ShaderAssetConverter(std::filesystem::path assetsRoot, std::filesystem::path cacheRoot)
            : m_assetsRoot(std::move(assetsRoot)), m_cacheRoot(std::move(cacheRoot)) {}

        // The shader's defines, then the global defines of the tree's render settings.
        std::vector<shaderc::ShaderDefine> AllDefines(const ShaderAssetSources& sources) const;

        // True when all four binaries and records exist, every record has the
        // importer version, the same define set, and unchanged file times.
        bool IsUpToDate(const std::string& assetPath, const std::vector<shaderc::ShaderDefine>& allDefines) const;

        // Compiles both stages and replaces the entry; false with "file:line:
        // reason" in error, the old entry untouched.
        bool Convert(const std::string& assetPath, const ShaderAssetSources& sources,
                     const std::vector<shaderc::ShaderDefine>& allDefines, std::string& error) const;

    private:
        bool CompileStage(const std::string& sourcePath, const std::vector<shaderc::ShaderDefine>& allDefines,
                          shaderc::CompiledShader& out, std::string& error) const;
        bool RecordFor(const std::string& assetPath, const shaderc::CompiledShader& stage,
                       const std::vector<shaderc::ShaderDefine>& allDefines, shaderc::ShaderLibraryMeta& out,
                       std::string& error) const;
        // The '/'-separated path of a file below the asset root; empty when it is outside.
        std::string AssetPathOf(const std::filesystem::path& file) const;

        std::filesystem::path m_assetsRoot;
        std::filesystem::path m_cacheRoot;
    };
}
