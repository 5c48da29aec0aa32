// Mesh drawing: the renderers of a scene into one view, the shader replacement functions of the
// passes and the bounds of a scene's drawable content.
#include "KEngine/Render/Render.h"

#include <math.h>
#include <string.h>
#include "KEngine/Dbg.h"
#include "KEngine/GameObject.h"
#include "KEngine/Logging.h"
#include "KEngine/Math/Murmur2A.h"
#include "KEngine/Profiler.h"
#include "KEngine/Render/Camera.h"
#include "KEngine/Render/DefaultRenderAssets.h"
#include "KEngine/Render/InstancedMeshRenderer.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Render/MeshRenderer.h"
#include "KEngine/Render/SceneEnvironment.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Scene.h"
#include "KEngine/TimeSystem.h"
#include "KEngine/Transform.h"

extern bool dbg_drawBones;
extern bool dbg_alwaysConservativeRender;

namespace
{
    bool IsUtilityObject(const GameObject& owner)
    {
        // Matches the substring anywhere and by case: "utility" and "futile" count, "Util"
        // doesn't.
        return strstr(owner.tag.c_str(), "util") != nullptr;
    }

    // Removes in constant time but doesn't keep the order. The index steps back so that the loop's
    // increment visits the element moved in; at index 0 it wraps and the increment brings it back
    // to 0. The list must not be empty.
    void SwapRemove(ke::vector<MeshRendererAbstract*>& renderers, size_t& i)
    {
        renderers[i] = renderers.back();
        renderers.pop_back();
        --i;
    }

    // A shader variant of the default assets: `to` draws in place of `from`.
    using DefaultShader = tinystl::shared_ptr<Shader> DefaultRenderAssets::*;
    // Holds pointers to members and not shaders, so that a static table stays valid when the
    // assets' shaders are replaced.
    struct ShaderVariant
    {
        DefaultShader from;
        DefaultShader to;
    };

    // The variant of `shader` in the table when the assets hold it with a program; else nullptr.
    template <size_t N>
    const Shader* VariantOf(const DefaultRenderAssets& assets, const Shader* shader, const ShaderVariant (&table)[N])
    {
        // The first row with a matching source decides. Callers pass a non-null shader, as null
        // would match a row whose asset is absent.
        for (const ShaderVariant& variant : table)
        {
            if (shader != (assets.*variant.from).get())
                continue;
            const Shader* to = (assets.*variant.to).get();
            return to && to->HasProgram() ? to : nullptr;
        }
        return nullptr;
    }

    // The state word of a draw: depth test, culling, and colour, blending and depth writes by
    // whether the shader has a fragment stage, blends, or shows overdraw.
    uint64_t DrawStateOf(const Shader& shader, bool drawZ, bool drawColor, bool conservativeRaster, bool disableCulling,
                         RenderDebugDrawType debugType)
    {
        uint64_t state = KGFX_STATE_MSAA | KGFX_STATE_DEPTH_TEST_LEQUAL;
        if (!disableCulling && !shader.disableCulling)
            state |= KGFX_STATE_CULL_CCW;
        if (conservativeRaster || dbg_alwaysConservativeRender)
            state |= KGFX_STATE_CONSERVATIVE_RASTER;
        const bool hasFragment = kgfx::isValid(shader.fsHandle);
        const bool blends = shader.isAlphaBlending;
        const bool overdraw = shader.isDebugShader && debugType == RenderDebugDrawType::Overdraw;
        const uint64_t depthWrite = drawZ ? KGFX_STATE_WRITE_Z : 0;
        if (hasFragment && drawColor)
        {
            // Blended and overdraw draws don't write depth, whatever drawZ says, so that surfaces
            // behind them can still be drawn later.
            if (blends || overdraw)
                return state | KGFX_STATE_WRITE_RGB | KGFX_STATE_WRITE_A | KGFX_STATE_BLEND_ALPHA;
            return state | KGFX_STATE_WRITE_RGB | depthWrite;
        }
        // A fragment stage without colour output still runs, so its discards continue to shape the
        // depth.
        if (hasFragment)
            return state | depthWrite;
        if ((blends || overdraw) && drawColor)
            return state | KGFX_STATE_WRITE_A | KGFX_STATE_BLEND_ALPHA;
        return state | depthWrite;
    }

