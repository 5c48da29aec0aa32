// Baking a material's values against a shader's uniform table, made directly on the Noop
// layer: value precedence, sampler stages, the sampler limit and the replay onto a draw.

#include <kgfx/NoopCapture.h>
#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/Render.h"
#include "KEngine/Render/Shader.h"
#include "KEngine/Render/ShaderParameters.h"
#include "RenderTestSupport.h"

using namespace render_test;
using kgfx::ShaderStage;
using kgfx::ShaderUniformDesc;
using kgfx::UniformType;

namespace
{
    // A shader whose two objects list the given uniforms; the objects die with the layer.
    tinystl::shared_ptr<Shader> MakeShader(const std::vector<ShaderUniformDesc>& fragment, const std::vector<ShaderUniformDesc>& vertex)
    {
        // The program is left unset, because baking reads only the uniform tables of the two
        // shader objects. The replay section creates one when it needs to submit.
        tinystl::shared_ptr<Shader> shader = tinystl::make_shared<Shader>();
        shader->fsHandle = MakeShaderObject(ShaderStage::Fragment, fragment);
        shader->vsHandle = MakeShaderObject(ShaderStage::Vertex, vertex);
        // Both handles are required here because baking with a missing object gives an empty list,
        // and a later check would then fail without showing the cause.
        REQUIRE(kgfx::isValid(shader->fsHandle));
        REQUIRE(kgfx::isValid(shader->vsHandle));
        return shader;
    }

    tinystl::shared_ptr<Texture> MakeTexture()
    {
        tinystl::shared_ptr<Texture> texture = tinystl::make_shared<Texture>();
        // One texel without data is enough, as the tests compare only pointers and handle indices.
        texture->handle = kgfx::createTexture2D(1, 1, false, 1, kgfx::TextureFormat::RGBA8);
        REQUIRE(kgfx::isValid(texture->handle));
        return texture;
    }

    std::string UniformName(const BakedShaderParameter& entry)
    {
        // A baked entry holds only a uniform handle, so the name has to be read back from the
        // layer.
        kgfx::UniformInfo info;
        kgfx::getUniformInfo(entry.uniformHandle, info);
        return info.name;
    }

    bool Equal(const ke::Vector4& v, const ke::Vector4& expected)
    {
        // Exact comparison works because baking passes the values on without arithmetic.
        return v.x == expected.x && v.y == expected.y && v.z == expected.z && v.w == expected.w;
    }

    // The prefix matters: the tests below find "uparam_" vectors and "sparam_" samplers in the
    // baked list, while "u_" and "s_" uniforms are left out of it.
    const ShaderUniformDesc kTint{"uparam_tint", UniformType::Vec4, 1};
}

