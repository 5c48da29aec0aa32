// Materials: setting colours and textures, when the baked list is stale, the reset by
// assignment, a material asset baked against its converted shader, and the default render
// assets' type.

#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Resources/Resources.h"
#include "RenderTestSupport.h"

using namespace render_test;

namespace
{
    // A baked entry holds a uniform handle and no name, so the name is asked from the graphics
    // layer, which must be running. The result points into the given list and is good only as long
    // as that list is not rebuilt; null means that no entry has the name.
    const BakedShaderParameter* FindBaked(const BakedShaderParameters& baked, const char* name)
    {
        for (const BakedShaderParameter& entry : baked.params)
        {
            kgfx::UniformInfo info;
            kgfx::getUniformInfo(entry.uniformHandle, info);
            if (std::string(info.name) == name)
                return &entry;
        }
        return nullptr;
    }
}

TEST_CASE("SetColor and SetTexture replace the first entry of a name or append, and make the material stale", "[render][material]")
{
    Material material;
    // The flag is raised by hand, without baking anything, so that the check after the setter
    // shows the setter clearing it. No shader or graphics layer is needed for that.
    material.backedParams.isBaked = true;
    material.SetColor("uparam_tint", Color(1, 0, 0, 1));
    CHECK_FALSE(material.IsBaked());
    material.backedParams.isBaked = true;
    // The same name again overwrites the value in its slot, so the list still has one entry and
    // the old red is gone.
    material.SetColor("uparam_tint", Color(0, 1, 0, 1));
    CHECK_FALSE(material.IsBaked());
    REQUIRE(material.params.colors.size() == 1);
    CHECK(material.params.colors[0].value == Color(0, 1, 0, 1));
    material.SetColor("uparam_rim", Color(0, 0, 1, 1));
    REQUIRE(material.params.colors.size() == 2);
    CHECK(material.params.colors[1].name == "uparam_rim");

    tinystl::shared_ptr<Texture> texture = tinystl::make_shared<Texture>();
    material.SetTexture("sparam_albedo", texture);
    material.backedParams.isBaked = true;
    // A null texture is stored like any other value: the entry stays in the list with an empty
    // pointer and is not removed, and the material still turns stale.
    material.SetTexture("sparam_albedo", tinystl::shared_ptr<Texture>());
    CHECK_FALSE(material.IsBaked());
    REQUIRE(material.params.textures.size() == 1);
    CHECK_FALSE(material.params.textures[0].value);
    material.SetTexture("sparam_normal", texture);
    REQUIRE(material.params.textures.size() == 2);
    CHECK(material.params.textures[1].value == texture);
}

