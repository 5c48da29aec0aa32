/*
 * Moves renderers in and out of their scene's draw lists and blends bone matrices between two
 * animation steps. MeshRenderer::OnEnable fetches the transform and then runs the base version,
 * which sizes the bone lists and enters the scene's lists if nothing is missing. OnDisable and the
 * destructor both end in LeaveLists, which undoes this in the scene remembered at listing time.
 * The setters go through the same pair of calls, so a changed value reaches the lists by leaving
 * and entering again.
 */
#include "KEngine/Render/MeshRenderer.h"

#include <algorithm>
#include "KEngine/GameObject.h"
#include "KEngine/Resources/Mesh.h"
#include "KEngine/Profiler.h"
#include "KEngine/Render/Material.h"
#include "KEngine/Scene.h"
#include "KEngine/Transform.h"

ReflectedTypeBase* MeshRendererAbstract::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<MeshRendererAbstract>(staticType, "MeshRendererAbstract", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<MeshRendererAbstract, Component>(t);
        t->AddAttribute<ComponentAttribute>(false, false);
        t->AddAttribute<ExecuteInEditModeAttribute>();
        ReflectUtils::AddVar(t, "mask", &MeshRendererAbstract::mask);
        ReflectUtils::AddVar(t, "mesh", &MeshRendererAbstract::mesh);
        ReflectUtils::AddVar(t, "lightmapMeshIndex", &MeshRendererAbstract::lightmapMeshIndex);
        ReflectUtils::AddVar(t, "material", &MeshRendererAbstract::material);
        ReflectUtils::AddVar(t, "castsShadows", &MeshRendererAbstract::castsShadows);
        using MeshPtr = const tinystl::shared_ptr<Mesh>&;
        using MaterialPtr = const tinystl::shared_ptr<Material>&;
        ReflectUtils::AddMethod(t, GenerateMethodBinding("SetMesh", types<void, MeshRendererAbstract, MeshPtr>{},
                                                         &MeshRendererAbstract::SetMesh));
        ReflectUtils::AddMethod(t, GenerateMethodBinding("SetMaterial", types<void, MeshRendererAbstract, MaterialPtr>{},
                                                         &MeshRendererAbstract::SetMaterial));
    });
}

MeshRendererAbstract::~MeshRendererAbstract()
{
    // The scene's lists hold raw pointers: a renderer dropped while listed leaves them first.
    LeaveLists();
}

void MeshRendererAbstract::OnEnable()
{
    KPROFILE_SCOPE("void MeshRendererAbstract::OnEnable()");
    // Taken for granted here: the renderer is in no list when this runs. The mark is set again at
    // the very end, so each early return below leaves the renderer unlisted.
    addedToRenderers = false;
    if (!mesh)
        return;
    // Done before the material and transform checks, so a renderer with a mesh but no material
    // still has bone lists of the right length.
    ResizeBoneLists(mesh->bones.size());
    if (!material || !m_transform)
        return;
    const tinystl::shared_ptr<Scene> scene = GetScene();
    if (!scene)
        return;
    scene->enabledMeshRenderers.Insert(this);
    if (castsShadows)
        scene->enabledShadowCasters.Insert(this);
    listedIn = scene;
    addedToRenderers = true;
}

void MeshRendererAbstract::OnDisable()
{
    KPROFILE_SCOPE("void MeshRendererAbstract::OnDisable()");
    LeaveLists();
}

// Does nothing when the renderer is not listed, so the destructor's call after an OnDisable has no
// effect.
void MeshRendererAbstract::LeaveLists()
{
    if (!addedToRenderers)
        return;
    addedToRenderers = false;
    // Locked before the reset, which drops the link. A null result means the scene is gone, and
    // its lists with it.
    const tinystl::shared_ptr<Scene> scene = listedIn.lock();
    listedIn.reset();
    if (!scene)
        return;
    // Membership is checked, not inferred from castsShadows: the field may have been written
    // directly (reflection, scripts) while the renderer was listed.
    if (scene->enabledMeshRenderers.Contains(this))
        scene->enabledMeshRenderers.Remove(this);
    if (scene->enabledShadowCasters.Contains(this))
        scene->enabledShadowCasters.Remove(this);
}