TEST_CASE("A vec4 takes the material vector, shader vector, material colour, shader colour, else zero", "[render][baking]")
{
    // Declared first so that the layer is still running when the shader and textures below are
    // released.
    NoopLayer layer;
    tinystl::shared_ptr<Shader> shader = MakeShader({kTint}, {});
    const ke::Vector4 materialVector{1, 2, 3, 4}, shaderVector{5, 6, 7, 8};
    const Color materialColor{1, 0, 0, 1}, shaderColor{0, 1, 0, 0.5f};
    struct Case
    {
        bool hasMaterialVector, hasShaderVector, hasMaterialColor, hasShaderColor;
        ke::Vector4 expected;
    };
    // The first five rows take away the strongest remaining source one at a time, down to zero.
    // The last two leave gaps in the order: a material vector against a shader colour only, and a
    // shader vector alone.
    const Case cases[] = {
        {true, true, true, true, materialVector},
        {false, true, true, true, shaderVector},
        {false, false, true, true, {1, 0, 0, 1}},
        {false, false, false, true, {0, 1, 0, 0.5f}},
        {false, false, false, false, {0, 0, 0, 0}},
        {true, false, false, true, materialVector},
        {false, true, false, false, shaderVector},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.hasMaterialVector, c.hasShaderVector, c.hasMaterialColor, c.hasShaderColor);
        ShaderParameters material;
        // The shader is shared by all rows, so its defaults from the previous row must be cleared;
        // the material is new each time.
        shader->defaultParameters = ShaderParameters();
        if (c.hasMaterialVector)
            material.vectors.push_back({"uparam_tint", materialVector});
        if (c.hasMaterialColor)
            material.colors.push_back({"uparam_tint", materialColor});
        if (c.hasShaderVector)
            shader->defaultParameters.vectors.push_back({"uparam_tint", shaderVector});
        if (c.hasShaderColor)
            shader->defaultParameters.colors.push_back({"uparam_tint", shaderColor});
        // Entries of other names never count.
        material.vectors.push_back({"uparam_other", {9, 9, 9, 9}});
        // This name is a prefix of the real one, so a comparison that stopped at the shorter
        // length would bake 9, 9, 9, 9.
        shader->defaultParameters.colors.push_back({"uparam_tin", Color(9, 9, 9, 9)});
        BakedShaderParameters baked;
        baked.BakeFrom(material, shader.get());
        CHECK(baked.isBaked);
        REQUIRE(baked.params.size() == 1);
        CHECK_FALSE(baked.params[0].isTexture);
        // Colours arrive with red, green, blue and alpha in x, y, z and w, so the shader colour is
        // expected as 0, 1, 0, 0.5.
        CHECK(Equal(baked.params[0].value.vec, c.expected));
    }
}

TEST_CASE("Lookups take the first entry of a name, texture lookups skip null textures", "[render][baking]")
{
    NoopLayer layer;
    tinystl::shared_ptr<Texture> first = MakeTexture(), second = MakeTexture();
    ShaderParameters parameters;
    parameters.colors.push_back({"uparam_c", Color(1, 0, 0, 1)});
    parameters.colors.push_back({"uparam_c", Color(0, 1, 0, 1)});
    // The null entry stands before two usable ones, so the lookup has to go on past it and then
    // stop at the first, not the second.
    parameters.textures.push_back({"sparam_t", tinystl::shared_ptr<Texture>()});
    parameters.textures.push_back({"sparam_t", first});
    parameters.textures.push_back({"sparam_t", second});
    CHECK(parameters.GetColor("uparam_c", Color()) == Color(1, 0, 0, 1));
    // Only a full name matches: "uparam_" is the start of a stored name and still returns the
    // fallback.
    CHECK(parameters.GetColor("uparam_", Color(0, 0, 1, 1)) == Color(0, 0, 1, 1));
    CHECK(parameters.GetTexture("sparam_t", second) == first);
    CHECK(parameters.GetTexture("sparam_x", second) == second);
    // The name exists only as a colour, and the vector lookup does not see it. Falling back from
    // vectors to colours is therefore done by baking, not by the lookups.
    CHECK(Equal(parameters.GetVector4("uparam_c", {1, 1, 1, 1}), {1, 1, 1, 1}));
}

