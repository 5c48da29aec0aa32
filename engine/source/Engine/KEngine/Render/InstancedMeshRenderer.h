#pragma once
// One mesh with one material drawn many times in a single draw, each instance with its own
// affine transform and, optionally, its own colour. A plain object so that a service can own one
// and refill it every frame; InstancedMeshRendererComponent wraps one for a game object. While
// initialised it is listed in its scene's enabledInstancedMeshRenderers, which mesh drawing walks
// in every view that draws dynamic objects, shadow views included.
//
// Instances are addressed by ids that survive the removal of others; ids that are not live are
// refused (logged) by the id operations. Set hasTransform and hasColor before Init: they make the
// instance layout, and a renderer with neither is refused.

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include <kgfx/kgfx.h>
#include "KEngine/Color.h"
#include "KEngine/Component.h"
#include "KEngine/Math/Geometry.h"
#include "KEngine/Math/Matrix.h"
#include "KEngine/Reflect.h"
#include "KEngine/Render/Render.h"
#include "KEngine/Types/UnorderedMap.h"
#include "KEngine/Types/Vector.h"

class ICamera;
class Material;
class Mesh;
class Scene;

class InstancedMeshRenderer
{
public:
    struct InstanceInfo
    {
        // The first three rows of the world matrix: (m_r0, m_r1, m_r2, translation_r).
        ke::AffineTransform transform;
        Color color;
    };

    tinystl::shared_ptr<Material> material;
    tinystl::shared_ptr<Mesh> mesh;
    bool hasTransform = true;
    bool hasColor = false;
    int32_t nextFreeIndex = 0;
    ke::vector<InstanceInfo> instances;
    ke::vector<InstanceInfo> instancesTemp;
    // id -> position in instances, and position -> id.
    ke::unordered_map<int, int> instancesIndices;
    ke::unordered_map<int, int> instancesIndices2;
    bool useFrustumCulling = false;
    bool castsShadows = true;
    tinystl::weak_ptr<Scene> scene;
    bool isBoundingSphereValid = false;
    Sphere boundingSphere{ke::Vector3{0.0f, 0.0f, 0.0f}, 0.0f};
    kgfx::DynamicVertexBufferHandle vertexBufferHandle = kgfx::invalidHandle<kgfx::DynamicVertexBufferHandle>();
    ke::vector<uint8_t> indexedVertexBufferMemory;

    InstancedMeshRenderer() = default;
    InstancedMeshRenderer(const InstancedMeshRenderer&) = delete;
    InstancedMeshRenderer& operator=(const InstancedMeshRenderer&) = delete;
    // Leaves the scene list but touches no GPU object (Term releases those).
    ~InstancedMeshRenderer();

    bool IsCastShadowsEnabled() const { return castsShadows; }
    void SetCastShadowsEnabled(bool enabled) { castsShadows = enabled; }
    bool IsFrustumCullingEnabled() const { return useFrustumCulling; }
    void SetFrustumCullingEnabled(bool enabled) { useFrustumCulling = enabled; }

    // (Re)attaches to the scene and creates the instance buffer; false (logged, not listed) with
    // neither transform nor colour.
    bool Init(tinystl::shared_ptr<Scene> newScene);
    // Safe to call twice.
    void Term();

    template <class... Args>
    InstanceInfo& EmplaceBack(Args&&... args)
    {
        int id;
        return EmplaceBackOutIndex(id, static_cast<Args&&>(args)...);
    }
    template <class... Args>
    InstanceInfo& EmplaceBackOutIndex(int& outId, Args&&... args)
    {
        outId = nextFreeIndex++;
        const int position = int(instances.size());
        instancesIndices[outId] = position;
        instancesIndices2[position] = outId;
        isBoundingSphereValid = false;
        instances.push_back(InstanceInfo{static_cast<Args&&>(args)...});
        return instances.back();
    }

    // An id that is not live is logged and ignored.
    void RemoveInstance(int id);
    // The instance of a live id; for any other id a scratch instance not in the list.
    InstanceInfo& GetInstanceByIndex(int id);
    void SetInstanceByIndex(int id, const InstanceInfo& info);
    // Takes the list over; its instances have no ids.
    void SetInstances(ke::vector<InstanceInfo>&& list);
    void Clear();
    bool IsLive(int id) const { return instancesIndices.find(id) != instancesIndices.end(); }

    void Draw(int viewId, const ICamera& camera, Render::GetReplacementShaderFunc getShaderFunc,
              RenderDebugDrawType debugDrawType, bool writeRGB, bool disableCulling);

    Sphere ComputeBoundingSphere() const;
    void ExpandBoundingBox(AABB& box) const;

    // Bytes per instance record: 48 for the transform, 16 for the colour.
    uint32_t InstanceStride() const { return (hasTransform ? 48u : 0u) + (hasColor ? 16u : 0u); }
    // The state word of a draw.
    static uint64_t DrawState(const Shader& shader, RenderDebugDrawType debugDrawType, bool writeRGB);
    // The instances to draw after culling against the camera; null when none.
    const ke::vector<InstanceInfo>* VisibleInstances(const ICamera& camera);
    // Packs the instances into indexedVertexBufferMemory in the record layout.
    void PackInstances(const ke::vector<InstanceInfo>& list);

private:
    int PositionOf(int id) const;
    void Unlist();
};

// A game object's instanced renderer; mesh, material and instances are set by code.
class InstancedMeshRendererComponent : public Component
{
    KE_REFLECTED_OBJECT()

public:
    InstancedMeshRenderer renderer;

    void OnEnable() override;
    void OnDisable() override;
};
