#pragma once
// The engine side of compiled shaders. The converter outside the engine
// compiles every shader asset per backend and stage into the cache folder of
// the shader's ".asset" file: binary id <backend>_<vertex|fragment>[_debug]
// (e.g. "glsl_fragment"), with a ShaderLibraryMeta record under id + ".meta".
// The engine only reads them: conversion is never allowed here.
//
// BasicShaderAssetImporter also imports ".vs", ".fs" and ".sh" files into
// their (empty) source objects.

#include <stdint.h>
#include <kgfx/Types.h>
#include "KEngine/Resources/AssetImporter.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/Render/Shader.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"
#include "KEngine/Types/Vector.h"

class AssetDatabase_BinaryImporterHandle;

// A source file a binary was built from and its modification time then.
struct AssetWithModificationDate
{
    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() const { return TypeOf(); }

    ke::string assetPath;
    uint64_t modificationDate = 0;
};

// The meta record of one cached binary.
class ShaderLibraryMeta : public Object
{
    KE_REFLECTED_OBJECT()

public:
    static constexpr int currentImporterVersion = 10;

    ke::vector<AssetWithModificationDate> modificationDates;
    int importerVersion = 0;
    // The complete define list the binary was compiled with.
    ke::vector<ShaderDefine> defines;
};

class BasicShaderAssetImporter : public AssetImporter
{
public:
    // "vs", "fs", "sh".
    ke::vector<ke::string> GetListOfAcceptableFileExtentions() const override;
    void GetListOfObjectInfos(ke::vector<ObjectInfo>& outObjectInfos, const AssetDatabase_BinaryImporterHandle& handle) override;
    // Creates the file's one source object; true also for an unknown extension.
    bool ImportAll(AssetDatabase_BinaryImporterHandle& handle) override;

    // Fills buffer with the cached binary of the handle's shader asset for the renderer type
    // and stage; false, with an Error naming the shader asset, when it cannot. shaderSystemPath
    // is the source's system path (used only by a conversion, which this engine never does).
    static bool LoadShader(const ke::string_view& shaderSystemPath, kgfx::RendererType::Enum renderType,
                           ke::vector<unsigned char>& buffer, ke::vector<ke::string>& outDependsOn,
                           const AssetDatabase_BinaryImporterHandle& databaseHandle, bool isVertex, bool isDebug,
                           const ke::vector<ShaderDefine>& defines);

    // Logs an Error from a format whose one %s is the handle's shader asset file path.
    static void LogShaderAssetError(const char* format, const AssetDatabase_BinaryImporterHandle& handle);
    // "noop", "dx11", "dx12", "pssl", "metal", "nvn", "essl", "glsl", "spirv"; "???" otherwise.
    static const char* GetBackendName(kgfx::RendererType::Enum renderType);
    // backend + "_vertex" / "_fragment" + "_debug" when isDebug.
    static ke::string GetLibraryFileId(kgfx::RendererType::Enum renderType, bool isVertex, bool isDebug);
    // The shader's defines followed by the global defines.
    static ke::vector<ShaderDefine> GetAllDefines(const ke::vector<ShaderDefine>& defines);
    enum class LoadPath
    {
        Convert,                   // the cached binary is to be rebuilt
        Read,                      // the cached binary is read as it is
        PreviousConversionFailed,  // forced re-conversion that cannot happen here
    };
    // The path LoadShader takes; isStale is consulted only with conversion allowed and not forced.
    static LoadPath ChooseLoadPath(bool conversionAllowed, bool forceReconvert, bool isStale);
    // Whether a cached binary must be rebuilt, by its meta record and the handle's file times;
    // appends the recorded source paths to outDependsOn up to the first changed one.
    // meta is null when the record could not be read.
    static bool IsStale(const ShaderLibraryMeta* meta, const ke::vector<ShaderDefine>& allDefines,
                        const AssetDatabase_BinaryImporterHandle& databaseHandle, ke::vector<ke::string>& outDependsOn);
};