void MeshRendererAbstract::ResizeBoneLists(size_t boneCount)
{
    bonesFinalMatricesPrevFrame.resize(boneCount);
    bonesWorldMatrices.resize(boneCount);
    bonesLocalMatrices.resize(boneCount);
    bonesFinalMatrices.resize(boneCount);
}

// Both calls are virtual, so a MeshRenderer also fetches its transform again. On a disabled
// renderer just the field changes, and the next OnEnable applies it. Example:
// SetCastShadows(false) while enabled leaves both lists and comes back to enabledMeshRenderers
// alone.
template <class Change>
void MeshRendererAbstract::ChangeWhileDisabled(Change&& change)
{
    const bool wasEnabled = IsEnabled();
    if (wasEnabled)
        OnDisable();
    change();
    if (wasEnabled)
        OnEnable();
}

void MeshRendererAbstract::SetMesh(const tinystl::shared_ptr<Mesh>& newMesh)
{
    ChangeWhileDisabled([&] { mesh = newMesh; });
}

void MeshRendererAbstract::SetMaterial(const tinystl::shared_ptr<Material>& newMaterial)
{
    ChangeWhileDisabled([&] { material = newMaterial; });
}

void MeshRendererAbstract::SetCastShadows(bool newCastsShadows)
{
    ChangeWhileDisabled([&] { castsShadows = newCastsShadows; });
}

void MeshRendererAbstract::GetInterpolatedFinalMatrices(ke::vector<ke::Matrix4>& out, float t) const
{
    const size_t count = bonesFinalMatrices.size();
    // After a teleport the previous step is left out, so no in-between pose of the jump is
    // produced.
    if (m_transform && m_transform->HasTeleportedFlag())
    {
        for (size_t i = 0; i < count; ++i)
            out.push_back(bonesFinalMatrices[i]);
        return;
    }
    const float f = std::clamp(t, 0.0f, 1.0f);
    for (size_t i = 0; i < count; ++i)
    {
        const ke::Matrix4& cur = bonesFinalMatrices[i];
        // A previous list shorter than the current one (before the first step) blends from cur.
        const ke::Matrix4& prev = i < bonesFinalMatricesPrevFrame.size() ? bonesFinalMatricesPrevFrame[i] : cur;
        ke::Matrix4 blended;
        // With previous 2, current 6 and t 0.25 the element becomes 3.
        for (int e = 0; e < 16; ++e)
            blended(e) = prev(e) + (cur(e) - prev(e)) * f;
        out.push_back(blended);
    }
}

ReflectedTypeBase* MeshRenderer::TypeOf()
{
    static ReflectedTypeBase* staticType = nullptr;
    return ReflectUtils::DescribeType<MeshRenderer>(staticType, "MeshRenderer", [](ReflectedTypeBase* t) {
        ReflectUtils::SetParentType<MeshRenderer, MeshRendererAbstract>(t);
        t->AddAttribute<ComponentAttribute>(false, false);
    });
}

void MeshRenderer::OnEnable()
{
    const tinystl::shared_ptr<GameObject> owner = gameObject();
    const tinystl::shared_ptr<Transform> ownTransform = owner ? owner->transform() : tinystl::shared_ptr<Transform>();
    // Must precede the base call, which does not list a renderer without a transform. Without a
    // game object this is null.
    m_transform = ownTransform.get();
    MeshRendererAbstract::OnEnable();
}

void MeshRenderer::OnDisable()
{
    MeshRendererAbstract::OnDisable();
}

static TypeRegistrator meshRendererAbstractRegistrator(MeshRendererAbstract::TypeOf());
static TypeRegistrator meshRendererRegistrator(MeshRenderer::TypeOf());
