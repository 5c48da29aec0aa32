#pragma once
// Turns an imported model (FullMeshAsset) into live game objects below its own game object.
// Enabling walks the model's node tree depth first and makes one object per node, with a
// Transform placed at the node's world matrix and, for nodes with a mesh, a MeshRenderer (when a
// material is found), an Animator (skinned meshes) and a MeshCollider with a RigidBody (when
// addRigidBodies). Disabling removes every object it made. The objects are runtime-only: they
// carry DontSerialize.
//
// Mesh names steer the build: a name containing "hidden" gets only its transform and tag, and a
// name listed in forceNonStaticMeshes makes its object non-static.

#include <stdint.h>
#include <TINYSTL/shared_ptr.h>
#include "KEngine/Component.h"
#include "KEngine/Math/Matrix.h"
#include "KEngine/Reflect.h"
#include "KEngine/Types/String.h"
#include "KEngine/Types/Vector.h"

class FullMeshAsset;
class GameObject;
class Material;
struct FullMeshAsset_Node;

// Replaces the model's material named `from` by `to`.
struct BlenderClassLoaderMaterialMapping
{
    static ReflectedTypeBase* TypeOf();

    ke::string from;
    tinystl::shared_ptr<Material> to;
};

// A prefab to use for a named model object; stored only.
struct BlenderClassLoaderAssetMapping
{
    static ReflectedTypeBase* TypeOf();

    tinystl::shared_ptr<GameObject> prefab;
    ke::string name;
};

class BlenderSceneLoader : public Component
{
    KE_REFLECTED_OBJECT()

public:
    tinystl::shared_ptr<FullMeshAsset> scene;
    bool addRigidBodies = true;
    bool dynamicRigidBodies = false;
    bool disableCreation = false;
    // Lightmap mesh index of the n-th renderer made, depth first.
    ke::vector<int32_t> lightmapMeshIndices;
    // Applied in order: the last mapping whose `from` matches wins.
    ke::vector<BlenderClassLoaderMaterialMapping> materialMapping;
    ke::vector<ke::string> forceNonStaticMeshes;
    // Parents before children.
    ke::vector<tinystl::shared_ptr<GameObject>> createdObjects;

    void OnEnable() override;
    void OnDisable() override;

    // Makes the node's object below `parent` and, recursively, its children's; meshIndex counts
    // the renderers made so far.
    void AddToNodes(const FullMeshAsset_Node& node, const ke::Matrix4& parentMatrix,
                    const tinystl::shared_ptr<GameObject>& parent, int32_t& meshIndex);

private:
    // The node's material after the mappings; sets materialName to the model's name for it.
    tinystl::shared_ptr<Material> FindMaterial(const FullMeshAsset_Node& node, ke::string& materialName) const;
    bool IsForcedNonStatic(const ke::string& meshName) const;
    void AddMeshComponents(GameObject& object, const FullMeshAsset_Node& node, int32_t& meshIndex);
};