TEST_CASE("Sampler stages count every sampler before them, fragment shader first", "[render][baking]")
{
    NoopLayer layer;
    tinystl::shared_ptr<Texture> materialTexture = MakeTexture(), shaderTexture = MakeTexture();
    // Stages run on from the fragment list to the vertex list: s_texSceneDepth takes 0,
    // sparam_albedo 1 and sparam_detail 2. The engine's own sampler is not baked but still uses up
    // its stage.
    tinystl::shared_ptr<Shader> shader = MakeShader(
        {{"s_texSceneDepth", UniformType::Sampler, 1}, {"sparam_albedo", UniformType::Sampler, 1}, kTint,
         {"uparam_matrix", UniformType::Mat4, 1}, {"u_engineVector", UniformType::Vec4, 1}},
        {{"sparam_detail", UniformType::Sampler, 1}, kTint});
    shader->defaultParameters.textures.push_back({"sparam_detail", shaderTexture});
    ShaderParameters material;
    material.textures.push_back({"sparam_albedo", materialTexture});
    // A null entry passes over to the shader's default.
    material.textures.push_back({"sparam_detail", tinystl::shared_ptr<Texture>()});

    BakedShaderParameters baked;
    baked.BakeFrom(material, shader.get());
    // Seven uniforms are listed and four are baked. The engine's sampler and vector drop out by
    // name, and uparam_matrix drops out although its prefix is public, since it is a Mat4.
    REQUIRE(baked.params.size() == 4);
    CHECK(UniformName(baked.params[0]) == "sparam_albedo");
    CHECK(baked.params[0].isTexture);
    CHECK(baked.params[0].value.texture.stage == 1);
    CHECK(baked.params[0].value.texture.texture == materialTexture);
    // A uniform of both objects is baked twice.
    CHECK(UniformName(baked.params[1]) == "uparam_tint");
    CHECK(UniformName(baked.params[2]) == "sparam_detail");
    CHECK(baked.params[2].value.texture.stage == 2);
    CHECK(baked.params[2].value.texture.texture == shaderTexture);
    CHECK(UniformName(baked.params[3]) == "uparam_tint");

    SECTION("replayed onto the next draw")
    {
        shader->program = kgfx::createProgram(shader->vsHandle, shader->fsHandle, false);
        REQUIRE(kgfx::isValid(shader->program));
        // Baking copies the values, so a vector added to the material afterwards reaches the draw
        // only through a second bake.
        material.vectors.push_back({"uparam_tint", {0.25f, 0.5f, 0.75f, 1}});
        baked.BakeFrom(material, shader.get());
        kgfx::setViewRect(16, 0, 0, 8, 8);
        // The values apply to the next submitted draw, so this must come before submit, and the
        // capture can be read only after frame has finished the frame.
        baked.ApplyToBgfx();
        kgfx::submit(16, shader->program);
        kgfx::frame();
        const kgfx::FrameCapture* capture = kgfx::getNoopCapture();
        REQUIRE(capture);
        const kgfx::CapturedView* view = capture->findView(16);
        REQUIRE(view);
        REQUIRE(view->draws.size() == 1);
        const kgfx::CapturedDraw& draw = view->draws[0];
        const kgfx::CapturedUniform* tint = draw.findUniform("uparam_tint");
        REQUIRE(tint);
        CHECK(tint->value == std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f});
        const kgfx::CapturedUniform* albedo = draw.findUniform("sparam_albedo");
        REQUIRE(albedo);
        // A sampler uniform's value is the stage it reads from, here 1, stored as a float.
        CHECK(albedo->value == std::vector<float>{1.0f});
        // The bindings are searched without relying on their order. Stage and texture must match
        // in the same binding, so two textures with swapped stages would fail.
        bool boundAlbedo = false, boundDetail = false;
        for (const kgfx::CapturedBinding& binding : draw.bindings)
        {
            boundAlbedo |= binding.stage == 1 && binding.texture.idx == materialTexture->handle.idx;
            boundDetail |= binding.stage == 2 && binding.texture.idx == shaderTexture->handle.idx;
        }
        CHECK(boundAlbedo);
        CHECK(boundDetail);
    }
}

