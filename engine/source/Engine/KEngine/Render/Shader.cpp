/*
 * Turns a shader document into a kgfx program and keeps the process-wide list of global defines.
 * Deserialize reads the fields, drops the old GPU objects, derives the flags, resolves the two
 * source references to file paths and asks BasicShaderAssetImporter::LoadShader for the bytes of
 * each target renderer type. The pair that belongs to the running renderer becomes the program.
 * LoadShader reads the global list through GetGlobalDefines on each call, so a define has to be
 * added before the shaders that need it are read.
 */
#include "KEngine/Render/Shader.h"

#include <string.h>
#include "KEngine/Resources/AssetDatabase.h"
#include "KEngine/FunctionAttributes/FunctionAttributes.h"
#include "KEngine/Logging.h"
#include "KEngine/Render/ShaderImporter.h"
#include "KEngine/SerializationContext.h"
#include "KEngine/SimpleFieldAttributes.h"

namespace
{
    // Names stay unique because AddGlobalDefine, the one place that inserts, overwrites an entry
    // of the same name.
    ke::vector<ShaderDefine> g_globalShaderDefines;

    bool StartsWith(const ke::string_view& text, const char* prefix)
    {
        // The length is compared first so that memcmp never reads past a shorter view, which need
        // not end in a NUL.
        const size_t length = strlen(prefix);
        return text.size() >= length && memcmp(text.data(), prefix, length) == 0;
    }

    // Byte for byte, so a name with an embedded NUL never matches.
    bool NameIs(const ke::string& name, const ke::string_view& expected)
    {
        return ke::string_view(name.c_str(), name.size()) == expected;
    }

    // One source of the shader: the reference as written ("path$id") and its file's system path.
    struct SourceLocation
    {
        ke::string reference;
        ke::string systemPath;
    };

    // Both strings stay empty when the key is absent. A reference without an asset path keeps its
    // text but gets no system path, which is why the caller tests systemPath.
    SourceLocation LocateSource(const SerializationContext& context, const char* key, AssetDatabase& database)
    {
        SourceLocation location;
        const SerializationContext child = context.Child(key);
        if (!child.IsDefined())
            return location;
        child >> location.reference;
        const AssetDatabase::PathDescriptor path(ke::string_view(location.reference.c_str(), location.reference.size()));
        if (!path.GetAssetPath().empty())
            location.systemPath = database.AssetFilePathToSystemPath(path.GetAssetPath());
        return location;
    }

    // Deserialize does not look at LoadShader's return value, so an empty buffer is what marks a
    // missing binary, and it becomes an invalid handle here. The bytes are copied, so the caller's
    // vector may go away afterwards.
    kgfx::ShaderHandle CreateShaderObject(const ke::vector<unsigned char>& bytes)
    {
        if (bytes.empty())
            return kgfx::invalidHandle<kgfx::ShaderHandle>();
        return kgfx::createShader(kgfx::copy(bytes.data(), uint32_t(bytes.size())));
    }

    // The layer tears its objects down itself at shutdown; afterwards handles are only forgotten.
    bool IsGraphicsLayerRunning()
    {
        return kgfx::getCaps() != nullptr;
    }

    // Follows each failure message, whose text names no shader.
    void LogNotBuilt(const AssetDatabase_BinaryImporterHandle& handle)
    {
        BasicShaderAssetImporter::LogShaderAssetError("Shader '%s' was not built", handle);
    }

    // Takes the handle by reference and always leaves it invalid, so calling it twice on the same
    // handle destroys the object once.
    template <typename Handle>
    void DestroyIfValid(Handle& handle)
    {
        if (kgfx::isValid(handle) && IsGraphicsLayerRunning())
            kgfx::destroy(handle);
        handle = kgfx::invalidHandle<Handle>();
    }
}

ReflectedTypeBase* ShaderDefine::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<ShaderDefine>(staticType, "ShaderDefine", [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "name", &ShaderDefine::name);
        ReflectUtils::AddVar(t, "intValue", &ShaderDefine::intValue);
    });
}

ReflectedTypeBase* VertexShader::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<VertexShader>(staticType, "VertexShader", [](ReflectedTypeBase*) {});
}

ReflectedTypeBase* PixelShader::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<PixelShader>(staticType, "PixelShader", [](ReflectedTypeBase*) {});
}