TEST_CASE("A loaded material is stale, bakes on first use and again after a change", "[render][material]")
{
    ShaderFixture fixture;
    tinystl::shared_ptr<Material> material = fixture.Load<Material>("materials.asset$tinted");
    REQUIRE(material);
    REQUIRE(material->shader);
    REQUIRE(material->shader->HasProgram());
    // Loading fills the parameters but does not bake them. The first GetBakedParameters call does
    // that, and the flag is up from then on.
    CHECK_FALSE(material->IsBaked());

    const BakedShaderParameters& baked = material->GetBakedParameters();
    CHECK(material->IsBaked());
    // The expected vector (1, 0, 0, 1) is the material's own tint. It wins over the shader's
    // default for the same name, which is a grey of 0.5.
    const BakedShaderParameter* tint = FindBaked(baked, "uparam_tint");
    REQUIRE(tint);
    CHECK((tint->value.vec.x == 1 && tint->value.vec.y == 0 && tint->value.vec.z == 0 && tint->value.vec.w == 1));
    // The shader's default applies where the material has nothing.
    const BakedShaderParameter* offset = FindBaked(baked, "uparam_offset");
    REQUIRE(offset);
    CHECK((offset->value.vec.x == 0 && offset->value.vec.w == 0));
    // The converter lists public samplers first: the albedo sampler is on stage 0.
    const BakedShaderParameter* albedo = FindBaked(baked, "sparam_albedo");
    REQUIRE(albedo);
    CHECK(albedo->value.texture.stage == 0);

    tinystl::shared_ptr<Texture> texture = tinystl::make_shared<Texture>();
    material->SetTexture("sparam_albedo", texture);
    CHECK_FALSE(material->IsBaked());
    // Asking for the list is what bakes it again after the change. The new entry holds the very
    // texture that was set, compared by pointer.
    CHECK(FindBaked(material->GetBakedParameters(), "sparam_albedo")->value.texture.texture == texture);
    CHECK(material->IsBaked());

    SECTION("reading it again makes it stale")
    {
        // The file is read into the objects that already exist, so the pointer held by the test
        // sees the change and does not have to be loaded again.
        fixture.db.ReDeserialize("materials.asset");
        CHECK_FALSE(material->IsBaked());
    }
    // The assignment changes the object behind the shared pointer, so others that hold the
    // material see the reset too. Shader, parameters, baked list and flag all go back to those of
    // a new material.
    SECTION("assigning a default material resets it in place")
    {
        *material = Material();
        CHECK_FALSE(material->shader);
        CHECK(material->params.colors.empty());
        CHECK(material->params.textures.empty());
        CHECK_FALSE(material->IsBaked());
        CHECK(material->backedParams.params.empty());
        // Without a shader there is nothing to bake, and the result is an empty list that still
        // counts as baked. An empty list is therefore no sign of a stale material; only the flag
        // tells.
        CHECK(material->GetBakedParameters().params.empty());
        CHECK(material->IsBaked());
    }
}

TEST_CASE("Copying a material shares its shader and its baked textures", "[render][material]")
{
    ShaderFixture fixture;
    tinystl::shared_ptr<Material> loaded = fixture.Load<Material>("materials.asset$tinted");
    REQUIRE(loaded);
    tinystl::shared_ptr<Texture> texture = tinystl::make_shared<Texture>();
    loaded->SetTexture("sparam_albedo", texture);
    // Baking has to come before the copy: the copy takes over the baked list and its flag as they
    // are at that moment. Copied earlier, it would start out stale, because SetTexture has just
    // cleared the flag.
    loaded->GetBakedParameters();
    Material copy;
    copy = *loaded;
    CHECK(copy.shader == loaded->shader);
    CHECK(copy.IsBaked());
    CHECK(copy.backedParams.params.size() == loaded->backedParams.params.size());
    // The baked entry of the copy refers to the same texture object as the source; the texture
    // itself is not duplicated.
    CHECK(FindBaked(copy.backedParams, "sparam_albedo")->value.texture.texture == texture);
    CHECK(copy.params.colors.size() == 1);
}