TEST_CASE("A texture comes from the material, then the shader's defaults, then the black texture", "[render][baking]")
{
    NoopLayer layer;
    tinystl::shared_ptr<Texture> materialTexture = MakeTexture(), shaderTexture = MakeTexture(), black = MakeTexture();
    tinystl::shared_ptr<Shader> shader = MakeShader({{"sparam_albedo", UniformType::Sampler, 1}}, {});
    // This object is not passed to BakeFrom, yet baking finds the black texture through it, so it
    // has to stay alive for the whole loop.
    Render render;
    render.defaultAssets = tinystl::make_shared<DefaultRenderAssets>();
    render.defaultAssets->blackTexture = black;
    struct Case
    {
        bool hasMaterialTexture, hasNullMaterialEntry, hasShaderTexture;
        Texture* expected;
    };
    // The middle rows separate the two fallbacks: a null material entry gives way to the shader's
    // texture if there is one, and otherwise to the black texture, just as if the entry were
    // absent.
    const Case cases[] = {
        {true, false, true, materialTexture.get()},
        {false, true, true, shaderTexture.get()},
        {false, true, false, black.get()},
        {false, false, false, black.get()},
    };
    for (const Case& c : cases)
    {
        CAPTURE(c.hasMaterialTexture, c.hasNullMaterialEntry, c.hasShaderTexture);
        ShaderParameters material;
        if (c.hasNullMaterialEntry)
            material.textures.push_back({"sparam_albedo", tinystl::shared_ptr<Texture>()});
        if (c.hasMaterialTexture)
            material.textures.push_back({"sparam_albedo", materialTexture});
        shader->defaultParameters = ShaderParameters();
        if (c.hasShaderTexture)
            shader->defaultParameters.textures.push_back({"sparam_albedo", shaderTexture});
        BakedShaderParameters baked;
        baked.BakeFrom(material, shader.get());
        REQUIRE(baked.params.size() == 1);
        CHECK(baked.params[0].value.texture.texture.get() == c.expected);
    }
}

TEST_CASE("Public samplers at or beyond the renderer's sampler limit are left out", "[render][baking]")
{
    NoopLayer layer;
    const uint32_t limit = kgfx::getCaps()->limits.maxTextureSamplers;
    std::vector<ShaderUniformDesc> engineSamplers;
    // With a limit of 16 this makes 15 samplers for stages 0 to 14, so sparam_last gets 15 and
    // sparam_over would need 16. Writing i + 1 < limit avoids the wrap-around that limit - 1 would
    // have for an unsigned limit of 0.
    for (uint32_t i = 0; i + 1 < limit; ++i)
        engineSamplers.push_back({"s_engine" + std::to_string(i), UniformType::Sampler, 1});
    // The last stage below the limit is still used; the next public sampler is dropped.
    tinystl::shared_ptr<Shader> shader = MakeShader(engineSamplers, {{"sparam_last", UniformType::Sampler, 1},
                                                                     {"sparam_over", UniformType::Sampler, 1}, kTint});
    BakedShaderParameters baked;
    // Neither the material nor the shader names a texture, yet the sampler still gets an entry;
    // only its name and stage are checked.
    baked.BakeFrom(ShaderParameters(), shader.get());
    REQUIRE(baked.params.size() == 2);
    CHECK(UniformName(baked.params[0]) == "sparam_last");
    CHECK(baked.params[0].value.texture.stage == int(limit) - 1);
    // The tint comes after the dropped sampler and is still baked, so reaching the limit skips
    // that one uniform and does not end the pass.
    CHECK(UniformName(baked.params[1]) == "uparam_tint");
}

TEST_CASE("Without a shader or its shader objects the baked list is empty and current", "[render][baking]")
{
    NoopLayer layer;
    ShaderParameters material;
    material.colors.push_back({"uparam_tint", Color(1, 1, 1, 1)});
    BakedShaderParameters baked;
    // A leftover entry is put in by hand to show that the list is cleared even when there is no
    // shader to read.
    baked.params.push_back(BakedShaderParameter());
    baked.BakeFrom(material, nullptr);
    CHECK(baked.isBaked);
    CHECK(baked.params.empty());

    tinystl::shared_ptr<Shader> broken = tinystl::make_shared<Shader>();
    // Only the fragment object exists, and its tint would match the material's colour. The list
    // must still come out empty, so half a shader counts as none.
    broken->fsHandle = MakeShaderObject(ShaderStage::Fragment, {kTint});
    // The first bake left the flag true, so it is lowered here; otherwise the check below would
    // pass even if BakeFrom did nothing.
    baked.isBaked = false;
    baked.BakeFrom(material, broken.get());
    CHECK(baked.isBaked);
    CHECK(baked.params.empty());
}
