#pragma once
// Materials: a shader plus the values of its public uniforms. The baked copy
// of the uniforms (backedParams) is stale after construction, after every
// load of the material and after every SetColor / SetTexture; material
// application rebakes a stale copy before it sets the uniforms. Changes made
// to params or shader in any other way are not noticed until then.
//
// Copy assignment copies everything (the baked list shares its textures); the
// asset database resets a material in place by assigning a default one.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Color.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/Render/Shader.h"
#include "KEngine/Render/ShaderParameters.h"
#include "KEngine/Resources/Texture.h"
#include "KEngine/Types/StringView.h"

class Material : public Object, public IOnAfterDeserializeCallback
{
    KE_REFLECTED_OBJECT()

public:
    ShaderParameters params;
    // Not stored.
    BakedShaderParameters backedParams;
    tinystl::shared_ptr<Shader> shader;

    // The first colour entry of that name takes the colour, or a new entry is appended.
    void SetColor(const ke::string_view& uniformName, const Color& color);
    // The first texture entry of that name takes the texture (null too), or a new entry is appended.
    void SetTexture(const ke::string_view& uniformName, const tinystl::shared_ptr<Texture>& texture);
    void OnAfterDeserializeCallback() override;

    bool IsBaked() const { return backedParams.isBaked; }
    // Rebakes when stale; the baked list for this material's shader.
    const BakedShaderParameters& GetBakedParameters();
};
