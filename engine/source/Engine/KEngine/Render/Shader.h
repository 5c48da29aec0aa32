#pragma once
// Shader assets: one kgfx program built from the converted vertex and fragment
// binaries of a shader's sources, plus the render-state switches and default
// material values that go with it. A shader is one fixed combination of
// sources and defines; variants are separate assets.
//
// Deserialize reads the fields, releases what a previous read built and loads
// the binaries of every target renderer type from the converted-data cache
// (BasicShaderAssetImporter::LoadShader); the program is created for the
// running renderer only. A shader has a usable program exactly when `program`
// is valid. Before the graphics layer runs nothing is loaded or built (and no
// error is logged): the render system reads such shaders again once it runs.
//
// The process-wide global defines are appended to every shader's defines when
// its binaries are loaded; changing them affects shaders read afterwards.
//
// Main thread only.

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include <kgfx/kgfx.h>
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/Render/ShaderParameters.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"
#include "KEngine/Types/Vector.h"

// A preprocessor symbol and its value.
struct ShaderDefine
{
    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() const { return TypeOf(); }

    ke::string name;
    int intValue = 0;

    bool operator==(const ShaderDefine& other) const { return intValue == other.intValue && name == other.name; }
    bool operator!=(const ShaderDefine& other) const { return !(*this == other); }
};

// Source objects of ".vs", ".fs" and ".sh" files: no data, they exist so that
// shaders can refer to their sources and depend on them.
class VertexShader : public Object
{
    KE_REFLECTED_OBJECT()
};

class PixelShader : public Object
{
    KE_REFLECTED_OBJECT()
};

class ShaderInclude : public Object
{
    KE_REFLECTED_OBJECT()
};

class Shader : public Object, public ISerializable
{
    KE_REFLECTED_OBJECT()

public:
    static constexpr const char* uniformParameterPrefix = "uparam_";
    static constexpr const char* samplerParameterPrefix = "sparam_";

    // Reflected, in this order.
    tinystl::shared_ptr<Shader> depthOnlyShader;
    tinystl::shared_ptr<PixelShader> fs;
    tinystl::shared_ptr<VertexShader> vs;
    bool isAlphaBlending = false;
    bool disableCulling = false;
    ShaderParameters defaultParameters;
    ke::vector<ShaderDefine> defines;

    // Built by Deserialize.
    kgfx::ProgramHandle program = kgfx::invalidHandle<kgfx::ProgramHandle>();
    kgfx::ShaderHandle vsHandle = kgfx::invalidHandle<kgfx::ShaderHandle>();
    kgfx::ShaderHandle fsHandle = kgfx::invalidHandle<kgfx::ShaderHandle>();
    // Derived from defines with a non-zero value: "DEBUG_SHADER", "INSTANCED", "INSTANCED_COLOR".
    bool isDebugShader = false;
    bool isInstanced = false;
    bool hasInstancedColor = false;

    Shader() = default;
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;
    ~Shader() override;

    void Deserialize(const SerializationContext& context) override;
    // The reflected fields only.
    void Serialize(SerializationContext& context) const override;

    // Editor button; does nothing here.
    void OpenInVsCode() {}

    bool HasProgram() const { return kgfx::isValid(program); }

    // Replaces the value of the entry with the define's name, or appends a copy.
    static void AddGlobalDefine(const ShaderDefine& define);
    // Removes the first entry of that name (the last entry takes its place); no-op when absent.
    static void RemoveGlobalDefine(const ke::string_view& name);
    static const ke::vector<ShaderDefine>& GetGlobalDefines();
    // Material uniforms: names starting with "uparam_" (vec4) or "sparam_" (sampler).
    static bool IsPublicShaderUniformName(ke::string_view name);

private:
    void ReleaseGpuObjects();
    void UpdateFlagsFromDefines();
};
