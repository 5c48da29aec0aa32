/*
 * Finds the cached binary for a shader stage and exposes shader source files as assets without
 * data. LoadShader merges in the global defines, builds the cache file id and, where conversion is
 * allowed, compares the stored meta with the current sources and defines. ChooseLoadPath turns the
 * outcome into one of three actions, of which only Read fills the buffer; the others log an error
 * and return false. On the asset side, GetListOfObjectInfos announces by file extension the object
 * that ImportAll later creates, so the two must agree.
 */
#include "KEngine/Render/ShaderImporter.h"

#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/Logging.h"
#include "KEngine/StringConversions.h"

using ke::string_conversions::ToKeView;

namespace
{
    // Later entries of the same name are ignored. The pointer leads into the given vector and is
    // valid only while that vector is unchanged.
    const ShaderDefine* FindFirstByName(const ke::vector<ShaderDefine>& defines, const ke::string& name)
    {
        for (const ShaderDefine& define : defines)
        {
            if (define.name == name)
                return &define;
        }
        return nullptr;
    }

    // Every define of `from` equals the first define of the same name in `in`.
    bool AllMatchFirstOfName(const ke::vector<ShaderDefine>& from, const ke::vector<ShaderDefine>& in)
    {
        for (const ShaderDefine& define : from)
        {
            const ShaderDefine* partner = FindFirstByName(in, define.name);
            if (!partner || *partner != define)
                return false;
        }
        return true;
    }

    // Order does not matter, but both directions are needed: [X=1, X=1] and [X=1, Y=1] have equal
    // sizes and the first matches into the second, yet Y has no partner on the way back.
    bool SameDefineSets(const ke::vector<ShaderDefine>& a, const ke::vector<ShaderDefine>& b)
    {
        return a.size() == b.size() && AllMatchFirstOfName(a, b) && AllMatchFirstOfName(b, a);
    }
}

ReflectedTypeBase* AssetWithModificationDate::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<AssetWithModificationDate>(staticType, "AssetWithModificationDate", [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "assetPath", &AssetWithModificationDate::assetPath);
        ReflectUtils::AddVar(t, "modificationDate", &AssetWithModificationDate::modificationDate);
    });
}

ReflectedTypeBase* ShaderLibraryMeta::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<ShaderLibraryMeta>(staticType, "ShaderLibraryMeta", [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "modificationDates", &ShaderLibraryMeta::modificationDates);
        ReflectUtils::AddVar(t, "importerVersion", &ShaderLibraryMeta::importerVersion);
        ReflectUtils::AddVar(t, "defines", &ShaderLibraryMeta::defines);
    });
}

static TypeRegistrator shaderLibraryMetaRegistrator(ShaderLibraryMeta::TypeOf());
static TypeRegistrator assetWithModificationDateRegistrator(AssetWithModificationDate::TypeOf());

ke::vector<ke::string> BasicShaderAssetImporter::GetListOfAcceptableFileExtentions() const
{
    ke::vector<ke::string> extensions;
    // Written without the dot, in the form the extension comparisons below expect.
    for (const char* extension : {"vs", "fs", "sh"})
        extensions.push_back(extension);
    return extensions;
}

// The type and the id given for an extension must equal those in ImportAll. Any other extension
// adds nothing.
void BasicShaderAssetImporter::GetListOfObjectInfos(ke::vector<ObjectInfo>& outObjectInfos,
                                                    const AssetDatabase_BinaryImporterHandle& handle)
{
    const ke::string_view extension = handle.GetFileExtension();
    if (extension == ke::string_view("vs"))
        outObjectInfos.push_back(ObjectInfo(VertexShader::TypeOf(), "shader"));
    else if (extension == ke::string_view("fs"))
        outObjectInfos.push_back(ObjectInfo(PixelShader::TypeOf(), "shader"));
    else if (extension == ke::string_view("sh"))
        outObjectInfos.push_back(ObjectInfo(ShaderInclude::TypeOf(), "shaderInclude"));
}

// The source text is not read here; the objects exist only to be referred to. The result is true
// even for an extension that matches none of the three.
bool BasicShaderAssetImporter::ImportAll(AssetDatabase_BinaryImporterHandle& handle)
{
    const ke::string_view extension = handle.GetFileExtension();
    if (extension == ke::string_view("vs"))
        handle.AddAssetNewToLoaded<VertexShader>("shader");
    else if (extension == ke::string_view("fs"))
        handle.AddAssetNewToLoaded<PixelShader>("shader");
    else if (extension == ke::string_view("sh"))
        handle.AddAssetNewToLoaded<ShaderInclude>("shaderInclude");
    return true;
}

// The format must hold exactly one %s, which receives the asset path. The path is copied into a
// string first because a view need not end in the NUL that %s relies on.
void BasicShaderAssetImporter::LogShaderAssetError(const char* format, const AssetDatabase_BinaryImporterHandle& handle)
{
    const ke::string_view path = handle.GetAssetFilePath();
    const ke::string text(path.data(), path.size());
    Log(LogLevel::Error, format, text.c_str());
}

// These names begin the cache file ids, so renaming one makes the binaries already stored under it
// impossible to find.
const char* BasicShaderAssetImporter::GetBackendName(kgfx::RendererType::Enum renderType)
{
    switch (renderType)
    {
    case kgfx::RendererType::Noop: return "noop";
    case kgfx::RendererType::Direct3D11: return "dx11";
    case kgfx::RendererType::Direct3D12: return "dx12";
    case kgfx::RendererType::Gnm: return "pssl";
    case kgfx::RendererType::Metal: return "metal";
    case kgfx::RendererType::Nvn: return "nvn";
    case kgfx::RendererType::OpenGLES: return "essl";
    case kgfx::RendererType::OpenGL: return "glsl";
    case kgfx::RendererType::Vulkan: return "spirv";
    default: return "???";
    }
}

