/*
 * Keeps a material's editable uniform values and the baked copy of them in step. The setters
 * change the values and, like the load callback, just mark the copy stale. The cost of baking
 * falls on the next GetBakedParameters call, so several changes in a row are baked once.
 */
#include "KEngine/Render/Material.h"

#include "KEngine/SimpleFieldAttributes.h"

namespace
{
    // Linear search by name: when a name occurs twice, the first entry changes and the later one
    // keeps its value.
    template <typename Property, typename Value>
    void SetFirstOrAppend(ke::vector<Property>& properties, const ke::string_view& name, const Value& value)
    {
        for (Property& property : properties)
        {
            if (ke::string_view(property.name.c_str(), property.name.size()) == name)
            {
                property.value = value;
                return;
            }
        }
        Property added;
        added.name = ke::string(name.data(), name.size());
        added.value = value;
        properties.push_back(added);
    }
}

ReflectedTypeBase* Material::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<Material>(staticType, "Material", [](ReflectedTypeBase* t) {
        ReflectUtils::AddVar(t, "params", &Material::params);
        ReflectUtils::AddVar(t, "shader", &Material::shader).AddAttribute<DependOnObjectFieldAttribute>();
    });
}

static TypeRegistrator materialRegistrator(Material::TypeOf());

void Material::SetColor(const ke::string_view& uniformName, const Color& color)
{
    backedParams.isBaked = false;
    SetFirstOrAppend(params.colors, uniformName, color);
}

void Material::SetTexture(const ke::string_view& uniformName, const tinystl::shared_ptr<Texture>& texture)
{
    backedParams.isBaked = false;
    SetFirstOrAppend(params.textures, uniformName, texture);
}

void Material::OnAfterDeserializeCallback()
{
    // Loading fills params and shader without passing through the setters, so the copy has to be
    // marked stale here.
    backedParams.isBaked = false;
}

const BakedShaderParameters& Material::GetBakedParameters()
{
    if (!backedParams.isBaked)
        backedParams.BakeFrom(params, shader.get());
    return backedParams;
}