ReflectedTypeBase* ShaderInclude::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<ShaderInclude>(staticType, "ShaderInclude", [](ReflectedTypeBase*) {});
}

// The program, its two shader handles and the three derived flags are left out of reflection, so
// they are not saved and Deserialize has to rebuild them.
ReflectedTypeBase* Shader::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Shader>(staticType, "Shader", [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "depthOnlyShader", &Shader::depthOnlyShader);
        ReflectUtils::AddVar(t, "fs", &Shader::fs).AddAttribute<DependOnObjectFieldAttribute>();
        ReflectUtils::AddVar(t, "vs", &Shader::vs).AddAttribute<DependOnObjectFieldAttribute>();
        ReflectUtils::AddVar(t, "isAlphaBlending", &Shader::isAlphaBlending);
        ReflectUtils::AddVar(t, "disableCulling", &Shader::disableCulling);
        ReflectUtils::AddVar(t, "defaultParameters", &Shader::defaultParameters);
        ReflectUtils::AddVar(t, "defines", &Shader::defines);
        ReflectUtils::AddMethod(t, GenerateMethodBinding("OpenInVsCode", types<void, Shader>{}, &Shader::OpenInVsCode))
            .AddAttribute<EditorButtonAttribute>(ke::string(""));
    });
}

static TypeRegistrator shaderDefineRegistrator(ShaderDefine::TypeOf());
static TypeRegistrator shaderIncludeRegistrator(ShaderInclude::TypeOf());
static TypeRegistrator vertexShaderRegistrator(VertexShader::TypeOf());
static TypeRegistrator pixelShaderRegistrator(PixelShader::TypeOf());
static TypeRegistrator shaderRegistrator(Shader::TypeOf());

Shader::~Shader()
{
    ReleaseGpuObjects();
}

// The program goes first because it refers to the two shaders, which are then destroyed
// separately. Used by the destructor and by each new read.
void Shader::ReleaseGpuObjects()
{
    DestroyIfValid(program);
    DestroyIfValid(fsHandle);
    DestroyIfValid(vsHandle);
}

// The flags are cleared first because the same object can be read again with other defines. Only
// the shader's own defines count here, not the global ones. INSTANCED_COLOR does not imply
// INSTANCED: each flag needs its own define.
void Shader::UpdateFlagsFromDefines()
{
    isDebugShader = false;
    isInstanced = false;
    hasInstancedColor = false;
    for (const ShaderDefine& define : defines)
    {
        // Duplicates are combined with "or": INSTANCED=0 followed by INSTANCED=1 leaves
        // isInstanced true, in either order.
        const bool isSet = define.intValue != 0;
        if (NameIs(define.name, "INSTANCED_COLOR"))
            hasInstancedColor |= isSet;
        else if (NameIs(define.name, "INSTANCED"))
            isInstanced |= isSet;
        else if (NameIs(define.name, "DEBUG_SHADER"))
            isDebugShader |= isSet;
    }
}

void Shader::Serialize(SerializationContext& context) const
{
    GetType()->SerializeFields(context, this);
}