// Direct3D 11 with a fragment shader and debug gives "dx11_fragment_debug"; Vulkan with a vertex
// shader gives "spirv_vertex". LoadShader appends ".meta" to the same id for the description of
// the binary.
ke::string BasicShaderAssetImporter::GetLibraryFileId(kgfx::RendererType::Enum renderType, bool isVertex, bool isDebug)
{
    ke::string id(GetBackendName(renderType));
    id.append(isVertex ? "_vertex" : "_fragment");
    if (isDebug)
        id.append("_debug");
    return id;
}

// Works on a copy, so the shader's own list is unchanged. Its defines come first and the global
// ones follow, without merging entries of the same name.
ke::vector<ShaderDefine> BasicShaderAssetImporter::GetAllDefines(const ke::vector<ShaderDefine>& defines)
{
    ke::vector<ShaderDefine> allDefines = defines;
    for (const ShaderDefine& define : Shader::GetGlobalDefines())
        allDefines.push_back(define);
    return allDefines;
}

// Forcing wins over everything: it converts if allowed and otherwise fails without trying the
// cache. Without forcing, only a stale binary with conversion allowed leads to Convert. Where
// conversion is not allowed, staleness has no effect and the cached binary is read as it is.
BasicShaderAssetImporter::LoadPath BasicShaderAssetImporter::ChooseLoadPath(bool conversionAllowed, bool forceReconvert, bool isStale)
{
    if (forceReconvert)
        return conversionAllowed ? LoadPath::Convert : LoadPath::PreviousConversionFailed;
    if (conversionAllowed && isStale)
        return LoadPath::Convert;
    return LoadPath::Read;
}

// Goes from cheap to costly: a missing meta or another importer version settles it at once, then
// the source times are compared, then the defines. Paths are added to outDependsOn along the way,
// so an early true leaves the list incomplete; LoadShader clears it in that case.
bool BasicShaderAssetImporter::IsStale(const ShaderLibraryMeta* meta, const ke::vector<ShaderDefine>& allDefines,
                                       const AssetDatabase_BinaryImporterHandle& databaseHandle, ke::vector<ke::string>& outDependsOn)
{
    if (!meta || meta->importerVersion != ShaderLibraryMeta::currentImporterVersion)
        return true;
    for (const AssetWithModificationDate& source : meta->modificationDates)
    {
        outDependsOn.push_back(source.assetPath);
        // Times are tested for being equal, not for being newer: with 100 stored, a file restored
        // with time 90 also counts as changed.
        const uint64_t currentTime = databaseHandle.GetLastModificationTime(ToKeView(source.assetPath));
        // A time of 0 means the file has no time to compare: not a reason to rebuild.
        if (currentTime != 0 && currentTime != source.modificationDate)
            return true;
    }
    // Reached only when no source has changed; catches a binary built with other defines, global
    // ones included.
    return !SameDefineSets(allDefines, meta->defines);
}

// Returns true only when the binary was read into the buffer.
bool BasicShaderAssetImporter::LoadShader(const ke::string_view& shaderSystemPath, kgfx::RendererType::Enum renderType,
                                          ke::vector<unsigned char>& buffer, ke::vector<ke::string>& outDependsOn,
                                          const AssetDatabase_BinaryImporterHandle& databaseHandle, bool isVertex, bool isDebug,
                                          const ke::vector<ShaderDefine>& defines)
{
    (void)shaderSystemPath;
    const bool conversionAllowed = databaseHandle.ConvertionAllowed();
    const bool forceReconvert = databaseHandle.GetDatabaseConfig().forceReconvert;
    const ke::vector<ShaderDefine> allDefines = GetAllDefines(defines);
    const ke::string id = GetLibraryFileId(renderType, isVertex, isDebug);

    bool isStale = false;
    // The meta is read only when staleness can affect the choice, since ChooseLoadPath ignores it
    // if reconversion is forced or conversion is not allowed. In those cases nothing is added to
    // outDependsOn.
    if (conversionAllowed && !forceReconvert)
    {
        ke::string metaId = id;
        metaId.append(".meta");
        ShaderLibraryMeta meta;
        const bool hasMeta = databaseHandle.ReadMeta(true, &meta, ShaderLibraryMeta::TypeOf(), ToKeView(metaId));
        // A meta that could not be read is passed as null, which IsStale treats as stale.
        isStale = IsStale(hasMeta ? &meta : nullptr, allDefines, databaseHandle, outDependsOn);
    }

    switch (ChooseLoadPath(conversionAllowed, forceReconvert, isStale))
    {
    case LoadPath::Convert:
        // There is no shader compiler in the engine (and it never writes into the cache): the
        // converter is expected to have built the binary.
        outDependsOn.clear();
        LogShaderAssetError("Failed to compile shader '%s'", databaseHandle);
        return false;
    case LoadPath::Read:
        // A failed read leaves the switch and ends in the shared error below.
        if (databaseHandle.ReadFromLibraryFile(ToKeView(id), buffer))
            return true;
        break;
    case LoadPath::PreviousConversionFailed:
        break;
    }
    // Reached after a failed read as well as after a forced reconversion that is not allowed, so
    // the message covers both.
    LogShaderAssetError("Failed to load shader '%s': previous conversion failed", databaseHandle);
    return false;
}

static BinaryAssetImporterRegistrator<BasicShaderAssetImporter> BinaryAssetImporterRegistrator_Shader(PixelShader::TypeOf());
