/*
 * Turns the named values of a material and the defaults of its shader into a flat list of uniform
 * handles and values, and replays that list onto the rendering layer. BakeFrom walks the uniforms
 * of the shader's program and looks each name up in both parameter sets. After that, applying and
 * finding work by handle alone, without any string lookup. The list is a snapshot: a later change
 * of the parameters or the shader shows only after another BakeFrom. The TypeOf functions describe
 * the stored types to the reflection system and are run by the registrators during static
 * initialisation.
 */
#include "KEngine/Render/ShaderParameters.h"

#include <string.h>
#include "KEngine/Math/MathReflection.h"
#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/Render.h"
#include "KEngine/Render/Shader.h"
#include "KEngine/SimpleFieldAttributes.h"

namespace
{
    bool NameEquals(const ke::string& name, const ke::string_view& other)
    {
        return ke::string_view(name.c_str(), name.size()) == other;
    }

    // Linear search in list order. The result points into the vector, so it holds only until the
    // vector changes; the callers copy the value out at once.
    template <typename Property>
    const Property* FindFirst(const ke::vector<Property>& properties, const ke::string_view& name)
    {
        for (const Property& property : properties)
        {
            if (NameEquals(property.name, name))
                return &property;
        }
        return nullptr;
    }

    // The texture that samplers of a material fall back to last: the render system's black one.
    tinystl::shared_ptr<Texture> FallbackTexture()
    {
        // Without a render system or its default assets the result is an empty pointer, which
        // ApplyToBgfx later turns into an invalid texture handle.
        const Render* render = System<Render>::GetInternal();
        if (!render || !render->defaultAssets)
            return tinystl::shared_ptr<Texture>();
        return render->defaultAssets->blackTexture;
    }

    // Without caps the limit is 0, so BakeFrom bakes no sampler at all, while vec4 uniforms are
    // still baked.
    uint32_t MaxTextureSamplers()
    {
        const kgfx::Caps* caps = kgfx::getCaps();
        return caps ? caps->limits.maxTextureSamplers : 0;
    }

    // The fragment shader's uniforms, then the vertex shader's (a uniform of both appears twice).
    ke::vector<kgfx::UniformHandle> EnumerateUniforms(const Shader& shader)
    {
        // The counts are read first to size the list, then each shader fills its own part: with 3
        // fragment and 2 vertex uniforms, slots 0 to 2 and 3 to 4. Sampler stages follow from this
        // order, so swapping the two parts would renumber them.
        const uint16_t fragmentCount = kgfx::getShaderUniforms(shader.fsHandle);
        const uint16_t vertexCount = kgfx::getShaderUniforms(shader.vsHandle);
        ke::vector<kgfx::UniformHandle> uniforms;
        uniforms.resize(size_t(fragmentCount) + vertexCount, kgfx::invalidHandle<kgfx::UniformHandle>());
        if (fragmentCount > 0)
            kgfx::getShaderUniforms(shader.fsHandle, uniforms.data(), fragmentCount);
        if (vertexCount > 0)
            kgfx::getShaderUniforms(shader.vsHandle, uniforms.data() + fragmentCount, vertexCount);
        return uniforms;
    }

    ke::Vector4 ToVector(const Color& color)
    {
        return ke::Vector4(color.r, color.g, color.b, color.a);
    }
}

// The static pointer is constant-initialised, so it is already null when a registrator calls this
// during static initialisation. The other TypeOf functions here rely on the same.
ReflectedTypeBase* MaterialProperty_Color::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<MaterialProperty_Color>(staticType, "MaterialProperty_Color", [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "name", &MaterialProperty_Color::name);
        ReflectUtils::AddVar(t, "value", &MaterialProperty_Color::value);
    });
}

ReflectedTypeBase* MaterialProperty_Vector::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<MaterialProperty_Vector>(staticType, "MaterialProperty_Vector", [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "name", &MaterialProperty_Vector::name);
        ReflectUtils::AddVar(t, "value", &MaterialProperty_Vector::value);
    });
}

ReflectedTypeBase* MaterialProperty_Texture::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<MaterialProperty_Texture>(staticType, "MaterialProperty_Texture", [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "name", &MaterialProperty_Texture::name);
        ReflectUtils::AddVar(t, "value", &MaterialProperty_Texture::value);
    });
}

ReflectedTypeBase* ShaderParameters::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<ShaderParameters>(staticType, "ShaderParameters", [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "vectors", &ShaderParameters::vectors);
        ReflectUtils::AddVar(t, "colors", &ShaderParameters::colors);
        // Of the three lists only this one refers to other objects, and it alone carries the
        // attribute.
        ReflectUtils::AddVar(t, "textures", &ShaderParameters::textures).AddAttribute<DependOnObjectFieldAttribute>();
    });
}

static TypeRegistrator materialPropertyColorRegistrator(MaterialProperty_Color::TypeOf());
static TypeRegistrator materialPropertyVectorRegistrator(MaterialProperty_Vector::TypeOf());
static TypeRegistrator materialPropertyTextureRegistrator(MaterialProperty_Texture::TypeOf());
static TypeRegistrator shaderParametersRegistrator(ShaderParameters::TypeOf());