    // Whether no matrix of the pose mirrors, so that its triangles keep their winding.
    bool KeepsWinding(const Render::DrawnPose& pose)
    {
        // A negative determinant means the matrix mirrors: scale (-1, 1, 1) gives -1, while (-1,
        // -1, 1) gives 1 and only rotates. Zero, NaN and an empty pose count as not keeping the
        // winding, which leaves both faces drawn.
        for (size_t i = 0; i < pose.count; ++i)
        {
            const ke::Matrix4& m = pose.matrices[i];
            const float determinant = m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
                                      m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                                      m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
            if (!(determinant > 0.0f))
                return false;
        }
        return pose.count > 0;
    }

    // The renderer's entry of the scene environment's lightmap table, when it has one.
    const ke::Vector4* LightmapOffsetOf(const MeshRendererAbstract& renderer, const Scene* scene)
    {
        if (!scene || !scene->environment || !scene->environment->lightmapData)
            return nullptr;
        const ke::vector<ke::Vector4>& offsets = scene->environment->lightmapData->lightmapOffsets;
        // As unsigned, a negative index becomes a huge one and fails the bounds test, so one
        // comparison covers both ends.
        const uint32_t index = uint32_t(renderer.lightmapMeshIndex);
        return index < offsets.size() ? &offsets[index] : nullptr;
    }
}

void Render::DrawAllMeshes(int viewId, const ICamera& camera, const tinystl::shared_ptr<Scene>& scene, bool drawZ,
                           GetReplacementShaderFunc getShaderFunc, bool isShadowRenderer, bool drawStatic,
                           bool drawDynamic, bool writeRGB, bool frustumCulling, bool conservativeRaster)
{
    if (!scene)
        return;
    RenderData& renderData = CurrentRenderData();
    // DrawMesh and the variant choice read currentScene from the render data. It is cleared at the
    // end only when it was null on entry.
    const bool hadScene = renderData.currentScene != nullptr;
    renderData.currentScene = scene.get();

    const SparseComponentsSet& listed = isShadowRenderer ? scene->enabledShadowCasters : scene->enabledMeshRenderers;
    // A copy, because SwapRemove reorders and shortens it while the scene's own set must stay as
    // it is.
    ke::vector<MeshRendererAbstract*> renderers;
    renderers.reserve(listed.dense.size());
    for (Component* component : listed.dense)
        renderers.push_back(static_cast<MeshRendererAbstract*>(component));
    const bool cull = Settings().frustumCulling && frustumCulling;
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        MeshRendererAbstract* renderer = renderers[i];
        // The mesh is tested before visibility, so the camera isn't asked about a renderer without
        // one.
        if (!renderer || !renderer->mesh || (cull && !camera.IsVisible(*renderer)))
        {
            SwapRemove(renderers, i);
            continue;
        }
        if (conservativeRaster)
        {
            const tinystl::shared_ptr<GameObject> owner = renderer->gameObject();
            if (owner && IsUtilityObject(*owner))
                SwapRemove(renderers, i);
        }
    }

    {
        KPROFILE_SCOPE("DrawRenderers");
        for (MeshRendererAbstract* renderer : renderers)
        {
            const tinystl::shared_ptr<GameObject> owner = renderer->gameObject();
            if (!owner)
                continue;
            // The two flags split the renderers by isStatic; with both set each one with an owner
            // is drawn. A shadow pass hands isShadowRenderer on as disableCulling, asking for both
            // faces, which DrawMesh narrows again for closed meshes.
            if ((drawStatic && owner->isStatic) || (drawDynamic && !owner->isStatic))
                DrawMesh(renderer, renderer->material.get(), getShaderFunc, drawZ, viewId, writeRGB, conservativeRaster,
                         isShadowRenderer);
        }
    }
    // Instanced renderers belong to the dynamic part, so a static-only pass leaves them out.
    if (drawDynamic)
    {
        const RenderDebugDrawType debugType = Settings().debugType;
        for (InstancedMeshRenderer* instanced : scene->enabledInstancedMeshRenderers)
        {
            if (!isShadowRenderer || instanced->castsShadows)
                instanced->Draw(viewId, camera, getShaderFunc, debugType, writeRGB, isShadowRenderer);
        }
    }

    if (!hadScene)
        renderData.currentScene = nullptr;
}

