/*
 * Describes the renderer's asset references to reflection and loads the one object that holds
 * them. LoadFromResources hands back either the stored object or an empty one, so callers get a
 * valid pointer but must expect null fields. A field takes part in the description only if it has
 * an AddVar line here.
 */
#include "KEngine/Render/DefaultRenderAssets.h"

#include "KEngine/Logging.h"
#include "KEngine/Resources/Resources.h"

// Adding a stored asset takes two edits: the field in the class and an AddVar line below. With the
// field alone the code compiles, but reflection does not know it.
ReflectedTypeBase* DefaultRenderAssets::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<DefaultRenderAssets>(staticType, "DefaultRenderAssets", [](ReflectedTypeBase* t) {
        using D = DefaultRenderAssets;
        // The string is the field's name in reflection, and the compiler does not tie it to the
        // member. Renaming a member leaves the string as it was; changing the string changes the
        // name under which stored data has to be matched.
        ReflectUtils::AddVar(t, "simpleBlitMat", &D::simpleBlitMat);
        // Described although the render system later puts a generated texture in its place; the
        // other generated textures have no line here.
        ReflectUtils::AddVar(t, "whiteTexture", &D::whiteTexture);
        ReflectUtils::AddVar(t, "brdfLut", &D::brdfLut);
        ReflectUtils::AddVar(t, "blueNoise", &D::blueNoise);
        ReflectUtils::AddVar(t, "brokenMat", &D::brokenMat);
        ReflectUtils::AddVar(t, "depthOnlyShaderDefault", &D::depthOnlyShaderDefault);
        ReflectUtils::AddVar(t, "depthOnlyShaderInstancedDefault", &D::depthOnlyShaderInstancedDefault);
        ReflectUtils::AddVar(t, "defaultImguiShader", &D::defaultImguiShader);
        ReflectUtils::AddVar(t, "shadowCasterMaterial", &D::shadowCasterMaterial);
        ReflectUtils::AddVar(t, "shadowCasterMaterialInstanced", &D::shadowCasterMaterialInstanced);
        ReflectUtils::AddVar(t, "ssao", &D::ssao);
        ReflectUtils::AddVar(t, "ssaoBlurX", &D::ssaoBlurX);
        ReflectUtils::AddVar(t, "ssaoBlurY", &D::ssaoBlurY);
        ReflectUtils::AddVar(t, "defaultPbrShader", &D::defaultPbrShader);
        ReflectUtils::AddVar(t, "defaultPbrShaderAlphaCutOff", &D::defaultPbrShaderAlphaCutOff);
        ReflectUtils::AddVar(t, "debugPreset", &D::debugPreset);
        ReflectUtils::AddVar(t, "uberPostProcess", &D::uberPostProcess);
        ReflectUtils::AddVar(t, "unitCube", &D::unitCube);
        ReflectUtils::AddVar(t, "unitSphere", &D::unitSphere);
        ReflectUtils::AddVar(t, "defaultMaterial", &D::defaultMaterial);
        ReflectUtils::AddVar(t, "mainShader", &D::mainShader);
        ReflectUtils::AddVar(t, "mainSkinnedShader", &D::mainSkinnedShader);
        ReflectUtils::AddVar(t, "mainAlphaCutoutShader", &D::mainAlphaCutoutShader);
        ReflectUtils::AddVar(t, "mainInstancedShader", &D::mainInstancedShader);
        ReflectUtils::AddVar(t, "mainInstancedMaterial", &D::mainInstancedMaterial);
        ReflectUtils::AddVar(t, "mainInstancedWithColorShader", &D::mainInstancedWithColorShader);
        ReflectUtils::AddVar(t, "mainParticleShader", &D::mainParticleShader);
        ReflectUtils::AddVar(t, "skyboxMesh", &D::skyboxMesh);
        ReflectUtils::AddVar(t, "skyboxShader", &D::skyboxShader);
        // The Simple, Rigid and Plain variants may be left null, so a missing reference here
        // raises no error in this code.
        ReflectUtils::AddVar(t, "mainShaderSimple", &D::mainShaderSimple);
        ReflectUtils::AddVar(t, "mainSkinnedShaderSimple", &D::mainSkinnedShaderSimple);
        ReflectUtils::AddVar(t, "mainAlphaCutoutShaderSimple", &D::mainAlphaCutoutShaderSimple);
        ReflectUtils::AddVar(t, "mainInstancedShaderSimple", &D::mainInstancedShaderSimple);
        ReflectUtils::AddVar(t, "mainSkinnedShaderRigid", &D::mainSkinnedShaderRigid);
        ReflectUtils::AddVar(t, "mainSkinnedShaderSimpleRigid", &D::mainSkinnedShaderSimpleRigid);
        ReflectUtils::AddVar(t, "depthOnlyShaderSkinnedRigid", &D::depthOnlyShaderSkinnedRigid);
        ReflectUtils::AddVar(t, "mainShaderPlain", &D::mainShaderPlain);
        ReflectUtils::AddVar(t, "mainSkinnedShaderPlain", &D::mainSkinnedShaderPlain);
        ReflectUtils::AddVar(t, "mainAlphaCutoutShaderPlain", &D::mainAlphaCutoutShaderPlain);
        ReflectUtils::AddVar(t, "mainInstancedShaderPlain", &D::mainInstancedShaderPlain);
        ReflectUtils::AddVar(t, "mainSkinnedShaderPlainRigid", &D::mainSkinnedShaderPlainRigid);
    });
}

// Runs TypeOf during static initialization, so the type is described before main starts.
static TypeRegistrator defaultRenderAssetsRegistrator(DefaultRenderAssets::TypeOf());

tinystl::shared_ptr<DefaultRenderAssets> DefaultRenderAssets::LoadFromResources()
{
    // Starts empty and stays so if there is no Resources system or if the load yields nothing;
    // both cases end in the same fallback.
    tinystl::shared_ptr<DefaultRenderAssets> loaded;
    // The view is made from a string literal, which lives as long as the program.
    if (Resources* resources = System<Resources>::GetInternal())
        loaded = resources->Load<DefaultRenderAssets>(ke::string_view(resourcePath));
    if (loaded)
        return loaded;
    // Logged on each failed call, since the result is not remembered here; a later call tries the
    // load again.
    Log(LogLevel::Warning, "Failed to find default assets");
    // A new object per call, so two failed loads do not share one, and textures filled into the
    // first do not appear in the second.
    return tinystl::make_shared<DefaultRenderAssets>();
}