Color ShaderParameters::GetColor(ke::string_view name, Color defaultValue) const
{
    const MaterialProperty_Color* found = FindFirst(colors, name);
    return found ? found->value : defaultValue;
}

ke::Vector4 ShaderParameters::GetVector4(ke::string_view name, ke::Vector4 defaultValue) const
{
    const MaterialProperty_Vector* found = FindFirst(vectors, name);
    return found ? found->value : defaultValue;
}

tinystl::shared_ptr<Texture> ShaderParameters::GetTexture(ke::string_view name, tinystl::shared_ptr<Texture> defaultValue) const
{
    // FindFirst would stop at an entry with a null texture. This loop goes on, so a later entry of
    // the same name, or else the default, can still supply one.
    for (const MaterialProperty_Texture& property : textures)
    {
        if (property.value && NameEquals(property.name, name))
            return property.value;
    }
    return defaultValue;
}

void BakedShaderParameters::BakeFrom(const ShaderParameters& parameters, const Shader* shader)
{
    // Set before the shader check, so an unusable shader counts as baked too and the list stays
    // empty until the next BakeFrom.
    isBaked = true;
    params.clear();
    if (!shader || !kgfx::isValid(shader->fsHandle) || !kgfx::isValid(shader->vsHandle))
        return;

    const ShaderParameters& defaults = shader->defaultParameters;
    const tinystl::shared_ptr<Texture> fallback = FallbackTexture();
    const uint32_t maxSamplers = MaxTextureSamplers();
    int textureStage = 0;
    for (kgfx::UniformHandle handle : EnumerateUniforms(*shader))
    {
        kgfx::UniformInfo info;
        kgfx::getUniformInfo(handle, info);
        // Only a view of info's text, valid for this pass of the loop; the entries keep the handle
        // and not the name.
        const ke::string_view name(info.name, strlen(info.name));
        const bool isPublic = Shader::IsPublicShaderUniformName(name);
        if (info.type == kgfx::UniformType::Sampler)
        {
            if (isPublic && uint32_t(textureStage) < maxSamplers)
            {
                BakedShaderParameter entry;
                entry.uniformHandle = handle;
                entry.isTexture = true;
                entry.value.texture.texture = parameters.GetTexture(name, defaults.GetTexture(name, fallback));
                entry.value.texture.stage = textureStage;
                params.push_back(entry);
            }
            // Counted for skipped samplers as well. With a public, a non-public and another public
            // sampler in that order, the entries get stages 0 and 2.
            ++textureStage;
        }
        else if (isPublic && info.type == kgfx::UniformType::Vec4)
        {
            // The chain is built from the weakest value up, each result being the default of the
            // next lookup. With a material colour of (1, 0, 0, 1) and a shader default vector of
            // (0, 0, 0, 1), color is red, but shaderVector finds the default vector and the entry
            // gets (0, 0, 0, 1).
            const Color shaderColor = defaults.GetColor(name, Color(0.0f, 0.0f, 0.0f, 0.0f));
            const Color color = parameters.GetColor(name, shaderColor);
            const ke::Vector4 shaderVector = defaults.GetVector4(name, ToVector(color));
            BakedShaderParameter entry;
            entry.uniformHandle = handle;
            entry.isTexture = false;
            entry.value.vec = parameters.GetVector4(name, shaderVector);
            params.push_back(entry);
        }
    }
}

void BakedShaderParameters::ApplyToBgfx() const
{
    for (const BakedShaderParameter& entry : params)
    {
        if (entry.isTexture)
        {
            // A sampler without a texture is still set, with an invalid handle, so its stage does
            // not depend on an earlier setting. UINT32_MAX selects the sampler flags the texture
            // was created with.
            const kgfx::TextureHandle texture =
                entry.value.texture.texture ? entry.value.texture.texture->handle : kgfx::invalidHandle<kgfx::TextureHandle>();
            kgfx::setTexture(uint8_t(entry.value.texture.stage), entry.uniformHandle, texture, UINT32_MAX);
        }
        else
            kgfx::setUniform(entry.uniformHandle, &entry.value.vec, 1);
    }
}

// The pointer leads into params and is invalid after the next BakeFrom. For a uniform listed twice
// the first entry is returned.
const ke::Vector4* BakedShaderParameters::FindVector(kgfx::UniformHandle handle) const
{
    for (const BakedShaderParameter& entry : params)
    {
        if (!entry.isTexture && entry.uniformHandle.idx == handle.idx)
            return &entry.value.vec;
    }
    return nullptr;
}

// Also null for a sampler entry that was baked without a texture. The entry keeps the reference,
// so the caller does not own the result.
const Texture* BakedShaderParameters::FindTexture(kgfx::UniformHandle handle) const
{
    for (const BakedShaderParameter& entry : params)
    {
        if (entry.isTexture && entry.uniformHandle.idx == handle.idx)
            return entry.value.texture.texture.get();
    }
    return nullptr;
}