// Picks the pass's shader, sets the transforms, material, state and uniforms, and finally swaps
// the shader for the cheapest variant that suits the draw. Does nothing without a mesh or
// transform. A null getShaderFunc means that the material's own shader is used.
void Render::DrawMesh(const MeshRendererAbstract* renderer, const Material* material, GetReplacementShaderFunc getShaderFunc,
                      bool drawZ, int viewId, bool drawColor, bool conservativeRaster, bool disableCulling)
{
    if (!renderer || !renderer->mesh || !renderer->m_transform)
        return;
    if (!getShaderFunc)
        getShaderFunc = &Render::GetShader;
    const RenderSettings& settings = Settings();
    const Shader* shader = material ? getShaderFunc(material->shader.get()) : nullptr;
    if (!shader || !shader->HasProgram())
    {
        material = settings.drawBrokenShaders && defaultAssets ? defaultAssets->brokenMat.get() : nullptr;
        // The broken material goes through the same replacement function, so a depth-only pass,
        // for instance, still gets a depth-only shader.
        shader = material ? getShaderFunc(material->shader.get()) : nullptr;
        if (!shader || !shader->HasProgram())
            return;
    }
    const Mesh& mesh = *renderer->mesh;

    const float t = float(Time::getRenderInterpolationFactor());
    const bool hasBones = !renderer->bonesFinalMatrices.empty();
    // Shared by all calls to save allocations. The pose points into it, so the pose holds only
    // until the next skinned draw, and two threads can't run this function at once.
    static ke::vector<ke::Matrix4> bonesFinalMatricesInterpolated;
    ke::Matrix4 model;
    // Points at model before it is filled; the branch without bones assigns it before the pose is
    // read.
    DrawnPose pose{&mesh, &model, 1, false};
    if (hasBones)
    {
        bonesFinalMatricesInterpolated.clear();
        renderer->GetInterpolatedFinalMatrices(bonesFinalMatricesInterpolated, t);
        size_t count = bonesFinalMatricesInterpolated.size();
        // Clamped to the palette size before the cast to 16 bits. The pose takes the same count,
        // so bounds and winding are judged on the matrices really sent.
        if (count > kgfx::kMaxBones)
        {
            ReportTooManyBones(*renderer);
            count = kgfx::kMaxBones;
        }
        kgfx::setTransform(bonesFinalMatricesInterpolated.data(), uint16_t(count));
        pose = DrawnPose{&mesh, bonesFinalMatricesInterpolated.data(), count, true};
        if (dbg_drawBones)
        {
            // Multiplying by the inverse offset takes the bone's offset back out of the final
            // matrix, leaving the bone's own placement.
            for (size_t i = 0; i < bonesFinalMatricesInterpolated.size() && i < mesh.bones.size(); ++i)
                Dbg::Draw(bonesFinalMatricesInterpolated[i] * mesh.bones[i].offset.Inverse(), 1.0f);
        }
    }
    else
    {
        model = renderer->m_transform->GetInterpolatedRenderMatrix(t);
        kgfx::setTransform(&model);
    }

    ApplyMaterialProperties(material);
    // The back faces of a closed surface drawn unmirrored lie behind its front faces: culling them
    // leaves the same depth, so a pass that asks for both faces still culls them there.
    const bool drawsBackFaces = disableCulling && !(mesh.closedSurface && KeepsWinding(pose));
    // Built from the shader the pass chose, before the variants are swapped in below, so a variant
    // must work with the state of the shader it replaces.
    kgfx::setState(DrawStateOf(*shader, drawZ, drawColor, conservativeRaster, drawsBackFaces, settings.debugType));

    float hasLightmap = 0.0f;
    if (mesh.layout.has(kgfx::Attrib::TexCoord1))
    {
        const ke::Vector4* offset = LightmapOffsetOf(*renderer, CurrentRenderData().currentScene);
        hasLightmap = offset ? 1.0f : 0.0f;
        // A mesh with second texture coordinates but no table entry gets fixed values, so the draw
        // doesn't depend on what an earlier one set.
        const ke::Vector4 value = offset ? *offset : ke::Vector4(1.0f, 1.0f, 0.0f, 0.0f);
        kgfx::setUniform(u_lightmapOffset, &value);
    }
    float objectMask[4] = {0.0f, hasLightmap, hasBones ? 1.0f : 0.0f, 0.0f};
    static_assert(sizeof(renderer->mask) == sizeof(float), "the mask travels bit for bit in a float");
    // Copying the bytes keeps each bit of the mask. Converting a large integer to float would
    // round it: 16777217 becomes 16777216.
    memcpy(&objectMask[0], &renderer->mask, sizeof(float));
    kgfx::setUniform(u_objectMask, objectMask);

    kgfx::setVertexBuffer(0, mesh.vertexBuffer);
    kgfx::setIndexBuffer(mesh.indexBuffer);
    ke::bx::HashMurmur2A hash;
    hash.begin();
    // Takes just the pointer, so draws with the same material pass the same value to submit.
    hash.add(material);
    // The order matters. Dropping the cutout first can yield mainShader, which has a simple
    // variant of its own, and the rigid table comes last because it also lists simple and plain
    // shaders. A rigid skinned mesh can thus go from mainSkinnedShader through its Simple and
    // Plain forms to mainSkinnedShaderPlainRigid.
    const Shader* drawn = RigidSkinVariant(
        SimpleLightingVariant(OpaqueCutoutVariant(shader, material), material, hasLightmap > 0.0f, &pose), mesh, hasBones);
    kgfx::submit(kgfx::ViewId(viewId), drawn->program, hash.end(), KGFX_DISCARD_ALL);
}