// The old GPU objects are released before any check, so each early return leaves the shader
// without a program rather than with one that no longer fits its fields.
void Shader::Deserialize(const SerializationContext& context)
{
    GetType()->DeserializeFields(context, this);
    ReleaseGpuObjects();
    if (context.IsResetting())
        return;
    // Needs the defines just read, and runs before the graphics check so that the flags are right
    // even when no program can be built yet.
    UpdateFlagsFromDefines();
    // Before the layer starts nothing can be built; the render system reads such shaders again
    // once it runs.
    if (!IsGraphicsLayerRunning())
        return;

    // Documents are read through the database's text handle, which names the shader's file.
    auto* handle = dynamic_cast<AssetDatabase_TextImporterHandle*>(context.databaseHandle);
    // The cast gives null both for a null handle and for a handle of another kind, so one test
    // covers both.
    if (!handle || !handle->database)
    {
        Log(LogLevel::Error, "no asset database to load shader binaries from");
        return;
    }
    const SourceLocation vertex = LocateSource(context, "vs", *handle->database);
    const SourceLocation fragment = LocateSource(context, "fs", *handle->database);
    if (vertex.systemPath.empty() || fragment.systemPath.empty())
    {
        Log(LogLevel::Error, "no shader");
        LogNotBuilt(*handle);
        return;
    }

    const kgfx::RendererType::Enum runningType = kgfx::getRendererType();
    // Binaries of every configured type are loaded and checked, so a bad one is logged even when
    // the running renderer does not need it; a failure skips just that type. A program is built
    // only if the running type is in this list.
    for (AssetDatabaseConfig::BgfxRendererTypeFwd typeValue : handle->database->config.targetRendererTypes)
    {
        const auto type = kgfx::RendererType::Enum(typeValue);
        ke::vector<unsigned char> fragmentBytes;
        ke::vector<unsigned char> vertexBytes;
        ke::vector<ke::string> dependsOn;
        // The two false arguments select the fragment stage and the non-debug binary, for example
        // "dx11_fragment"; the call below passes true first and gets "dx11_vertex".
        BasicShaderAssetImporter::LoadShader(ke::string_view(fragment.systemPath.c_str(), fragment.systemPath.size()), type,
                                             fragmentBytes, dependsOn, *handle, false, false, defines);
        BasicShaderAssetImporter::LoadShader(ke::string_view(vertex.systemPath.c_str(), vertex.systemPath.size()), type,
                                             vertexBytes, dependsOn, *handle, true, false, defines);

        kgfx::ShaderHandle newFragment = CreateShaderObject(fragmentBytes);
        if (!kgfx::isValid(newFragment))
        {
            Log(LogLevel::Error, "fs shader failed");
            LogNotBuilt(*handle);
            continue;
        }
        kgfx::ShaderHandle newVertex = CreateShaderObject(vertexBytes);
        if (!kgfx::isValid(newVertex))
        {
            Log(LogLevel::Error, "vs shader failed");
            LogNotBuilt(*handle);
            // The fragment shader already exists at this point and is not yet stored in a member,
            // so nothing else would free it.
            kgfx::destroy(newFragment);
            continue;
        }
        // Objects of other renderer types served only as a check of their binaries.
        if (type != runningType)
        {
            kgfx::destroy(newFragment);
            kgfx::destroy(newVertex);
            continue;
        }
        // Matters when the running type is listed twice: the second pair replaces the first, which
        // would otherwise leak.
        ReleaseGpuObjects();
        fsHandle = newFragment;
        vsHandle = newVertex;
        program = kgfx::createProgram(vsHandle, fsHandle, false);
        kgfx::setName(fsHandle, fragment.reference.c_str(), int32_t(fragment.reference.size()));
        kgfx::setName(vsHandle, vertex.reference.c_str(), int32_t(vertex.reference.size()));
        // If linking fails, the two shader handles stay set until the next release while
        // HasProgram reports false.
        if (kgfx::isValid(program))
        {
            const ke::string programName = FormatString("%s + %s", vertex.reference.c_str(), fragment.reference.c_str());
            kgfx::setName(program, programName.c_str(), int32_t(programName.size()));
        }
    }
}

// Besides reaching later LoadShader calls, a new or changed define makes the set differ from the
// one stored with a cached binary, which IsStale then reports as out of date.
void Shader::AddGlobalDefine(const ShaderDefine& define)
{
    for (ShaderDefine& existing : g_globalShaderDefines)
    {
        if (existing.name == define.name)
        {
            existing = define;
            return;
        }
    }
    g_globalShaderDefines.push_back(define);
}

void Shader::RemoveGlobalDefine(const ke::string_view& name)
{
    for (size_t i = 0; i < g_globalShaderDefines.size(); ++i)
    {
        if (NameIs(g_globalShaderDefines[i].name, name))
        {
            // Removing A from [A, B, C] leaves [C, B]. The lost order does no harm to the
            // staleness check, which compares defines as sets. For the last entry this is a
            // self-assignment before the pop.
            g_globalShaderDefines[i] = g_globalShaderDefines.back();
            g_globalShaderDefines.pop_back();
            return;
        }
    }
}

// Returns the live list, not a copy, so it must not be changed while a caller iterates over it.
const ke::vector<ShaderDefine>& Shader::GetGlobalDefines()
{
    return g_globalShaderDefines;
}

// "uparam_tint" passes, while an engine uniform such as "u_shParams" does not and so stays out of
// the material parameters.
bool Shader::IsPublicShaderUniformName(ke::string_view name)
{
    return StartsWith(name, uniformParameterPrefix) || StartsWith(name, samplerParameterPrefix);
}
