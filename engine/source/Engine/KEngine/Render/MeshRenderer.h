#pragma once
// Puts one mesh with one material into the world at its game object's transform, optionally
// skinned by bone matrices. It draws nothing itself: while it is enabled and complete (material,
// mesh and transform) it sits in its scene's enabledMeshRenderers and, when it casts shadows,
// enabledShadowCasters, which the mesh and shadow passes walk every frame.
//
// Invariant: addedToRenderers is true exactly while the renderer is in enabledMeshRenderers of
// the scene it was listed in. Change mesh, material and castsShadows of an enabled renderer
// through the setters so that the lists follow the new value.
//
// The four bone lists hold one matrix per bone of the mesh, indexed by the bone's idx; the
// animator fills them every fixed step and copies the final matrices into
// bonesFinalMatricesPrevFrame before it computes new ones.

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include "KEngine/Component.h"
#include "KEngine/Math/Matrix.h"
#include "KEngine/Reflect.h"
#include "KEngine/Types/Vector.h"

class Material;
class Mesh;
class Scene;
class Transform;

class MeshRendererAbstract : public Component
{
    KE_REFLECTED_OBJECT()

public:
    tinystl::shared_ptr<Mesh> mesh;
    tinystl::shared_ptr<Material> material;
    ke::vector<ke::Matrix4> bonesFinalMatricesPrevFrame;
    ke::vector<ke::Matrix4> bonesFinalMatrices;
    ke::vector<ke::Matrix4> bonesWorldMatrices;
    ke::vector<ke::Matrix4> bonesLocalMatrices;
    // The game object's transform; null until the renderer is first enabled.
    Transform* m_transform = nullptr;
    // Handed to the shaders with each draw.
    uint32_t mask = 0;
    // Entry in the scene environment's lightmap table; outside the table means no lightmap.
    int32_t lightmapMeshIndex = -1;
    bool castsShadows = true;
    bool addedToRenderers = false;

    ~MeshRendererAbstract() override;

    // Lists the renderer when it has a material, a mesh and a transform; sizes the bone lists to
    // the mesh's bone count whenever a mesh is set.
    void OnEnable() override;
    void OnDisable() override;

    // Each replaces the value; an enabled renderer is disabled before and enabled after.
    void SetMesh(const tinystl::shared_ptr<Mesh>& newMesh);
    void SetMaterial(const tinystl::shared_ptr<Material>& newMaterial);
    void SetCastShadows(bool newCastsShadows);

    // Appends one skinning matrix per entry of bonesFinalMatrices: the element-wise blend from
    // the previous step's matrices by t clamped to [0, 1], or the current ones after a teleport.
    void GetInterpolatedFinalMatrices(ke::vector<ke::Matrix4>& out, float t) const;

private:
    template <class Change>
    void ChangeWhileDisabled(Change&& change);
    void ResizeBoneLists(size_t boneCount);
    void LeaveLists();

    // The scene whose lists hold the renderer while addedToRenderers is true.
    tinystl::weak_ptr<Scene> listedIn;
};

// The renderer placed on game objects: binds the game object's transform when enabled.
class MeshRenderer : public MeshRendererAbstract
{
    KE_REFLECTED_OBJECT()

public:
    void OnEnable() override;
    void OnDisable() override;
};