void Render::ReportTooManyBones(const MeshRendererAbstract& renderer)
{
    const Mesh* mesh = renderer.mesh.get();
    // One warning per mesh, not per renderer or frame. The stored addresses are only compared, not
    // read through.
    for (const void* reported : tooManyBonesReported)
    {
        if (reported == mesh)
            return;
    }
    tooManyBonesReported.push_back(mesh);
    Log(LogLevel::Warning, "Mesh '%s' has %u bones, more than the %u the bone palette takes: only the first are used",
        mesh->name.c_str(), unsigned(renderer.bonesFinalMatrices.size()), unsigned(kgfx::kMaxBones));
}

const Shader* Render::GetShader(const Shader* shader)
{
    return shader;
}

// Gives a world sphere around the whole pose, or false when none can be trusted to hold the
// vertices: an empty pose, a skin that isn't rigid or a result that isn't finite.
bool Render::WorldSphereOf(const DrawnPose& pose, Sphere& out)
{
    if (!pose.mesh || !pose.matrices || pose.count == 0 || (pose.skinned && !pose.mesh->rigidSkin))
        return false;
    const Sphere& local = pose.mesh->boundingSphere;
    // A rigid skin's vertex lies in its bone's image of the bind-pose sphere.
    out = TransformAffine(pose.matrices[0], local);
    // Combines the spheres of all bones, including those that move few vertices, so the result can
    // be larger than the mesh but not smaller.
    for (size_t i = 1; i < pose.count; ++i)
        out = Sphere::Combine(out, TransformAffine(pose.matrices[i], local));
    return isfinite(out.radius) && isfinite(out.pos.x) && isfinite(out.pos.y) && isfinite(out.pos.z);
}

// Answers true whenever it can't tell, because a wrong false would make a light or decal vanish
// from the mesh, while a wrong true only costs a dearer shader.
bool Render::ClusterItemsMayReach(const DrawnPose* pose)
{
    const RenderData& renderData = CurrentRenderData();
    if (!renderData.hasClusterItems)
        return false;
    Sphere bounds;
    if (renderData.clusterItemSpheres.empty() || !pose || !WorldSphereOf(*pose, bounds))
        return true;
    for (const Sphere& item : renderData.clusterItemSpheres)
    {
        if (item.IsOverlapping(bounds))
            return true;
    }
    return false;
}

