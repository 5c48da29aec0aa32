#pragma once
// The converted-data cache entries of one shader stage: the binary under
// "<backend>_<vertex|fragment>" and its "ShaderLibraryMeta" record under the
// same id with ".meta" appended, for the "glsl" and "noop" backends.

#include <cstdint>
#include <string>
#include <vector>

#include <kgfx/ShaderBinary.h>

#include "ShaderDefine.h"

namespace shaderc
{
    constexpr int kShaderImporterVersion = 10;

    struct AssetWithModificationDate
    {
        std::string assetPath;
        uint64_t modificationDate = 0;   // seconds since the Unix epoch
    };

    struct ShaderLibraryMeta
    {
        std::vector<AssetWithModificationDate> modificationDates;
        int importerVersion = kShaderImporterVersion;
        std::vector<ShaderDefine> defines;   // the complete list the binary was built with
    };

    // The record as a one-key YAML document ("ShaderLibraryMeta:").
    std::string shaderLibraryMetaYaml(const ShaderLibraryMeta& meta);

    // "glsl_vertex", "noop_fragment", ...
    std::string shaderCacheId(const char* backend, kgfx::ShaderStage stage);

    // Writes the binary and the record for both backends into folder (created
    // when missing). Each file is written beside its place and renamed over
    // it, so a failed write never leaves a truncated entry.
    bool writeShaderCacheEntries(const std::string& folder, kgfx::ShaderStage stage, const std::vector<uint8_t>& binary,
                                 const ShaderLibraryMeta& meta, std::string& error);
}