TEST_CASE("Default render assets: every reference null by default, loaded from resources", "[render][defaultassets]")
{
    ShaderFixture fixture;
    // The object is made by its reflected type, so the type's own factory is tested along with the
    // defaults of the fields.
    tinystl::shared_ptr<DefaultRenderAssets> constructed =
        tinystl::reinterpret_pointer_cast<DefaultRenderAssets>(DefaultRenderAssets::TypeOf()->MakeShared());
    REQUIRE(constructed);
    const auto& fields = DefaultRenderAssets::TypeOf()->fields;
    // Each name is followed by a space, which is why the expected text ends with one. The
    // comparison covers the order as well, so adding, renaming or moving a field means changing
    // the list below.
    std::string keys;
    for (const ReflectedField& field : fields)
        keys += std::string(field.name.c_str()) + " ";
    CHECK(keys ==
          "simpleBlitMat whiteTexture brdfLut blueNoise brokenMat depthOnlyShaderDefault depthOnlyShaderInstancedDefault "
          "defaultImguiShader shadowCasterMaterial shadowCasterMaterialInstanced ssao ssaoBlurX ssaoBlurY defaultPbrShader "
          "defaultPbrShaderAlphaCutOff debugPreset uberPostProcess unitCube unitSphere defaultMaterial mainShader "
          "mainSkinnedShader mainAlphaCutoutShader mainInstancedShader mainInstancedMaterial mainInstancedWithColorShader "
          "mainParticleShader skyboxMesh skyboxShader mainShaderSimple mainSkinnedShaderSimple mainAlphaCutoutShaderSimple "
          "mainInstancedShaderSimple mainSkinnedShaderRigid mainSkinnedShaderSimpleRigid depthOnlyShaderSkinnedRigid "
          "mainShaderPlain mainSkinnedShaderPlain mainAlphaCutoutShaderPlain mainInstancedShaderPlain "
          "mainSkinnedShaderPlainRigid ");
    for (const ReflectedField& field : fields)
    {
        CAPTURE(field.name.c_str());
        // GetPtr gives the address of the field inside the object. Whatever asset type a field
        // refers to, it is read here as a shared pointer to Object, so the loop relies on the type
        // having only shared pointer fields.
        CHECK(static_cast<const tinystl::shared_ptr<Object>*>(field.GetPtr(constructed.get()))->get() == nullptr);
    }

    SECTION("without a resources system or file: a default object and a warning")
    {
        // A failed lookup does not give null: the caller gets an object whose references are
        // empty, and the warning is the only sign of the failure.
        tinystl::shared_ptr<DefaultRenderAssets> loaded = DefaultRenderAssets::LoadFromResources();
        REQUIRE(loaded);
        CHECK_FALSE(loaded->simpleBlitMat);
        CHECK(fixture.log.Contains(LogLevel::Warning, "Failed to find default assets"));
    }
    SECTION("from the resources folder")
    {
        // LoadFromResources takes no argument, so this object only has to exist while it is
        // called. That is the difference from the section above.
        Resources resources;
        tinystl::shared_ptr<DefaultRenderAssets> loaded = DefaultRenderAssets::LoadFromResources();
        REQUIRE(loaded);
        REQUIRE(loaded->simpleBlitMat);
        // Pointers are compared, not contents: a reference inside the default assets and a direct
        // load of the same path must end in one shared object.
        CHECK(loaded->simpleBlitMat == fixture.Load<Material>("materials.asset$tinted"));
        CHECK(loaded->defaultPbrShaderAlphaCutOff == fixture.Load<Shader>("shaders/probe.asset"));
        CHECK_FALSE(fixture.log.Contains(LogLevel::Warning, "Failed to find default assets"));
    }
}

TEST_CASE("A render preset reads its switches and replacement shaders, unset switches keep their defaults", "[render][preset]")
{
    ShaderFixture fixture;
    tinystl::shared_ptr<RenderPreset> low = fixture.Load<RenderPreset>("presets.asset$low");
    REQUIRE(low);
    CHECK(low->mainReplacementShader == fixture.Load<Shader>("shaders/probe.asset"));
    // Two fields naming the same shader asset share one object, while a replacement that the
    // preset does not name stays null.
    CHECK(low->particlesReplacementShader == low->mainReplacementShader);
    CHECK_FALSE(low->mainSkinnedReplacementShader);
    CHECK_FALSE(low->hasShadows);
    CHECK_FALSE(low->hasSSAO);
    CHECK(low->hasZPrepass);
    CHECK(low->disablePostProcess);
    // Both 0.5 and 1.0 are exact in binary, so plain equality is enough here and below.
    CHECK(low->resolutionScale == 0.5f);

    tinystl::shared_ptr<RenderPreset> empty = fixture.Load<RenderPreset>("presets.asset$default");
    REQUIRE(empty);
    // A preset that sets nothing keeps shadows, SSAO and the depth prepass on, post-processing
    // enabled and the full resolution scale.
    CHECK((empty->hasShadows && empty->hasSSAO && empty->hasZPrepass && !empty->disablePostProcess));
    CHECK(empty->resolutionScale == 1.0f);
    CHECK_FALSE(empty->mainReplacementShader);
}