// Returns the simple variant only if nothing it leaves out can matter: no lightmap, no light or
// decal in reach, fallback ambient light and no emissive colour. Otherwise the given shader comes
// back unchanged. A null pose counts as in reach as soon as the view has any cluster items.
const Shader* Render::SimpleLightingVariant(const Shader* shader, const Material* material, bool hasLightmap,
                                            const DrawnPose* pose)
{
    if (!shader || !defaultAssets || hasLightmap)
        return shader;
    using D = DefaultRenderAssets;
    static const ShaderVariant simpleVariants[] = {
        {&D::mainShader, &D::mainShaderSimple},
        {&D::mainSkinnedShader, &D::mainSkinnedShaderSimple},
        {&D::mainAlphaCutoutShader, &D::mainAlphaCutoutShaderSimple},
        {&D::mainInstancedShader, &D::mainInstancedShaderSimple},
    };
    // Looked up first, so that shaders outside the table skip the sphere tests.
    const Shader* simple = VariantOf(*defaultAssets, shader, simpleVariants);
    if (!simple)
        return shader;

    if (ClusterItemsMayReach(pose))
        return shader;
    const RenderData& renderData = CurrentRenderData();
    const Scene* scene = renderData.currentScene;
    const SceneEnvironment* environment = scene ? scene->environment.get() : nullptr;
    // Without a scene, environment or field, null is passed and UsesFallback decides.
    if (!SHField::UsesFallback(environment ? environment->shField.get() : nullptr))
        return shader;
    if (material)
    {
        const ke::Vector4* emissive = const_cast<Material*>(material)->GetBakedParameters().FindVector(uparam_emissiveColor);
        // One positive channel keeps the full shader; a material without the parameter counts as
        // not emissive.
        if (emissive && (emissive->x > 0.0f || emissive->y > 0.0f || emissive->z > 0.0f))
            return shader;
    }
    return PlainAmbientVariant(simple);
}

// Goes one step further, from simple to plain, when there is neither ambient occlusion this frame
// nor a skybox cubemap with a valid handle. A missing plain shader leaves the simple one in place.
const Shader* Render::PlainAmbientVariant(const Shader* simple)
{
    const RenderData& renderData = CurrentRenderData();
    if (!simple || !defaultAssets || renderData.aoRenderedThisFrame)
        return simple;
    const Scene* scene = renderData.currentScene;
    const SceneEnvironment* environment = scene ? scene->environment.get() : nullptr;
    if (environment && environment->skyboxCubemap && kgfx::isValid(environment->skyboxCubemap->handle))
        return simple;
    using D = DefaultRenderAssets;
    static const ShaderVariant plainVariants[] = {
        {&D::mainShaderSimple, &D::mainShaderPlain},
        {&D::mainSkinnedShaderSimple, &D::mainSkinnedShaderPlain},
        {&D::mainAlphaCutoutShaderSimple, &D::mainAlphaCutoutShaderPlain},
        {&D::mainInstancedShaderSimple, &D::mainInstancedShaderPlain},
    };
    const Shader* plain = VariantOf(*defaultAssets, simple, plainVariants);
    return plain ? plain : simple;
}

// Draws a cutout material with the opaque main shader when its alpha can't fall below the cutoff.
// An absent texture or colour leaves that unknown, so the cutout stays.
const Shader* Render::OpaqueCutoutVariant(const Shader* shader, const Material* material)
{
    if (!shader || !material || !defaultAssets || shader != defaultAssets->mainAlphaCutoutShader.get())
        return shader;
    const Shader* opaque = defaultAssets->mainShader.get();
    if (!opaque || !opaque->HasProgram())
        return shader;
    const BakedShaderParameters& baked = const_cast<Material*>(material)->GetBakedParameters();
    const Texture* albedo = baked.FindTexture(sparam_albedoTexture);
    const ke::Vector4* color = baked.FindVector(uparam_albedoColor);
    if (!albedo || !color)
        return shader;
    // The cutout discards below half an alpha; a negative or NaN colour alpha keeps it.
    constexpr float kAlphaCutoff = 0.5f;
    // The lowest texture alpha times the colour's alpha is the lowest alpha to expect: 0.8 * 0.7 =
    // 0.56 never cuts, 0.8 * 0.6 = 0.48 keeps the cutout.
    const bool neverCut = color->w > 0.0f && albedo->minSampledAlpha * color->w >= kAlphaCutoff;
    return neverCut ? opaque : shader;
}

const Shader* Render::RigidSkinVariant(const Shader* shader, const Mesh& mesh, bool hasBones)
{
    if (!shader || !defaultAssets || !hasBones || !mesh.rigidSkin)
        return shader;
    using D = DefaultRenderAssets;
    static const ShaderVariant rigidVariants[] = {
        {&D::mainSkinnedShader, &D::mainSkinnedShaderRigid},
        {&D::mainSkinnedShaderSimple, &D::mainSkinnedShaderSimpleRigid},
        {&D::mainSkinnedShaderPlain, &D::mainSkinnedShaderPlainRigid},
    };
    const DefaultRenderAssets& assets = *defaultAssets;
    const Shader* rigid = VariantOf(assets, shader, rigidVariants);
    const Shader* skinned = assets.mainSkinnedShader.get();
    // The skinned depth-only shader is reached through mainSkinnedShader and not through a member
    // of the assets, so it can't stand in the table and is compared here.
    if (!rigid && skinned && shader == skinned->depthOnlyShader.get() && assets.depthOnlyShaderSkinnedRigid &&
        assets.depthOnlyShaderSkinnedRigid->HasProgram())
        rigid = assets.depthOnlyShaderSkinnedRigid.get();
    return rigid ? rigid : shader;
}

