#pragma once
// One shader asset into its cache entries: both stages compiled with the
// same options, then "glsl_*" and "noop_*" binaries with their
// "ShaderLibraryMeta" records written into the asset's library folder.

#include <functional>
#include <string>

#include "ShaderCompiler.h"
#include "ShaderLibrary.h"

namespace shaderc
{
    // Gives the asset path and modification time of a file the compiler read;
    // false leaves the file out of the record (it is not in the asset tree).
    using AssetFileResolver = std::function<bool(const std::string& systemPath, AssetWithModificationDate& out)>;

    struct ShaderAssetConversion
    {
        std::string vertexSource;     // system path of the ".vs" file
        std::string fragmentSource;   // system path of the ".fs" file
        std::string libraryFolder;    // "library/" + the shader's asset path, as a system path
        ShaderCompileOptions options; // name, include folders, the full define list, validation; sourcePath is set per stage
    };

    // Writes nothing unless both stages compile, so a failed conversion keeps
    // the previous entries. False with the reason in error (also logged).
    bool convertShaderAsset(const ShaderAssetConversion& conversion, const AssetFileResolver& resolve, std::string& error);
}
