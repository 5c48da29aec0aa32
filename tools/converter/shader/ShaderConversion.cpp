/*
 * Compiles a vertex and a fragment source with one shared set of options and writes the cache
 * entries of both. The first loop fills stages[] and checks each result. The second serialises a
 * stage, builds its record from the files the compiler read and writes the two together, so no
 * entry is written before both stages have passed.
 */
#include "ShaderConversion.h"

#include "KEngine/Logging.h"

namespace shaderc
{
    namespace
    {
        ShaderLibraryMeta metaFor(const CompiledShader& shader, const std::vector<ShaderDefine>& defines,
                                  const AssetFileResolver& resolve)
        {
            ShaderLibraryMeta meta;
            meta.defines = defines;
            for (const std::string& file : shader.sourceFiles)
            {
                // A file the resolver rejects is left out, and the rest keep the compiler's order.
                // A new date is needed each round because its contents are moved away.
                AssetWithModificationDate date;
                if (resolve(file, date))
                    meta.modificationDates.push_back(std::move(date));
            }
            return meta;
        }
    }

    bool convertShaderAsset(const ShaderAssetConversion& conversion, const AssetFileResolver& resolve, std::string& error)
    {
        ShaderCompileOptions options = conversion.options;
        CompiledShader stages[2];
        const std::string* sources[2] = {&conversion.vertexSource, &conversion.fragmentSource};
        const kgfx::ShaderStage expected[2] = {kgfx::ShaderStage::Vertex, kgfx::ShaderStage::Fragment};
        for (int i = 0; i < 2; ++i)
        {
            options.sourcePath = *sources[i];
            if (!compileShader(options, stages[i], error))
                return false;
            if (stages[i].binary.stage != expected[i])
            {
                error = *sources[i] + ": expected a " + (i == 0 ? ".vs" : ".fs") + " file for this stage";
                Log(LogLevel::Error, "%s", error.c_str());
                return false;
            }
        }
        for (const CompiledShader& stage : stages)
        {
            const std::vector<uint8_t> bytes = kgfx::writeShaderBinary(stage.binary);
            const ShaderLibraryMeta meta = metaFor(stage, options.defines, resolve);
            // writeShaderCacheEntries logs its own failures, so this one is not logged again.
            if (!writeShaderCacheEntries(conversion.libraryFolder, stage.binary.stage, bytes, meta, error))
                return false;
        }
        return true;
    }
}
