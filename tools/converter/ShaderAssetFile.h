#pragma once
// What kelmir-convert reads to build a shader's cache entry: the "Shader"
// object of a ".asset" file (its "vs" and "fs" source references and its
// defines), the global defines the render settings switch on, and the
// "ShaderLibraryMeta" records of an existing entry.

#include "ShaderDefine.h"
#include "ShaderLibrary.h"

#include <string>
#include <string_view>
#include <vector>

namespace kconvert
{
    struct ShaderAssetSources
    {
        std::string vertexPath;     // asset path of the ".vs" source
        std::string fragmentPath;   // asset path of the ".fs" source
        std::vector<shaderc::ShaderDefine> defines;
    };

    // True when the text has a top-level "Shader" or "Shader$<id>" key; other
    // ".asset" files are no business of the converter.
    bool HasShaderEntry(std::string_view assetText);

    // Reads the file's only Shader object. False with the reason (naming the
    // file and the key) when the text does not parse, holds no or several
    // Shader objects, or a reference or define is malformed. A reference must
    // stay inside the asset tree and name a file of the right extension.
    bool ReadShaderAsset(std::string_view assetText, const std::string& fileName, ShaderAssetSources& out,
                         std::string& error);

    // The global defines the engine adds before it loads shaders, from the
    // text of "resources/settings.asset": "SSAO_DOWNSAMPLE" with the render
    // settings' ssaoDownsample, then "HARD_SHADOWS" = 1 when the shadow
    // settings ask for hard shadows. Missing objects or fields keep the
    // engine's defaults (0, no hard shadows); an empty text gives those too.
    std::vector<shaderc::ShaderDefine> GlobalShaderDefines(std::string_view settingsText);

    // False when the text does not parse or a field does not convert.
    bool ReadShaderLibraryMeta(std::string_view text, shaderc::ShaderLibraryMeta& out);

    // The order-free define comparison of a cached binary: equal counts, and
    // every define of each list equals the first same-named one of the other.
    bool SameDefineSets(const std::vector<shaderc::ShaderDefine>& a, const std::vector<shaderc::ShaderDefine>& b);
}
