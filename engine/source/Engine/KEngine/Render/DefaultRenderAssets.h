#pragma once
// The renderer's own assets, read from "defaultRenderAssets.asset" in the
// "resources" folder: full-screen pass materials, fallback shaders and
// textures, the standard shader variants that presets replace, meshes and
// the skybox. Every field is a reference, null by default. blackTexture,
// defaultCubemap, defaultMetalic, defaultNormalTexture and
// defaultEmissiveTexture are not stored: the render system fills them (and
// replaces whiteTexture) with generated textures after loading.

#include <TINYSTL/shared_ptr.h>
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Object.h"
#include "KEngine/Reflect.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/RenderPreset.h"
#include "KEngine/Render/Shader.h"
#include "KEngine/Resources/Texture.h"
#include "KEngine/Types/StringView.h"

class DefaultRenderAssets : public Object
{
    KE_REFLECTED_OBJECT()

public:
    static constexpr const char* resourcePath = "defaultRenderAssets.asset";

    tinystl::shared_ptr<Material> simpleBlitMat;
    tinystl::shared_ptr<Texture> whiteTexture;
    tinystl::shared_ptr<Texture> blackTexture;
    tinystl::shared_ptr<Texture> brdfLut;
    tinystl::shared_ptr<Texture> defaultCubemap;
    tinystl::shared_ptr<Texture> defaultMetalic;
    tinystl::shared_ptr<Texture> blueNoise;
    tinystl::shared_ptr<Texture> defaultNormalTexture;
    tinystl::shared_ptr<Texture> defaultEmissiveTexture;
    tinystl::shared_ptr<Material> brokenMat;
    tinystl::shared_ptr<Shader> defaultPbrShader;
    tinystl::shared_ptr<Shader> defaultPbrShaderAlphaCutOff;
    tinystl::shared_ptr<Shader> depthOnlyShaderDefault;
    tinystl::shared_ptr<Shader> depthOnlyShaderInstancedDefault;
    tinystl::shared_ptr<Shader> defaultImguiShader;
    tinystl::shared_ptr<Material> shadowCasterMaterial;
    tinystl::shared_ptr<Material> shadowCasterMaterialInstanced;
    tinystl::shared_ptr<Material> ssao;
    tinystl::shared_ptr<Material> ssaoBlurX;
    tinystl::shared_ptr<Material> ssaoBlurY;
    tinystl::shared_ptr<Material> uberPostProcess;
    tinystl::shared_ptr<Material> defaultMaterial;
    tinystl::shared_ptr<Mesh> unitCube;
    tinystl::shared_ptr<Mesh> unitSphere;
    tinystl::shared_ptr<RenderPreset> debugPreset;
    tinystl::shared_ptr<Shader> mainShader;
    tinystl::shared_ptr<Shader> mainSkinnedShader;
    tinystl::shared_ptr<Shader> mainAlphaCutoutShader;
    tinystl::shared_ptr<Shader> mainInstancedShader;
    tinystl::shared_ptr<Material> mainInstancedMaterial;
    tinystl::shared_ptr<Shader> mainInstancedWithColorShader;
    tinystl::shared_ptr<Shader> mainParticleShader;
    tinystl::shared_ptr<Mesh> skyboxMesh;
    tinystl::shared_ptr<Shader> skyboxShader;
    // The main lit shaders without the lighting paths a draw may not use (SIMPLE_LIGHTING);
    // Render::SimpleLightingVariant picks them. Null: the main shader draws.
    tinystl::shared_ptr<Shader> mainShaderSimple;
    tinystl::shared_ptr<Shader> mainSkinnedShaderSimple;
    tinystl::shared_ptr<Shader> mainAlphaCutoutShaderSimple;
    tinystl::shared_ptr<Shader> mainInstancedShaderSimple;
    // The skinned shaders for meshes whose every vertex follows one bone (RIGID_SKIN): one palette
    // matrix a vertex instead of a blend of four. Render::RigidSkinVariant picks them.
    tinystl::shared_ptr<Shader> mainSkinnedShaderRigid;
    tinystl::shared_ptr<Shader> mainSkinnedShaderSimpleRigid;
    tinystl::shared_ptr<Shader> depthOnlyShaderSkinnedRigid;
    // The simple-lighting shaders without the screen-space occlusion and the environment cube
    // (PLAIN_AMBIENT), where neither adds anything; SimpleLightingVariant picks them.
    tinystl::shared_ptr<Shader> mainShaderPlain;
    tinystl::shared_ptr<Shader> mainSkinnedShaderPlain;
    tinystl::shared_ptr<Shader> mainAlphaCutoutShaderPlain;
    tinystl::shared_ptr<Shader> mainInstancedShaderPlain;
    tinystl::shared_ptr<Shader> mainSkinnedShaderPlainRigid;

    // The stored object of "defaultRenderAssets.asset" in "resources" through Resources;
    // a default-constructed one (every field null) after Warning "Failed to find default
    // assets" when the file or its object is missing. The generated textures are the
    // caller's to fill.
    static tinystl::shared_ptr<DefaultRenderAssets> LoadFromResources();
};
