#pragma once
// Per-material uniform values. ShaderParameters is the stored form (named
// colours, vectors and textures; lookups take the first entry of a name).
// BakedShaderParameters is what a draw replays: the public uniforms of one
// program with their handles, final values and sampler stages, built once per
// change of the owner (BakeFrom) and applied before every draw (ApplyToBgfx).
//
// Value precedence when baking a vec4: material vector, shader default vector,
// material colour, shader default colour, zero. A texture: material, shader
// default, the render system's black texture. A sampler's stage is the number
// of samplers, public or not, enumerated before it (fragment shader first).

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include <kgfx/kgfx.h>
#include "KEngine/Color.h"
#include "KEngine/Math/Vector.h"
#include "KEngine/Reflect.h"
#include "KEngine/Resources/Texture.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/StringView.h"
#include "KEngine/Types/Vector.h"

class Shader;

struct MaterialProperty_Color
{
    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() const { return TypeOf(); }

    ke::string name;
    Color value{0.0f, 0.0f, 0.0f, 0.0f};
};

struct MaterialProperty_Vector
{
    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() const { return TypeOf(); }

    ke::string name;
    ke::Vector4 value{0.0f, 0.0f, 0.0f, 0.0f};
};

struct MaterialProperty_Texture
{
    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() const { return TypeOf(); }

    ke::string name;
    tinystl::shared_ptr<Texture> value;
};

struct ShaderParameters
{
    static ReflectedTypeBase* TypeOf();
    ReflectedTypeBase* GetType() const { return TypeOf(); }

    ke::vector<MaterialProperty_Vector> vectors;
    ke::vector<MaterialProperty_Color> colors;
    ke::vector<MaterialProperty_Texture> textures;

    Color GetColor(ke::string_view name, Color defaultValue) const;
    ke::Vector4 GetVector4(ke::string_view name, ke::Vector4 defaultValue) const;
    // Entries of that name with a null texture are passed over.
    tinystl::shared_ptr<Texture> GetTexture(ke::string_view name, tinystl::shared_ptr<Texture> defaultValue) const;
};

struct BakedShaderParameter
{
    struct TextureValue
    {
        tinystl::shared_ptr<Texture> texture;
        int stage = 0;
    };
    struct Value
    {
        ke::Vector4 vec{0.0f, 0.0f, 0.0f, 0.0f};
        TextureValue texture;
    };

    kgfx::UniformHandle uniformHandle = kgfx::invalidHandle<kgfx::UniformHandle>();
    bool isTexture = false;
    Value value;
};

struct BakedShaderParameters
{
    bool isBaked = false;
    ke::vector<BakedShaderParameter> params;

    // Rebuilds the list for shader from the owner's parameters; afterwards isBaked is true.
    // A null shader, or one without both shader objects, bakes to an empty list.
    void BakeFrom(const ShaderParameters& parameters, const Shader* shader);
    // Sets every entry on the layer for the next draw, in list order.
    void ApplyToBgfx() const;
    // The value of the vector entry of that uniform; null when the list has none.
    const ke::Vector4* FindVector(kgfx::UniformHandle handle) const;
    // The texture of the sampler entry of that uniform; null when the list has none.
    const Texture* FindTexture(kgfx::UniformHandle handle) const;
};