// Prefers the shader's own depth-only version, then the default one for instanced or ordinary
// drawing. On a null result DrawMesh tries the broken material and otherwise skips the mesh.
const Shader* Render::GetDepthOnlyShader(const Shader* shader)
{
    if (!shader)
        return nullptr;
    if (shader->depthOnlyShader)
        return shader->depthOnlyShader.get();
    const Render* render = Render::Get();
    if (!render || !render->defaultAssets)
        return nullptr;
    return shader->isInstanced ? render->defaultAssets->depthOnlyShaderInstancedDefault.get()
                               : render->defaultAssets->depthOnlyShaderDefault.get();
}

// Maps the default shaders to those of the active preset; the main and the cutout shader share one
// replacement. Other shaders, and those whose preset slot is empty, stay as they are.
const Shader* Render::RenderPresetShaderReplacementFunction(const Shader* shader)
{
    const Render* render = Render::Get();
    if (!shader || !render || !render->defaultAssets || !render->renderSettings || !render->renderSettings->preset)
        return shader;
    const DefaultRenderAssets& assets = *render->defaultAssets;
    const RenderPreset& preset = *render->renderSettings->preset;
    const Shader* replacement = nullptr;
    if (shader == assets.mainShader.get() || shader == assets.mainAlphaCutoutShader.get())
        replacement = preset.mainReplacementShader.get();
    else if (shader == assets.mainSkinnedShader.get())
        replacement = preset.mainSkinnedReplacementShader.get();
    else if (shader == assets.mainInstancedShader.get())
        replacement = preset.instancedReplacementShader.get();
    else if (shader == assets.mainInstancedWithColorShader.get())
        replacement = preset.instancedWithColorReplacementShader.get();
    else if (shader == assets.mainParticleShader.get())
        replacement = preset.particlesReplacementShader.get();
    return replacement ? replacement : shader;
}

const Shader* Render::DefaultShaderReplacementFunction(const Shader* shader)
{
    const Render* render = Render::Get();
    if (render && render->renderSettings && render->renderSettings->preset)
        return RenderPresetShaderReplacementFunction(shader);
    return shader;
}

// Uses the current matrices and not the interpolated ones of DrawMesh. Without a scene the result
// is a default-constructed AABB.
AABB Render::CalcRenderAABB(const tinystl::shared_ptr<Scene>& scene, bool staticOnly) const
{
    AABB bounds;
    if (!scene)
        return bounds;
    for (Component* component : scene->enabledMeshRenderers.dense)
    {
        const MeshRendererAbstract* renderer = static_cast<const MeshRendererAbstract*>(component);
        if (!renderer || !renderer->mesh || !renderer->m_transform)
            continue;
        if (staticOnly)
        {
            const tinystl::shared_ptr<GameObject> owner = renderer->gameObject();
            if (!owner || !owner->isStatic || IsUtilityObject(*owner))
                continue;
        }
        bounds.Expand((renderer->m_transform->GetMatrix() * renderer->mesh->aabb).ToAABB());
    }
    for (const InstancedMeshRenderer* instanced : scene->enabledInstancedMeshRenderers)
        instanced->ExpandBoundingBox(bounds);
    return bounds;
}

ke::Vector3 multH(const ke::Matrix4& m, const ke::Vector3& v)
{
    const ke::Vector4 r = m * ke::Vector4(v.x, v.y, v.z, 1.0f);
    // Dividing by the magnitude of w keeps the signs of x, y and z for points with negative w: x =
    // 2 and w = -4 give 0.5 and not -0.5. A w of zero yields infinities or NaN.
    const float w = r.w < 0.0f ? -r.w : r.w;
    return ke::Vector3(r.x / w, r.y / w, r.z / w);
}
